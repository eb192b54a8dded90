/*
 * Splits program text into tokens, one for each call of Lexer::Next, which skips blanks and
 * comments and then picks a reader by the first character or two. Words are looked up in a sorted
 * keyword table that supplies the kind and a value whose meaning depends on that kind. Numbers
 * carry both an integer and a floating value. The readers share the position in the text and
 * return null on success or a message on failure.
 */
#include <algorithm>
#include <limits>

#include "opengl/shading/fragment/code.h"
#include "opengl/shading/fragment/tokens.h"

namespace zrv::gl::fp {
namespace {

using enum TokenKind;

// The constructor takes an enumerator of whatever type suits the kind and stores its number, so a
// reader of value has to cast it back according to kind.
struct Keyword {
  template <typename Value>
  constexpr Keyword(std::string_view spelling, TokenKind tokenKind, Value tokenValue)
      : text(spelling), kind(tokenKind), value(static_cast<uint32_t>(tokenValue)) {}

  std::string_view text;
  TokenKind kind;
  uint32_t value;
};

// Searched by bisection, so a new entry must go in its place in byte order: digits, then capitals,
// then small letters, and a prefix before the longer word, as with ARB_fog_exp and ARB_fog_exp2.
constexpr Keyword kKeywords[] = {
    {"1D", kTarget, FpTarget::k1D},
    {"2D", kTarget, FpTarget::k2D},
    {"3D", kTarget, FpTarget::k3D},
    {"ABS", kUnary, FP_OP_ABS},
    {"ADD", kBinary, FP_OP_ADD},
    {"ALIAS", kAlias, 0},
    {"ARB_fog_exp", kOptionName, Option::kFogExp},
    {"ARB_fog_exp2", kOptionName, Option::kFogExp2},
    {"ARB_fog_linear", kOptionName, Option::kFogLinear},
    {"ARB_precision_hint_fastest", kOptionName, Option::kFastest},
    {"ARB_precision_hint_nicest", kOptionName, Option::kNicest},
    {"ATTRIB", kDeclaration, FP_REG_ATTRIB},
    {"CMP", kTrinary, FP_OP_CMP},
    {"COS", kScalar, FP_OP_COS},
    {"CUBE", kTarget, FpTarget::kCube},
    {"DP3", kBinary, FP_OP_DP3},
    {"DP4", kBinary, FP_OP_DP4},
    {"DPH", kBinary, FP_OP_DPH},
    {"DST", kBinary, FP_OP_DST},
    {"END", kEnd, 0},
    {"EX2", kScalar, FP_OP_EX2},
    {"FLR", kUnary, FP_OP_FLR},
    {"FRC", kUnary, FP_OP_FRC},
    {"KIL", kKil, FP_OP_KIL},
    {"LG2", kScalar, FP_OP_LG2},
    {"LIT", kUnary, FP_OP_LIT},
    {"LRP", kTrinary, FP_OP_LRP},
    {"MAD", kTrinary, FP_OP_MAD},
    {"MAX", kBinary, FP_OP_MAX},
    {"MIN", kBinary, FP_OP_MIN},
    {"MOV", kUnary, FP_OP_MOV},
    {"MUL", kBinary, FP_OP_MUL},
    {"OPTION", kOption, 0},
    {"OUTPUT", kDeclaration, FP_REG_RESULT},
    {"PARAM", kDeclaration, FP_REG_PARAM},
    {"POW", kPow, FP_OP_POW},
    {"RCP", kScalar, FP_OP_RCP},
    {"RECT", kTarget, FpTarget::kRectangle},
    {"RSQ", kScalar, FP_OP_RSQ},
    {"SCS", kScalar, FP_OP_SCS},
    {"SGE", kBinary, FP_OP_SGE},
    {"SIN", kScalar, FP_OP_SIN},
    {"SLT", kBinary, FP_OP_SLT},
    {"SUB", kBinary, FP_OP_SUB},
    {"SWZ", kSwz, FP_OP_SWZ},
    {"TEMP", kDeclaration, FP_REG_TEMP},
    {"TEX", kTexture, FP_OP_TEX},
    {"TXB", kTexture, FP_OP_TXB},
    {"TXP", kTexture, FP_OP_TXP},
    {"XPD", kBinary, FP_OP_XPD},
    {"ZRV_draw_buffers", kOptionName, Option::kDrawBuffers},
    {"ambient", kWord, Property::kAmbient},
    {"attenuation", kWord, Property::kAttenuation},
    {"back", kWord, Property::kBack},
    {"color", kWord, Property::kColor},
    {"depth", kWord, Property::kDepth},
    {"diffuse", kWord, Property::kDiffuse},
    {"direction", kWord, Property::kDirection},
    {"emission", kWord, Property::kEmission},
    {"env", kWord, Property::kEnv},
    {"fog", kWord, Property::kFog},
    {"fogcoord", kWord, Property::kFogCoord},
    {"fragment", kWord, Property::kFragment},
    {"front", kWord, Property::kFront},
    {"half", kWord, Property::kHalf},
    {"inverse", kWord, Property::kInverse},
    {"invtrans", kWord, Property::kInvTrans},
    {"light", kWord, Property::kLight},
    {"lightmodel", kWord, Property::kLightModel},
    {"lightprod", kWord, Property::kLightProd},
    {"local", kWord, Property::kLocal},
    {"material", kWord, Property::kMaterial},
    {"matrix", kWord, Property::kMatrix},
    {"modelview", kWord, Property::kModelview},
    {"mvp", kWord, Property::kMvp},
    {"palette", kWord, Property::kPalette},
    {"params", kWord, Property::kParams},
    {"position", kWord, Property::kPosition},
    {"primary", kWord, Property::kPrimary},
    {"program", kWord, Property::kProgram},
    {"projection", kWord, Property::kProjection},
    {"range", kWord, Property::kRange},
    {"result", kWord, Property::kResult},
    {"row", kWord, Property::kRow},
    {"scenecolor", kWord, Property::kSceneColor},
    {"secondary", kWord, Property::kSecondary},
    {"shininess", kWord, Property::kShininess},
    {"specular", kWord, Property::kSpecular},
    {"spot", kWord, Property::kSpot},
    {"state", kWord, Property::kState},
    {"texcoord", kWord, Property::kTexCoord},
    {"texenv", kWord, Property::kTexEnv},
    {"texture", kWord, Property::kTexture},
    {"transpose", kWord, Property::kTranspose},
};
static_assert(std::ranges::is_sorted(kKeywords, {}, &Keyword::text));

constexpr std::string_view kSaturateSuffix = "_SAT";
// Bounds the scaling loop and keeps the exponent from overflowing while its digits are read.
constexpr int kMaxExponent = 1000;

// The first match wins, so the two-dot range has to stand before the single dot.
constexpr std::pair<std::string_view, TokenKind> kPunctuation[] = {
    {"..", kRange},    {".", kDot},        {",", kComma}, {";", kSemicolon}, {"[", kOpenBracket}, {"]", kCloseBracket},
    {"{", kOpenBrace}, {"}", kCloseBrace}, {"+", kPlus},  {"-", kMinus},     {"=", kEquals},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

const Keyword* FindKeyword(std::string_view text) {
  const Keyword* found = std::ranges::lower_bound(kKeywords, text, {}, &Keyword::text);
  return found != std::end(kKeywords) && found->text == text ? found : nullptr;
}

// The whole word is tried first and the suffix only afterwards: MUL_SAT is not in the table, but
// MUL is, so it keeps the kind kBinary and takes the saturating opcode. Other unknown words,
// foo_SAT included, come back as plain names with Property::kNone.
Keyword Classify(std::string_view word) {
  if (const Keyword* keyword = FindKeyword(word)) return *keyword;
  if (word.ends_with(kSaturateSuffix)) {
    const Keyword* plain = FindKeyword(word.substr(0, word.size() - kSaturateSuffix.size()));
    // Relies on TokenKind listing the instruction kinds that may saturate in one run from kUnary
    // to kTexture.
    if (plain && plain->kind >= kUnary && plain->kind <= kTexture) {
      return {word, plain->kind, SaturatingForm(static_cast<FpOpcode>(plain->value))};
    }
  }
  return {word, kWord, Property::kNone};
}

}  // namespace

const char* Lexer::Next(Token& token) {
  SkipBlanks();
  if (position_ == text_.size()) {
    // The end token keeps the offset and line of the token before it, so a message about a missing
    // piece points at the last text read.
    token = {.offset = token.offset, .line = token.line};
    return nullptr;
  }

  token = {.offset = position_, .line = line_};
  const char first = Peek();
  // Without this test 2D would be read as the number 2 with a bad suffix. In 12D the second
  // character is a digit, so that one does go to ReadNumber.
  const bool namesTarget = first >= '1' && first <= '3' && Peek(1) == 'D';
  if (IsLetter(first) || namesTarget) {
    ReadWord(token);
    return nullptr;
  }
  // A dot starts a number only before a digit: .5 is a number, while .x and .. are punctuation.
  return IsDigit(first) || (first == '.' && IsDigit(Peek(1))) ? ReadNumber(token) : ReadPunctuation(token);
}

void Lexer::SkipBlanks() {
  for (bool inComment = false; position_ < text_.size(); ++position_) {
    const char c = Peek();
    if (c == '\n' || c == '\r') {
      inComment = false;
      // A carriage return followed by a line feed is left for the line feed to count, so the pair
      // makes one line; either one alone also makes one.
      if (c == '\n' || Peek(1) != '\n') ++line_;
    } else if (c == '#') {
      inComment = true;
    } else if (!inComment && c != ' ' && c != '\t') {
      // Returning here skips the increment of the loop, so position_ rests on the first character
      // of the token.
      return;
    }
  }
}

void Lexer::ReadWord(Token& token) {
  while (IsLetter(Peek()) || IsDigit(Peek())) ++position_;
  token.text = text_.substr(token.offset, position_ - token.offset);
  const Keyword keyword = Classify(token.text);
  token.kind = keyword.kind;
  token.value = keyword.value;
}

const char* Lexer::ReadNumber(Token& token) {
  long double value = 0;
  while (IsDigit(Peek())) value = value * 10 + TakeDigit();

  // In 0..3 the dot belongs to the range, so the number ends after 0. A dot with no digits after
  // it, as in 1., still makes a real.
  const bool hasFraction = Peek() == '.' && Peek(1) != '.';
  if (hasFraction) {
    ++position_;
    // For 2.25 this adds 2 * 0.1 and then 5 * 0.01 to the 2 already read.
    for (long double place = 0.1L; IsDigit(Peek()); place *= 0.1L) value += TakeDigit() * place;
  }
  const bool hasExponent = Peek() == 'e' || Peek() == 'E';
  if (hasExponent && !ApplyExponent(value)) return "Invalid scientific notation.";
  if (IsLetter(Peek())) return "invalid suffix on number";

  // Whole numbers that do not fit 32 bits become reals: 4294967295 is an integer, 4294967296 is
  // not. So is 1e2 a real, whatever its value. The number field is set in both cases.
  const bool integer = !hasFraction && !hasExponent && value <= std::numeric_limits<uint32_t>::max();
  token.kind = integer ? kInteger : kReal;
  token.value = integer ? static_cast<uint32_t>(value) : 0;
  token.number = static_cast<double>(value);
  return nullptr;
}

bool Lexer::ApplyExponent(long double& value) {
  ++position_;
  const bool negative = Peek() == '-';
  if (negative || Peek() == '+') ++position_;
  // An exponent needs a digit after its optional sign, so 1e and 1e+ fail.
  if (!IsDigit(Peek())) return false;

  int exponent = 0;
  while (IsDigit(Peek())) exponent = std::min(exponent * 10 + TakeDigit(), kMaxExponent);
  long double scale = 1;
  while (exponent-- > 0) scale *= 10;
  // A negative exponent divides by the positive power: 25e-1 is 25 / 10, or 2.5.
  value = negative ? value / scale : value * scale;
  return true;
}

const char* Lexer::ReadPunctuation(Token& token) {
  for (const auto& [spelling, kind] : kPunctuation) {
    if (!text_.substr(position_).starts_with(spelling)) continue;
    position_ += spelling.size();
    token.kind = kind;
    return nullptr;
  }
  // The position has not moved, so another call would meet the same character again.
  return "invalid character";
}

}  // namespace zrv::gl::fp
