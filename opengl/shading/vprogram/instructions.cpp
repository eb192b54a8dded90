// Instruction statements: a mnemonic, a destination and its sources.
#include <utility>

#include "common/flags.h"
#include "opengl/shading/vprogram/parser_state.h"

namespace zrv::gl {
namespace {

using enum VpError;
using vp::Opcode;
using vp::RegisterFile;

constexpr VpKeyword<Opcode> kMnemonics[] = {
    {"MOV", Opcode::kMov}, {"LIT", Opcode::kLit}, {"RCP", Opcode::kRcp}, {"RSQ", Opcode::kRsq}, {"EX2", Opcode::kEx2},
    {"EXP", Opcode::kExp}, {"LG2", Opcode::kLg2}, {"LOG", Opcode::kLog}, {"FRC", Opcode::kFrc}, {"FLR", Opcode::kFlr},
    {"ABS", Opcode::kAbs}, {"MUL", Opcode::kMul}, {"ADD", Opcode::kAdd}, {"DP3", Opcode::kDp3}, {"DP4", Opcode::kDp4},
    {"DST", Opcode::kDst}, {"MIN", Opcode::kMin}, {"MAX", Opcode::kMax}, {"SLT", Opcode::kSlt}, {"SGE", Opcode::kSge},
    {"XPD", Opcode::kXpd}, {"POW", Opcode::kPow}, {"SUB", Opcode::kSub}, {"DPH", Opcode::kDph}, {"MAD", Opcode::kMad},
    {"SWZ", Opcode::kSwz}, {"ARL", Opcode::kArl},
};

// A letter's position is its axis number, x being 0 and w 3. Masks, swizzles and selectors all
// depend on this order.
constexpr std::string_view kComponents = "xyzw";

// The register that a declared name stands for. Any other token is left unread.
const VpRegister* AcceptIdentifier(VpParserState& state) {
  const VpRegister* named = ProgReadToken(state) ? ProgFindIdentifier(state, state.token) : nullptr;
  if (!named) state.Unread();
  return named;
}

// The caller chooses the error for an unknown name, since an address register can be a destination
// or part of a source. A known name of another file fails with kMalformedSwizzle.
bool ParseAddressName(VpParserState& state, VpError undefined, uint32_t& slot) {
  if (!ProgReadToken(state)) return false;
  const VpRegister* named = ProgFindIdentifier(state, state.token);
  if (!named) return state.Fail(undefined);
  slot = named->slot;
  return named->file == RegisterFile::kAddress || state.Fail(kMalformedSwizzle);
}

bool ProgParseWriteMask(VpParserState& state, vp::InstructionWord& word) {
  // Without a suffix all components are written.
  uint32_t mask = vp::instruction::WriteMask::kMax;
  if (ProgAccept(state, ".")) {
    if (!ProgReadToken(state)) return false;
    mask = 0;
    for (char letter : std::string_view(state.token)) {
      const size_t axis = kComponents.find(letter);
      // Rejects a letter outside xyzw and one that is repeated. ".xz" gives 1 | 4 = 5, while ".xx"
      // fails at its second letter.
      if (axis == kComponents.npos || HasBit(mask, axis)) return state.Fail(kMalformedMask);
      mask |= 1u << axis;
    }
  }
  vp::instruction::WriteMask::Set(word, mask);
  return true;
}

bool SelectElement(VpParserState& state, VpRegister& array, int32_t index) {
  // The cast makes a negative index huge, so one comparison rejects both ends. In an array of 4 at
  // slot 5, index 2 selects slot 7, and -1 or 4 fails.
  if (static_cast<uint32_t>(index) >= array.size) return state.Fail(kMalformedArray);
  array.slot += index;
  return true;
}

bool ProgParseDestination(VpParserState& state, vp::InstructionWord& word) {
  VpRegister target;
  if (const VpRegister* named = AcceptIdentifier(state)) {
    // A copy, so that SelectElement moves this slot and not that of the declared name.
    target = *named;
  } else if (!ProgParseOutputBinding(state, target)) {
    // No declared name and no "result." binding either: the general error becomes
    // kUndefinedDestination, while more exact ones, such as kPositionIsInvariant, are kept.
    return state.shared.error == kMalformedDeclaration && state.Fail(kUndefinedDestination);
  }
  if (target.file != RegisterFile::kTemporary && target.file != RegisterFile::kOutput) {
    return state.Fail(kMalformedSwizzle);
  }

  if (ProgAccept(state, "[")) {
    if (!target.isArray) return state.Fail(kNotAnArray);
    // ProgParseSubscript reads the bracket itself, so it is put back first.
    state.Unread();
    int32_t index = 0;
    if (!ProgParseSubscript(state, index) || !SelectElement(state, target, index)) return false;
  }
  word |= vp::instruction::File::Encode(target.file) | vp::instruction::Register::Encode(target.slot);
  return ProgParseWriteMask(state, word);
}

bool ProgParseAddressDestination(VpParserState& state, vp::InstructionWord& word) {
  uint32_t slot = 0;
  if (!ParseAddressName(state, kUndefinedDestination, slot)) return false;
  // Only the slot is stored, not the file; the opcode already tells that this is an address
  // register.
  vp::instruction::Register::Set(word, slot);
  return ProgParseWriteMask(state, word);
}

bool ParseSourceRegister(VpParserState& state, VpRegister& source) {
  if (!ProgReadToken(state)) return false;
  if (const VpRegister* named = ProgFindIdentifier(state, state.token)) {
    source = *named;
    return true;
  }
  // A failed attempt may have consumed several tokens, so each parser starts again from the token
  // that was no declared name. Parameters are tried before attributes.
  const VpPlace start = state.tokenStart;
  for (const auto parseBinding : {ProgParseParameterBinding, ProgParseAttributeBinding}) {
    state.place = start;
    if (parseBinding(state, source)) return true;
  }
  return state.Fail(kUndefinedSource);
}

// [address.x], with a signed number before the closing bracket or without.
bool ParseRelativeAddress(VpParserState& state, vp::SourceOperandWord& word) {
  uint32_t address = 0;
  if (!ProgExpect(state, "[", kMalformedArray) || !ParseAddressName(state, kUndefinedSource, address)) return false;
  if (!ProgExpect(state, ".", kMalformedSwizzle) || !ProgExpect(state, "x", kMalformedSwizzle)) return false;

  if (!ProgReadToken(state)) return false;
  if (const std::optional<int32_t> offset = ProgIntegerOf(state.token)) {
    // The offset is stored in a signed byte, so -128 to 127 is accepted. Without a number the
    // field keeps the zero it got when ProgParseSourceOperand began the word.
    if (!std::in_range<int8_t>(*offset)) return state.Fail(kIndexOutOfRange);
    vp::source::Offset::Set(word, static_cast<int8_t>(*offset));
  } else {
    state.Unread();
  }
  // Replaces the kSource kind set earlier and so marks the register field as an array's first
  // slot, to be indexed through the address register.
  vp::Kind::Set(word, vp::WordKind::kRelativeSource);
  return ProgExpect(state, "]", kMalformedArray);
}

bool ParseSourceSubscript(VpParserState& state, VpRegister& source, vp::SourceOperandWord& word) {
  if (!ProgAccept(state, "[")) return true;
  if (!source.isArray) return state.Fail(kNotAnArray);

  const VpPlace bracket = state.tokenStart;
  state.place = bracket;
  // A constant index is tried first. Once one has been read, an index out of range fails at once
  // and is not tried again as a relative address.
  if (int32_t index = 0; ProgParseSubscript(state, index)) return SelectElement(state, source, index);
  state.place = bracket;
  if (!ParseRelativeAddress(state, word)) return false;
  return source.file == RegisterFile::kParameter || state.Fail(kRelativeTemporary);
}

bool ProgParseSourceSwizzle(VpParserState& state, vp::SourceOperandWord& word) {
  uint32_t swizzle = vp::source::kIdentitySwizzle;
  if (ProgAccept(state, ".")) {
    if (!ProgReadToken(state)) return false;
    const std::string_view letters = state.token;
    if (letters.size() != 1 && letters.size() != kComponents.size()) return state.Fail(kMalformedSwizzle);
    swizzle = 0;
    for (size_t axis : {kX, kY, kZ, kW}) {
      // The remainder repeats a single letter: ".y" selects component 1 for all four axes, while
      // ".wzyx" takes one letter for each. Lengths 2 and 3 have been rejected above.
      const size_t component = kComponents.find(letters[axis % letters.size()]);
      if (component == kComponents.npos) return state.Fail(kMalformedSwizzle);
      swizzle |= component << vp::source::SwizzleShift(axis);
    }
  }
  vp::source::Swizzle::Set(word, swizzle);
  return true;
}

bool ProgParseSourceOperand(VpParserState& state, vp::SourceOperandWord& word) {
  // Assigns the whole word, so the fields not set later are zero. The sign is consumed here,
  // before the register is read.
  word = vp::Kind::Encode(vp::WordKind::kSource) | vp::source::Negate::Encode(ProgAccept(state, "-"));
  VpRegister source;
  if (!ParseSourceRegister(state, source) || !ParseSourceSubscript(state, source, word)) return false;
  if (!ProgParseSourceSwizzle(state, word)) return false;
  // Outputs and address registers cannot be read as operands, although their names are found like
  // those of other registers.
  if (source.file == RegisterFile::kOutput || source.file == RegisterFile::kAddress) {
    return state.Fail(kMalformedSwizzle);
  }
  // Encoded last, because a constant subscript has moved source.slot to the chosen element.
  word |= vp::source::File::Encode(source.file) | vp::source::Register::Encode(source.slot);
  return true;
}

bool ReadNonBlank(VpParserState& state, char& c) {
  return ProgReadChar(state, c) && (c != ' ' || ProgReadChar(state, c));
}

std::optional<vp::Selector> SelectorOf(char c, bool negated) {
  using vp::Selector;
  // A sign makes no difference to zero, so "-0" is also kZero.
  if (c == '0') return Selector::kZero;
  if (c == '1') return negated ? Selector::kMinusOne : Selector::kOne;
  const size_t axis = kComponents.find(c);
  if (axis == kComponents.npos) return std::nullopt;
  // Needs the four selectors after kX, and after kMinusX, to be consecutive in xyzw order: "-z" is
  // kMinusX + 2.
  return static_cast<Selector>(ToUnderlying(negated ? Selector::kMinusX : Selector::kX) + axis);
}

// Read by characters, since a sign may or may not be a token of its own.
bool ProgParseExtendedSwizzle(VpParserState& state, vp::ExtendedSwizzleWord& word) {
  for (size_t axis : {kX, kY, kZ, kW}) {
    char c = 0;
    // Each selector after the first must follow a comma, as in "x,-y,0,1".
    if (axis != kX && !(ReadNonBlank(state, c) && (c == ',' || state.Fail(kMalformedExtendedSwizzle)))) return false;
    if (!ReadNonBlank(state, c)) return false;
    const bool negated = c == '-';
    if ((negated || c == '+') && !ReadNonBlank(state, c)) return false;

    const std::optional<vp::Selector> selector = SelectorOf(c, negated);
    if (!selector) return state.Fail(kMalformedExtendedSwizzle);
    // Only ORs bits in, so the word must be zero on entry; ProgParseInstruction sees to that.
    word |= uint32_t{ToUnderlying(*selector)} << vp::SelectorShift(axis);
  }
  return true;
}

}  // namespace

std::optional<Opcode> ProgOpcodeOf(std::string_view mnemonic) { return FindKeyword(kMnemonics, mnemonic); }

bool ProgParseInstruction(VpParserState& state, Opcode opcode) {
  ParsedInstruction instruction;
  instruction.word = vp::Kind::Encode(vp::WordKind::kInstruction) | vp::instruction::Operation::Encode(opcode);
  // ARL is the one opcode that writes an address register; its destination parser refuses every
  // other file, and the general one refuses address registers.
  const auto parseDestination = opcode == Opcode::kArl ? ProgParseAddressDestination : ProgParseDestination;
  if (!parseDestination(state, instruction.word)) return false;

  for (uint32_t i = 0; i < vp::OperandWordCount(opcode); ++i) {
    // Sources come first, and any remaining operand word is an extended swizzle. MAD reads three
    // sources; SWZ reads one source and then its four selectors.
    const auto parseOperand = i < vp::SourceCount(opcode) ? ProgParseSourceOperand : ProgParseExtendedSwizzle;
    uint32_t word = 0;
    if (!ProgExpect(state, ",", kMissingComma) || !parseOperand(state, word)) return false;
    instruction.operands.Append(word);
  }
  // The instruction is appended before the ";" is checked, so a false result can leave it in the
  // list.
  return state.Append(state.program.instructions, instruction) && ProgExpect(state, ";", kMissingComma);
}

}  // namespace zrv::gl
