// The frame of a program, its statements and its declarations.
#include "opengl/shading/fragment/parser.h"

#include <algorithm>
#include <charconv>

#include "opengl/base/unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/shading/fragment/parse.h"
#include "opengl/state/program_state.h"

namespace zrv::gl {
namespace fp {
namespace {

using enum TokenKind;
using Parser = FragmentProgramParser;

constexpr std::string_view kHeader = "!!ARBfp1.0";
constexpr std::array kReservedWords{Property::kFragment, Property::kProgram, Property::kResult, Property::kState,
                                    Property::kTexture};

// The name is saved before the token advances, because the next token overwrites `parser.token`. A
// duplicate is blamed on the name itself, since the lookup comes before the advance too.
std::string_view TakeNewName(Parser& parser) {
  const std::string_view name = parser.token.text;
  if (ProgFpFindVariable(parser)) ProgFpSyntaxError(parser, "redeclared variable name");
  ProgFpNextToken(parser);
  return name;
}

void AddVariable(Parser& parser, const FragmentProgramVariable& variable) {
  if (!parser.error && !parser.variables.Append(variable)) parser.FailForMemory();
}

// `first` is the id that the next register will get, so the size is taken before the binding is
// parsed: with 5 registers present, the variable starts at id 5. The name enters the table last,
// so a declaration cannot refer to itself.
void ParseVariable(Parser& parser, FpRegisterKind kind) {
  if (!parser.At(kWord)) return ProgFpSyntaxError(parser, "internal error");
  if (std::ranges::count(kReservedWords, parser.token.property())) {
    return ProgFpSyntaxError(parser, "reserved variable name");
  }

  FragmentProgramVariable variable{TakeNewName(parser), parser.registers.size()};
  if (kind == FP_REG_TEMP) {
    parser.AddRegister({.kind = FP_REG_TEMP}, true);
  } else if (kind == FP_REG_PARAM) {
    // The equals sign is left to the callee here, because an array size may stand between it and
    // the name.
    variable.arraySize = ProgFpParseParamDecl(parser);
  } else {
    parser.Expect(kEquals);
    parser.AddRegister(kind == FP_REG_ATTRIB ? ParseAttributeBinding(parser) : ParseResultBinding(parser), true);
  }
  AddVariable(parser, variable);
}

// The kind sits in the keyword's token, so it is read before the advance. A comma continues a TEMP
// list only; after another kind it is left for the statement's semicolon check, which refuses it.
void ParseDeclaration(Parser& parser) {
  const auto kind = static_cast<FpRegisterKind>(parser.token.value);
  ProgFpNextToken(parser);
  do {
    ParseVariable(parser, kind);
  } while (kind == FP_REG_TEMP && parser.Accept(kComma));
}

void ParseAlias(Parser& parser) {
  ProgFpNextToken(parser);
  if (!parser.At(kWord)) return ProgFpSyntaxError(parser, "invalid variable name");
  const std::string_view name = TakeNewName(parser);
  parser.Expect(kEquals);

  if (!parser.At(kWord)) return ProgFpSyntaxError(parser, "invalid variable name");
  const FragmentProgramVariable* target = ProgFpFindVariable(parser);
  if (!target) return ProgFpSyntaxError(parser, "undefined variable binding in alias");
  // The target's fields are copied into a new entry before the list grows. Growing may move the
  // list, so `target` must not be used after this.
  AddVariable(parser, {name, target->first, target->arraySize});
  ProgFpNextToken(parser);
}

// The limit is tested before the instruction is parsed, so the error falls on the mnemonic of the
// first one too many: with a limit of 2, the third finds `count` at 2 and is not parsed. ALU and
// texture instructions share one list, and a full list gives the same message.
void ParseCountedInstruction(Parser& parser, int32_t& count, int32_t limit, const char* tooMany) {
  if (count >= limit || !parser.instructions.Append(ParseInstruction(parser))) {
    return ProgFpSyntaxError(parser, tooMany);
  }
  ++count;
}

void ProgFpParseStatement(Parser& parser) {
  switch (parser.token.kind) {
    case kAlias: ParseAlias(parser); break;
    case kDeclaration: ParseDeclaration(parser); break;
    case kUnary:
    case kScalar:
    case kBinary:
    case kPow:
    case kTrinary:
    case kSwz:
      ParseCountedInstruction(parser, parser.aluCount, parser.limits.aluInstructions, "too many ALU instructions");
      break;
    case kTexture:
    case kKil:
      ParseCountedInstruction(parser, parser.textureCount, parser.limits.texInstructions,
                              "too many texture instructions");
      break;
    // This case consumes nothing itself. The error moves the parser to the end of the text, and
    // that is what ends the loop in ParseProgram.
    default: ProgFpSyntaxError(parser, "invalid statement");
  }
  parser.Expect(kSemicolon);
}

void ParseOptions(Parser& parser) {
  while (parser.Accept(kOption)) {
    if (!parser.At(kOptionName)) return ProgFpSyntaxError(parser, "invalid option name");
    // Repeating an option sets the same bit again. Options that exclude each other are accepted
    // here and refused in CheckOptions.
    parser.options |= 1u << parser.token.value;
    ProgFpNextToken(parser);
    parser.Expect(kSemicolon);
  }
}

// Options are taken only before the first statement. The loop also stops at the end of the text,
// so a missing END is reported by the first Expect, and text after END by the second.
void ParseProgram(Parser& parser) {
  ProgFpNextToken(parser);
  ParseOptions(parser);
  while (!parser.At(kEnd) && !parser.At(kEndOfText)) ProgFpParseStatement(parser);
  parser.Expect(kEnd);
  parser.Expect(kEndOfText);
}

void ReportOutcome(ProgramState& programs, const std::optional<ParseError>& error) {
  programs.ProgramErrorPosition = error ? static_cast<int32_t>(error->offset) : ProgramState::kNoError;
  programs.ProgramErrorString.Clear();
  if (!error) return;

  // digits10 is 9 for int32_t, so there are 11 characters, enough for "-2147483648". No terminator
  // is written, hence the view up to `end`.
  std::array<char, std::numeric_limits<int32_t>::digits10 + 2> digits;
  char* const end = std::to_chars(digits.begin(), digits.end(), error->line).ptr;
  programs.ProgramErrorString.Append("line ", std::string_view(digits.data(), end), ": ", error->message);
}

}  // namespace

void ProgFpNextToken(Parser& parser) {
  if (const char* message = parser.lexer.Next(parser.token)) ProgFpSyntaxError(parser, message);
}

// The position is copied before the token is replaced. `error` is set before the call to
// ProgFpNextToken, which can come back here: the nested call then returns at once.
void ProgFpSyntaxError(Parser& parser, const char* message) {
  if (parser.error) return;
  parser.error = {parser.token.offset, parser.token.line, message};
  parser.lexer.SkipToEnd();
  ProgFpNextToken(parser);
  IcdSetGlError(GL_INVALID_OPERATION);
}

// Compares with the current token, so call it before advancing. The pointer goes stale when a
// variable is appended.
const FragmentProgramVariable* ProgFpFindVariable(const Parser& parser) {
  const auto found = std::ranges::find(parser.variables, parser.token.text, &FragmentProgramVariable::name);
  return found != parser.variables.end() ? found : nullptr;
}

void Parser::Expect(TokenKind kind) {
  if (!Accept(kind)) ProgFpSyntaxError(*this, "unexpected token");
}

// The limit is exclusive: with 8, 7 passes and 8 is refused. `value` is read after the check, so
// after an error it comes from the end token and not from the refused number.
uint32_t Parser::Number(uint32_t limit, const char* message) {
  if (!At(kInteger) || token.value >= limit) ProgFpSyntaxError(*this, message);
  const uint32_t value = token.value;
  ProgFpNextToken(*this);
  return value;
}

uint32_t Parser::Index(uint32_t limit, const char* message) {
  Expect(kOpenBracket);
  const uint32_t index = Number(limit, message);
  Expect(kCloseBracket);
  return index;
}

uint32_t Parser::OptionalIndex(uint32_t limit, const char* message) {
  return At(kOpenBracket) ? Index(limit, message) : 0;
}

// After an error the id may name no register. It must not be looked up then, and the resource
// step, which does look ids up, is skipped after a parse error.
RegisterId Parser::AddRegister(const FragmentProgramBinding& binding, bool declared) {
  const RegisterId id = registers.size();
  if (!error && !registers.Append({binding, declared})) FailForMemory();
  return id;
}

void Parser::FailForMemory() {
  // GL keeps the first error until it is read, so this one has to be recorded before
  // ProgFpSyntaxError records GL_INVALID_OPERATION.
  IcdSetGlError(GL_OUT_OF_MEMORY);
  ProgFpSyntaxError(*this, "out of memory");
}

}  // namespace fp

void ProgParseFragmentProgram(GlContext& ctx, ParsedFragmentProgram& parsed, std::string_view text) {
  parsed = {};
  // The length of the common prefix, which is also the error position: "!!ARBvp1.0" agrees for 5
  // characters, so offset 5 is blamed.
  const size_t matched = std::ranges::mismatch(text, fp::kHeader).in1 - text.begin();
  // The parser keeps a reference to these counts, so they must outlive it.
  const UnitCounts counts{*ctx.coordUnitCounts, *ctx.textureUnitCounts, *ctx.vertexUnitCounts, *ctx.drawBufferCounts};
  fp::FragmentProgramParser parser{counts, ctx.programs->fragmentLimits, fp::Lexer(text, matched)};
  parser.token.offset = matched;
  if (matched < fp::kHeader.size()) fp::ProgFpSyntaxError(parser, "invalid header");

  fp::ParseProgram(parser);
  parsed.valid = !parser.error && fp::ProgCheckFragmentProgramResources(parser, parsed);
  // Comes after the resource step, which can still set an error.
  fp::ReportOutcome(*ctx.programs, parser.error);
}

}  // namespace zrv::gl
