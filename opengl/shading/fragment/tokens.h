// The tokens of the fragment-program language.
#pragma once

#include <cstdint>
#include <string_view>

namespace zrv::gl::fp {

enum class TokenKind {
  kWord,  // a name; its value is a Property
  kOptionName,
  kAlias,
  kDeclaration,  // its value is the FpRegisterKind that it declares
  kEnd,
  kOption,
  kTarget,

  // Instructions, by their operands. Their value is the opcode.
  kUnary,
  kScalar,
  kBinary,
  kPow,
  kTrinary,
  kSwz,
  kTexture,
  kKil,

  kInteger,
  kReal,
  kDot,
  kRange,
  kComma,
  kSemicolon,
  kOpenBracket,
  kCloseBracket,
  kOpenBrace,
  kCloseBrace,
  kPlus,
  kMinus,
  kEquals,
  kEndOfText,
};

enum class Option : uint32_t { kFogExp, kFogExp2, kFogLinear, kFastest, kNicest, kDrawBuffers };

// The words that bindings are made of. Most of them are free to be used as names too.
enum class Property : uint32_t {
  kNone,
  kAmbient,
  kAttenuation,
  kBack,
  kColor,
  kDepth,
  kDiffuse,
  kDirection,
  kEmission,
  kEnv,
  kFog,
  kFogCoord,
  kFragment,
  kFront,
  kHalf,
  kInverse,
  kInvTrans,
  kLight,
  kLightModel,
  kLightProd,
  kLocal,
  kMaterial,
  kMatrix,
  kModelview,
  kMvp,
  kPalette,
  kParams,
  kPosition,
  kPrimary,
  kProgram,
  kProjection,
  kRange,
  kResult,
  kRow,
  kSceneColor,
  kSecondary,
  kShininess,
  kSpecular,
  kSpot,
  kState,
  kTexCoord,
  kTexEnv,
  kTexture,
  kTranspose,
};

struct Token {
  TokenKind kind = TokenKind::kEndOfText;
  uint32_t value = 0;
  double number = 0.0;
  std::string_view text;

  // The end of the text keeps those of the token before it.
  size_t offset = 0;
  int32_t line = 1;

  Property property() const { return kind == TokenKind::kWord ? static_cast<Property>(value) : Property::kNone; }
  bool IsNumber() const { return kind == TokenKind::kInteger || kind == TokenKind::kReal; }
};

class Lexer {
 public:
  Lexer(std::string_view text, size_t start) : text_(text), position_(start) {}

  // Overwrites `token` with the next one. Answers what is wrong with it, or null.
  const char* Next(Token& token);

  void SkipToEnd() { position_ = text_.size(); }

 private:
  char Peek(size_t ahead = 0) const { return position_ + ahead < text_.size() ? text_[position_ + ahead] : '\0'; }
  int TakeDigit() { return text_[position_++] - '0'; }

  void SkipBlanks();
  void ReadWord(Token& token);
  const char* ReadNumber(Token& token);
  bool ApplyExponent(long double& value);
  const char* ReadPunctuation(Token& token);

  std::string_view text_;
  size_t position_;
  int32_t line_ = 1;
};

}  // namespace zrv::gl::fp
