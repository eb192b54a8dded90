// An IL program as the compiler reads it: the readers and writers of its operand words, the register file that each
// IL register type names, and the table of what every IL opcode carries and how it is translated.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/bit_field.h"
#include "opengl/il/tokens.h"
#include "opengl/lwp/compiler/ir_instruction.h"
#include "opengl/lwp/compiler/ir_opcode.h"

namespace zrv::gl {

// The opcode of an instruction word; a field of kIlOpcodeCount or more reads as opcode 0.
constexpr uint32_t IlOpcodeOf(uint32_t word) {
  const uint32_t opcode = IlOpcodeField::Get(word);
  return opcode < kIlOpcodeCount ? opcode : 0;
}

// The parts of the control field that single opcodes give a meaning of their own.
using IlControlBit16 = Bit<16>;
using IlControlLow = BitField<18, 16>;
using IlControlShifted = BitField<19, 17>;
using IlControlBit20 = Bit<20>;
using IlControlHigh = BitField<27, 20>;
using IlControlBit22 = Bit<22>;
using IlControlUpper = BitField<24, 22>;
using IlControlBit23 = Bit<23>;

// The relative-address word: its mode, and the register it names.
enum IlIndexMode : uint32_t { kIlIndexNone, kIlIndexLoop, kIlIndexAddress };
constexpr IlIndexMode IlIndexModeOf(uint32_t index) {
  return IlRelativeLoop::Get(index) ? kIlIndexLoop : kIlIndexAddress;
}

// The selector bits of all four components of a source modifier word.
inline constexpr uint32_t kIlSelectAll = 0x7777;

// Destination write modes beyond written and skipped.
inline constexpr uint32_t kIlWriteZero = 2;
inline constexpr uint32_t kIlWriteOne = 3;

// One operand of an instruction, copied out of the stream: its register word, the modifier word when the register
// word announces one, and the relative-address word of a source. Without a modifier word every modifier reads
// neutral: all components written unscaled and unclamped, x, y, z, w selected unmodified.
struct IlOperand {
  uint32_t token = 0;
  uint32_t modifier = 0;
  uint32_t index = 0;

  bool HasModifier() const { return IlHasModifier::Get(token); }
  bool HasIndex() const { return IlHasRelative::Get(token); }
  int32_t RegisterNumber() const { return int16_t(IlRegisterNumber::Get(token)); }
  uint32_t RegisterType() const { return IlRegisterTypeField::Get(token); }

  // Destinations.
  uint32_t WriteMode(uint32_t c) const { return HasModifier() ? IlWriteControl(modifier, c) : kIlWrite; }
  bool Clamps() const { return HasModifier() && IlClamp::Get(modifier); }
  // The factor of the result scale; 1 for none and for codes past the table.
  float Scale() const;

  // Sources: selectors as written (0-7), negations, and the modifiers in the order they apply.
  uint32_t Select(uint32_t c) const { return HasModifier() ? IlComponentField(modifier, c) & kIlSelectorMask : c; }
  bool Negates(uint32_t c) const { return HasModifier() && (IlComponentField(modifier, c) & kIlNegateBit) != 0; }
  bool NegatesAll() const { return HasModifier() && (modifier & kIlNegateAll) == kIlNegateAll; }
  bool NegatesAny() const { return HasModifier() && (modifier & kIlNegateAll) != 0; }
  bool Complements() const { return HasModifier() && IlInvert::Get(modifier); }
  bool Biases() const { return HasModifier() && IlBias::Get(modifier); }
  bool Doubles() const { return HasModifier() && IlTimes2::Get(modifier); }
  bool TakesSign() const { return HasModifier() && IlSign::Get(modifier); }
  bool TakesAbsolute() const { return HasModifier() && IlAbsolute::Get(modifier); }
  // The component (1 y, 2 z, 3 w) that the value is divided by; 0 for none.
  uint32_t DivideComponent() const;

  // What the modifier lowering leaves for the instruction itself.
  void ResetSelects() { modifier = (modifier & ~kIlSelectAll) | kIlIdentitySwizzle; }
  void ClearNegates() { modifier &= ~kIlNegateAll; }
  void ClearAbsolute() { modifier = IlAbsolute::With(modifier, false); }
  void ClearClamp() { modifier = IlClamp::With(modifier, false); }
  void WriteAll() { modifier = IlWriteMaskByte::With(modifier, kIlWriteAll); }
  // Names another register of the same operand form.
  void Redirect(IlRegisterType type, int32_t number);
};

// The register file that an IL register type names; kFileNone for a type that has none.
IrFile IlRegisterFile(uint32_t type);

// A register word with only the register and its type, and an empty modifier, for an operand that is rewritten.
constexpr std::array<uint32_t, 2> CopyOperandToken(uint32_t token) {
  return {token & (IlRegisterNumber::kMask | IlRegisterTypeField::kMask), 0};
}

// The register types by number, as the listings name them.
extern const std::array<std::string_view, 23> kIlRegisterTypeNames;

// How the translator handles an opcode.
enum class IlTranslation : uint32_t {
  kIgnored,      // no instruction
  kDeclaration,  // a load in the entry block
  kSkipped,      // comments and unknown opcodes
  kStructure,    // calls, labels, returns and the end: the reader follows them
  kDirect,       // one instruction of `irOpcode`
  kExpanded,     // a sequence of instructions, or blocks for structured control flow
};

using IrFactory = IrInstruction* (*)(const IrMemory& memory, IrCounters& counters, uint32_t opcode);

struct IlOpcodeInfo {
  uint32_t irOpcode = OP_UNKNOWN;
  uint32_t sources = 0;
  uint32_t destinations = 0;
  uint32_t extra = 0;  // the literal words of a definition; other rows carry counts nothing reads
  IlTranslation translation = IlTranslation::kExpanded;
  IrFactory factory = nullptr;       // direct rows
  const uint32_t* script = nullptr;  // expanded rows: the steps of the expansion
  uint32_t opcode = 0;
};

extern const std::array<IlOpcodeInfo, kIlOpcodeCount> kIlOpcodeInfo;

inline const IlOpcodeInfo& OpcodeInfo(uint32_t word) { return kIlOpcodeInfo[IlOpcodeOf(word)]; }

// Opcodes whose operands are followed by a label identifier word.
constexpr bool IlHasLabelWord(uint32_t opcode) {
  return opcode == IL_CALL || opcode == IL_CALL_IF || opcode == IL_LABEL || opcode == IL_JUMP || opcode == IL_JUMP_IF ||
         opcode == IL_TARGET;
}
constexpr bool IlOpensBlock(uint32_t opcode) {
  return opcode == IL_ELSE || opcode == IL_LABEL || opcode == IL_IF || opcode == IL_IF_NOT || opcode == IL_LOOP;
}
constexpr bool IlClosesBlock(uint32_t opcode) { return (opcode >= IL_ELSE && opcode <= IL_FINAL) || opcode == IL_RET; }

}  // namespace zrv::gl
