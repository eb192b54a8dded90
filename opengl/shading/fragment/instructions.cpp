// Instruction statements and their operands.
#include "opengl/base/unit_counts.h"
#include "opengl/shading/fragment/parser.h"

namespace zrv::gl::fp {
namespace {

using enum TokenKind;
using Parser = FragmentProgramParser;

constexpr uint32_t kComponents = 4;
// LowBits(4) is 0b1111, one bit for each of x, y, z and w.
constexpr uint32_t kFullWriteMask = LowBits(kComponents);

// Reads the component letters of one mask or swizzle, which must all come from "xyzw" or all from "rgba".
class ComponentReader {
 public:
  ComponentReader(Parser& parser, const char* mixedMessage) : parser_(parser), mixedMessage_(mixedMessage) {}

  // The place in kLetters gives both answers: g is at place 5, so 5 / 4 selects the second set and
  // 5 % 4 gives component 1, the same as y. An unknown letter yields kX, which keeps the result
  // within 0 to 3.
  uint32_t Read(char letter) {
    const size_t place = kLetters.find(letter);
    if (place == kLetters.npos) {
      ProgFpSyntaxError(parser_, "invalid component");
      return kX;
    }
    const uint32_t set = 1u << place / kComponents;
    // setsSeen_ lasts as long as the reader, so a letter is checked against those read by earlier
    // calls as well. One reader must therefore serve exactly one mask or swizzle.
    if (setsSeen_ & ~set) ProgFpSyntaxError(parser_, mixedMessage_);
    setsSeen_ |= set;
    return place % kComponents;
  }

  // Takes a token that has to be a single letter.
  uint32_t ReadWord() {
    const std::string_view word = parser_.token.text;
    // A token of another kind or length is passed on as a null character, which is not among the
    // letters, so Read reports it.
    const uint32_t component = Read(parser_.At(kWord) && word.size() == 1 ? word.front() : '\0');
    ProgFpNextToken(parser_);
    return component;
  }

 private:
  static constexpr std::string_view kLetters = "xyzwrgba";

  Parser& parser_;
  const char* mixedMessage_;
  uint32_t setsSeen_ = 0;
};

uint32_t ProgFpParseWriteMask(Parser& parser) {
  if (!parser.Accept(kDot)) return kFullWriteMask;
  if (!parser.At(kWord) || parser.token.text.size() > kComponents) ProgFpSyntaxError(parser, "invalid writemask");

  ComponentReader components(parser, "invalid writemask components");
  uint32_t mask = 0;
  for (const char letter : std::string_view(parser.token.text)) {
    const uint32_t bit = 1u << components.Read(letter);
    // Accepted bits only rise, so a new bit exceeds the mask exactly when its letter comes later
    // than the ones before. After xz the mask is 0b0101 and w (8) passes, while zx fails with 1 <=
    // 4 and a repeated xx with 1 <= 1.
    if (bit <= mask) ProgFpSyntaxError(parser, "invalid writemask order");
    mask |= bit;
  }
  ProgFpNextToken(parser);
  return mask;
}

// Without a dot the swizzle keeps the value the caller gave it.
void ProgFpParseSwizzleSuffix(Parser& parser, FpSwizzle& swizzle) {
  if (!parser.Accept(kDot)) return;
  const std::string_view word = parser.token.text;
  if (!parser.At(kWord) || (word.size() != 1 && word.size() != kComponents)) {
    return ProgFpSyntaxError(parser, "invalid swizzle suffix");
  }
  ComponentReader components(parser, "invalid swizzle suffix");
  // The modulo repeats a single letter: y gives 1, 1, 1, 1, while wzyx gives 3, 2, 1, 0. The
  // length test above also keeps the divisor from being zero.
  for (size_t i = 0; i < kComponents; ++i) swizzle[i] = components.Read(word[i % word.size()]);
  ProgFpNextToken(parser);
}

// Takes at most one sign. A plus is consumed and ends the test, so a minus after it is left for
// the caller to reject.
bool ParseNegation(Parser& parser) { return !parser.Accept(kPlus) && parser.Accept(kMinus); }

// A negated component is its index plus kFpSelectNegatedX, so -y becomes kFpSelectNegatedX + 1.
// The sign has no effect on zero.
uint32_t ProgFpParseExtSwizzleSelector(Parser& parser, ComponentReader& components) {
  const bool negated = ParseNegation(parser);
  if (parser.At(kWord)) return components.ReadWord() + (negated ? uint32_t{kFpSelectNegatedX} : 0);
  if (parser.Number(2, "invalid extended swizzle selector") == 0) return kFpSelectZero;
  return negated ? kFpSelectMinusOne : kFpSelectOne;
}

// Takes the name of a variable that is of one of the two or three kinds.
template <typename... Kinds>
FragmentProgramVariable TakeVariable(Parser& parser, const char* wrongKind, Kinds... kinds) {
  const FragmentProgramVariable* variable = ProgFpFindVariable(parser);
  if (!variable) {
    ProgFpSyntaxError(parser, "undefined variable");
    return {};
  }
  // The fold is true only if the kind differs from each of the allowed ones. Looking at the first
  // register is enough for an array, whose elements follow it under the same name.
  if (((parser.registers[variable->first].binding.kind != kinds) && ...)) ProgFpSyntaxError(parser, wrongKind);
  ProgFpNextToken(parser);
  return *variable;
}

// A result binding may be written out in place, which makes a register for it; otherwise the name
// must stand for a temporary or an output.
RegisterId ProgFpParseDestination(Parser& parser) {
  if (parser.At(Property::kResult)) return parser.AddRegister(ParseResultBinding(parser), false);
  if (!parser.At(kWord)) ProgFpSyntaxError(parser, "invalid destination register");
  return TakeVariable(parser, "invalid destination register type", FP_REG_TEMP, FP_REG_RESULT).first;
}

// Property names are words too, so the inline bindings have to be tested before the word is looked
// up as a variable. Numbers and braced constants become parameter registers in the same way.
RegisterId ProgFpParseSourceRegister(Parser& parser) {
  if (parser.At(Property::kFragment)) return parser.AddRegister(ParseAttributeBinding(parser), false);
  if (parser.At(Property::kProgram) || parser.At(Property::kState) || parser.token.IsNumber() ||
      parser.At(kOpenBrace)) {
    return parser.AddRegister(ParseSingleParameter(parser), false);
  }

  if (!parser.At(kWord)) ProgFpSyntaxError(parser, "invalid source register");
  const FragmentProgramVariable variable =
      TakeVariable(parser, "invalid source register type", FP_REG_TEMP, FP_REG_ATTRIB, FP_REG_PARAM);
  // A size of zero marks a variable that is not an array. An array cannot be used whole: it needs
  // a constant index, and with a first register of 10, element 2 is register 12.
  if (variable.arraySize == 0) return variable.first;

  parser.Expect(kOpenBracket);
  if (!parser.At(kInteger)) ProgFpSyntaxError(parser, "invalid array addressing");
  const uint32_t element = parser.Number(variable.arraySize, "invalid array index");
  parser.Expect(kCloseBracket);
  return variable.first + element;
}

Source ParseSignedRegister(Parser& parser) {
  const bool negate = ParseNegation(parser);
  return {.id = ProgFpParseSourceRegister(parser), .negate = negate};
}

Source ProgFpParseSourceOperand(Parser& parser) {
  Source source = ParseSignedRegister(parser);
  ProgFpParseSwizzleSuffix(parser, source.swizzle);
  return source;
}

// The component is mandatory here, and it fills all four places so that later stages can treat the
// operand like any other swizzled source.
Source ParseScalarSource(Parser& parser) {
  Source source = ParseSignedRegister(parser);
  parser.Expect(kDot);
  source.swizzle.fill(ComponentReader(parser, "invalid component").ReadWord());
  return source;
}

// No sign is read before the register because each selector carries its own. The four share one
// reader, so x followed by g is reported as a mix.
Source ParseExtendedSource(Parser& parser) {
  Source source{ProgFpParseSourceRegister(parser)};
  ComponentReader components(parser, "invalid extended swizzle selector");
  for (uint32_t& selector : source.swizzle) {
    parser.Expect(kComma);
    selector = ProgFpParseExtSwizzleSelector(parser, components);
  }
  return source;
}

void ParseTextureOperands(Parser& parser, Instruction& instruction) {
  parser.Expect(kComma);
  if (!parser.Accept(Property::kTexture)) ProgFpSyntaxError(parser, "invalid texture image unit");
  // The slot count caps the unit number as well, since per-unit usage is kept in arrays of that
  // size.
  const uint32_t units = std::min(parser.unitCounts.MaxTextureImageUnits, kFpTextureUnitSlots);
  instruction.textureUnit = parser.OptionalIndex(units, "invalid texture image unit number");

  parser.Expect(kComma);
  if (!parser.At(kTarget)) ProgFpSyntaxError(parser, "invalid texture target");
  instruction.target = static_cast<FpTarget>(parser.token.value);
  ProgFpNextToken(parser);
}

struct SourceForm {
  int count;
  Source (*parse)(Parser&);
};

// The default serves both the unary and the texture instructions, which take one swizzled source.
SourceForm SourcesOf(TokenKind mnemonic) {
  switch (mnemonic) {
    case kScalar: return {1, ParseScalarSource};
    case kPow: return {2, ParseScalarSource};
    case kBinary: return {2, ProgFpParseSourceOperand};
    case kTrinary: return {3, ProgFpParseSourceOperand};
    case kSwz: return {1, ParseExtendedSource};
    default: return {1, ProgFpParseSourceOperand};
  }
}

}  // namespace

Instruction ParseInstruction(Parser& parser) {
  // Kept aside because the token is replaced before the operand form is chosen.
  const TokenKind mnemonic = parser.token.kind;
  Instruction instruction;
  instruction.opcode = static_cast<FpOpcode>(parser.token.value);
  instruction.writeMask = kFullWriteMask;
  ProgFpNextToken(parser);

  // KIL writes no register, so its only operand follows the mnemonic directly, without a
  // destination or a comma.
  if (mnemonic == kKil) {
    instruction.sources.Append(ProgFpParseSourceOperand(parser));
    return instruction;
  }

  instruction.destination = ProgFpParseDestination(parser);
  instruction.writeMask = ProgFpParseWriteMask(parser);
  const SourceForm form = SourcesOf(mnemonic);
  for (int i = 0; i < form.count; ++i) {
    parser.Expect(kComma);
    instruction.sources.Append(form.parse(parser));
  }
  if (mnemonic == kTexture) ParseTextureOperands(parser, instruction);
  return instruction;
}

}  // namespace zrv::gl::fp
