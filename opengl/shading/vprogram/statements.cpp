// The frame of a parse: the header, the choice of statement, and the report of a failure.
#include "opengl/shading/vprogram/parser_state.h"

#include "opengl/base/unit_counts.h"

namespace zrv::gl {
namespace {

using enum VpError;
using Stage = VpParserState::Stage;

constexpr std::string_view MessageOf(VpError error) {
  switch (error) {
    case kMissingSemicolon: return "missing semicolon";
    case kUnknownInstruction: return "unrecognised instruction";
    case kUnknownBlockParameter: return "unrecognised block parameter";
    case kMalformedDeclaration: return "malformed declaration";
    case kMalformedArray: return "malformed array specifier";
    case kUnexpectedEnd:
    case kTokenTooLong: return "unexpected end of program";
    case kUnknownPlane: return "unrecognised texture coordinate plane";
    case kUndefinedDestination: return "undefined destination identifier";
    case kMalformedMask: return "malformed destination mask";
    case kUndefinedSource: return "undefined source identifier";
    case kMalformedSwizzle: return "malformed source swizzle";
    case kArgumentCount: return "incorrect argument count for macro";
    case kNotAnArray: return "identifier not an array";
    case kNameInUse: return "an identifier with this name already exists";
    case kMissingComma: return "missing comma";
    case kInvalidName: return "invalid identifier name";
    case kMissingVersion: return "missing or invalid version token";
    case kUnexpectedInstruction: return "unexpected instruction";
    case kUnexpectedOption: return "unexpected option";
    case kPositionIsInvariant: return "use of result.position illegal with ARB_position_invariant";
    case kIndexOutOfRange: return "index or size out of range";
    case kRelativeTemporary: return "only parameter arrays can be addressed relatively";
    case kTooLarge: return "program exceeds a limit of the implementation";
    case kRunawayExpansion: return "macros or aliases expand too far";
    case kOutOfMemory: return "out of memory";
    // These have no text, so the report consists of the hint alone, if there is one.
    case kNone:
    case kMalformedExtendedSwizzle: break;
  }
  return "";
}

// Only the stage changes here. ProgParseStatements keeps reading, and ProgParseStatement then
// refuses whatever follows, except a BLOCK.
bool ParseEnd(VpParserState& state) {
  state.stage = Stage::kEnded;
  return true;
}

constexpr VpKeyword<bool (*)(VpParserState&)> kStatements[] = {
    {"END", ParseEnd},
    {"ADDRESS", ProgParseAddressDeclaration},
    {"TEMP", ProgParseTempDeclaration},
    {"PARAM", ProgParseParamDeclaration},
    {"ATTRIB", ProgParseAttribDeclaration},
    {"OUTPUT", ProgParseOutputDeclaration},
    {"MACRO", ProgParseMacroDefinition},
    {"ALIAS", ProgParseAlias},
};

// Its first token has been read.
bool ProgParseStatement(VpParserState& state) {
  const std::string_view first = state.token;
  // Options are accepted only until the first other statement moves the stage on. A BLOCK does not
  // move it by itself, because it is handled before the stage is set below.
  if (first == "OPTION") return state.stage == Stage::kOptions ? ProgParseOption(state) : state.Fail(kUnexpectedOption);
  if (first == "BLOCK") return ProgParseBlock(state);
  if (state.stage == Stage::kEnded) return state.Fail(kUnexpectedInstruction);

  // This must precede the dispatch, or it would overwrite the kEnded that ParseEnd sets.
  state.stage = Stage::kStatements;
  // Keywords are tried before opcodes and opcodes before macros, so a macro that shares a name
  // with either is not reached from here. Aliases are already gone, as ProgReadToken has replaced
  // them.
  if (const auto parse = FindKeyword(kStatements, first)) return (*parse)(state);
  if (const auto opcode = ProgOpcodeOf(first)) return ProgParseInstruction(state, *opcode);
  if (const VpMacro* macro = ProgFindMacro(state, first)) return ProgInvokeMacro(state, *macro);
  return state.Fail(kUnknownInstruction);
}

// All ten characters are read before the verdict, so a text that is too short fails with
// kUnexpectedEnd even if it also differs: "!!ARB" gives that error, while "!!ARBfp1.0" gives
// kMissingVersion.
bool ParseHeader(VpParserState& state) {
  bool matches = true;
  for (char wanted : std::string_view("!!ARBvp1.0")) {
    char c = 0;
    if (!ProgReadChar(state, c)) return false;
    matches = matches && c == wanted;
  }
  return matches || state.Fail(kMissingVersion);
}

// Reaching the end of the text is not enough for success; an END statement must have set the
// stage.
bool ParseText(VpParserState& state, std::string_view text) {
  if (!state.text.LoadNormalized(text)) return state.Fail(kOutOfMemory);
  return ParseHeader(state) && ProgParseStatements(state) &&
         (state.stage == Stage::kEnded || state.Fail(kUnexpectedEnd));
}

}  // namespace

// ProgReadToken also answers false when the text simply runs out, so HasFinalError has to separate
// that ordinary end from a real failure.
bool ProgParseStatements(VpParserState& state) {
  while (ProgReadToken(state)) {
    if (!ProgParseStatement(state)) return false;
  }
  return !state.HasFinalError();
}

void ProgFormatParseError(VpParserState& state) {
  // The flag lives in the shared state, so whichever parser on that state reports first fills in
  // the failure, and later calls leave it alone.
  if (std::exchange(state.shared.reported, true)) return;
  // The token's start was noted before its blanks were skipped, so they are skipped here to put
  // the position and the hint on the token itself.
  size_t position = state.tokenStart.position;
  while (position < state.text.size() && IsProgramBlank(state.text[position])) ++position;

  VpParseFailure& failure = state.shared.failure;
  failure.outOfMemory = state.shared.error == kOutOfMemory;
  // Positions count characters of the spaced-out text, so they are mapped back to the
  // application's string. Past the last character this gives the end of the source.
  failure.position = state.text.OriginOf(position);
  failure.line = state.tokenStart.line;
  failure.message.Append(MessageOf(state.shared.error));
  // The hint is empty at the end of the text and for a token that is too long, and then the
  // message goes without it.
  const VpToken hint = ProgPeekRawToken(state, position);
  if (!hint.empty()) failure.message.Append(" (hint: '", hint, "')");
}

bool ProgParseVertexProgram(std::string_view text, const UnitCounts& unitCounts, ParsedVertexProgram& program,
                            VpParseFailure& failure) {
  const Owned<VpProgramState> shared = MakeOwned<VpProgramState>(unitCounts, program, failure);
  // There is no parser state to record an error in at this point, so the failure is filled in
  // directly and carries no message.
  if (!shared) {
    failure.outOfMemory = true;
    return false;
  }

  VpParserState state(*shared);
  // The program ends at the first null character; without one, find answers npos and the whole
  // text is kept.
  if (ParseText(state, text.substr(0, text.find('\0')))) return true;
  ProgFormatParseError(state);
  return false;
}

}  // namespace zrv::gl
