// What the parts of the vertex-program parser have in common. Each parsing function answers false, through Fail, when
// the text is not what it wants; its caller may then go back and try another reading.
#pragma once

#include <optional>
#include <string_view>

#include "opengl/shading/vprogram/parser.h"
#include "opengl/shading/vprogram/text.h"

namespace zrv::gl {

enum class VpError {
  kNone,
  kMissingSemicolon,
  kUnknownInstruction,
  kUnknownBlockParameter,
  kMalformedDeclaration,
  kMalformedArray,
  kUnexpectedEnd,
  kUnknownPlane,
  kUndefinedDestination,
  kMalformedMask,
  kUndefinedSource,
  kMalformedSwizzle,
  kArgumentCount,
  kNotAnArray,
  kNameInUse,
  kMissingComma,
  kInvalidName,
  kMalformedExtendedSwizzle,
  kMissingVersion,
  kUnexpectedInstruction,
  kUnexpectedOption,
  kPositionIsInvariant,

  // No other reading is tried after one of these, and no further token is read.
  kFirstFinal,
  kTokenTooLong = kFirstFinal,
  kIndexOutOfRange,
  kRelativeTemporary,
  kTooLarge,
  kRunawayExpansion,
  kOutOfMemory,
};

// These bound the time and the memory that a text can cost.
inline constexpr size_t kMaxIdentifiers = 2048;
inline constexpr size_t kMaxMacros = 256;
inline constexpr size_t kMaxMacroParameters = 64;
inline constexpr size_t kMaxArgumentLength = 255;
inline constexpr uint32_t kMaxNesting = 32;  // of blocks, of macro uses and of aliases
inline constexpr size_t kExpansionBudget = 256 * 1024;

using VpToken = FixedText<255>;

// What an operand names.
struct VpRegister {
  vp::RegisterFile file = vp::RegisterFile::kAttribute;
  uint32_t slot = 0;  // of the first element
  uint32_t size = 1;
  bool isArray = false;
};

struct VpIdentifier {
  OwnedArray<char> name;
  VpRegister target;
};

// An alias is a macro without parameters.
struct VpMacro {
  std::string_view name;
  std::string_view parameterNames;  // separated by blanks
  uint32_t parameterCount = 0;
  std::string_view body;
  uint32_t bodyLine = 0;
};

struct VpMacroDefinition {
  VpMacro macro;
  OwnedArray<char> storage;  // behind the macro's texts
};

// Where a block's names begin. It sees none of those before.
struct VpScope {
  size_t firstIdentifier = 0;
  size_t firstMacro = 0;
};

// The part of a parse that the program's text and the macro uses within it share.
struct VpProgramState {
  VpProgramState(const UnitCounts& counts, ParsedVertexProgram& parsed, VpParseFailure& report)
      : unitCounts(counts), program(parsed), failure(report) {}

  bool IsPositionInvariant() const { return !program.options.empty(); }

  const UnitCounts& unitCounts;
  ParsedVertexProgram& program;
  VpParseFailure& failure;

  BoundedList<VpIdentifier, kMaxIdentifiers> identifiers;
  BoundedList<VpMacroDefinition, kMaxMacros> macros;
  uint32_t addressCount = 0;
  size_t expansionBudget = kExpansionBudget;  // characters that macros and aliases may still produce
  VpError error = VpError::kNone;             // of the last function that failed
  bool reported = false;                      // `failure` has been filled
};

struct VpPlace {
  size_t position = 0;
  uint32_t line = 0;
};

template <typename Value>
struct VpKeyword {
  std::string_view name;
  Value value;
};

template <typename Value, size_t kCount>
constexpr std::optional<Value> FindKeyword(const VpKeyword<Value> (&keywords)[kCount], std::string_view name) {
  for (const VpKeyword<Value>& keyword : keywords) {
    if (keyword.name == name) return keyword.value;
  }
  return std::nullopt;
}

// The reading of one text: the program's, or the expansion of a macro use.
struct VpParserState {
  enum class Stage { kOptions, kStatements, kEnded };

  explicit VpParserState(VpProgramState& programState) : shared(programState), program(programState.program) {}

  bool HasFinalError() const { return shared.error >= VpError::kFirstFinal; }
  bool Fail(VpError error) {
    if (!HasFinalError()) shared.error = error;
    return false;
  }

  // Steps back over the last token.
  void Unread() { place = tokenStart; }

  template <typename List, typename Item>
  bool Append(List& list, Item item) {
    return list.Append(std::move(item)) || Fail(VpError::kTooLarge);
  }

  VpProgramState& shared;
  ParsedVertexProgram& program;

  VpText text;
  VpPlace place;
  VpPlace tokenStart;  // where the blanks before the last token begin
  VpToken token;       // the last one
  Stage stage = Stage::kOptions;
  uint32_t macroDepth = 0;

  VpScope scope;
  BoundedList<VpScope, kMaxNesting> outerScopes;
};

// reader.cpp. At the end of the text each of these fails with kUnexpectedEnd.
// A run of blanks reads as one space.
bool ProgReadChar(VpParserState& state, char& character);
// Into state.token, with aliases replaced.
bool ProgReadToken(VpParserState& state);
// As it stands; empty when there is none.
VpToken ProgPeekRawToken(const VpParserState& state, size_t& position);
bool ProgExpect(VpParserState& state, std::string_view token, VpError otherwise);
// These two leave the text unread unless it is as given; the second takes a point and then the word.
bool ProgAccept(VpParserState& state, std::string_view token);
bool ProgAcceptSuffix(VpParserState& state, std::string_view word);

// The number that a token begins with.
std::optional<double> ProgNumberOf(std::string_view token);
std::optional<int32_t> ProgIntegerOf(std::string_view token);
// A number in brackets, of any value or below a limit.
bool ProgParseSubscript(VpParserState& state, int32_t& value);
bool ProgParseIndex(VpParserState& state, uint32_t limit, uint32_t& index);
// Leaves `index` alone when no bracket follows.
bool ProgParseOptionalIndex(VpParserState& state, uint32_t limit, uint32_t& index);
bool ProgParseArrayRange(VpParserState& state, int32_t& first, int32_t& last);

template <typename Value, size_t kCount>
bool ProgParseKeyword(VpParserState& state, const VpKeyword<Value> (&keywords)[kCount], Value& value,
                      VpError otherwise = VpError::kMalformedDeclaration) {
  if (!ProgReadToken(state)) return false;
  const std::optional<Value> found = FindKeyword(keywords, state.token);
  if (found) value = *found;
  return found || state.Fail(otherwise);
}

// statements.cpp. The first reads to the end of the text; the second turns the last error into the parse's failure.
bool ProgParseStatements(VpParserState& state);
void ProgFormatParseError(VpParserState& state);

// macros.cpp
const VpRegister* ProgFindIdentifier(const VpParserState& state, std::string_view name);
bool ProgAddIdentifier(VpParserState& state, std::string_view name, const VpRegister& target);
const VpMacro* ProgFindMacro(const VpParserState& state, std::string_view name);
bool ProgExpandMacroBody(VpParserState& state, const VpMacro& macro, std::span<const std::string_view> arguments,
                         OwnedArray<char>& expansion);
// The statements, here and below, are entered after their first token.
bool ProgParseBlock(VpParserState& state);
bool ProgParseMacroDefinition(VpParserState& state);
bool ProgParseAlias(VpParserState& state);
bool ProgInvokeMacro(VpParserState& state, const VpMacro& macro);

// declarations.cpp
bool ProgParseOption(VpParserState& state);
bool ProgParseAddressDeclaration(VpParserState& state);
bool ProgParseTempDeclaration(VpParserState& state);
bool ProgParseParamDeclaration(VpParserState& state);
bool ProgParseAttribDeclaration(VpParserState& state);
bool ProgParseOutputDeclaration(VpParserState& state);

// bindings.cpp and parameters.cpp. A binding stands in a declaration, or in place of an operand.
bool ProgParseAttributeBinding(VpParserState& state, VpRegister& bound);
bool ProgParseOutputBinding(VpParserState& state, VpRegister& bound);
bool ProgParseParameterBinding(VpParserState& state, VpRegister& bound);
bool ProgAddAttribute(VpParserState& state, vp::AttributeClass attributeClass, uint32_t fields = 0);
bool ProgAddParameter(VpParserState& state, parameter_word::Source source, uint32_t fields = 0);
// An optional ".front" or ".back"; true for the back.
bool ProgAcceptFaceSuffix(VpParserState& state);
// What follows "material".
bool ProgParseMaterial(VpParserState& state, parameter_word::MaterialProperty& property, bool& back);

// instructions.cpp
std::optional<vp::Opcode> ProgOpcodeOf(std::string_view mnemonic);
bool ProgParseInstruction(VpParserState& state, vp::Opcode opcode);

inline std::string_view ViewOf(const OwnedArray<char>& text) { return {text.data(), text.size()}; }

}  // namespace zrv::gl
