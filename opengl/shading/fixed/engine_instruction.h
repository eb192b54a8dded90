// The instruction words of the vertex engine, as the chip reads them.
#pragma once

#include <array>
#include <cstdint>

#include "common/bit_field.h"

namespace zrv::gl {

inline constexpr uint32_t kVeInstructionLimit = 256;
inline constexpr uint32_t kVeTemporaryLimit = 32;

// The whole low byte of the opcode word.
enum VeOpcode : uint32_t {
  VECTOR_NO_OP = 0x00,
  VE_DOT_PRODUCT,
  VE_MULTIPLY,
  VE_ADD,
  VE_MULTIPLY_ADD,
  VE_DISTANCE_VECTOR,
  VE_FRACTION,
  VE_MAXIMUM,
  VE_MINIMUM,
  VE_SET_GE,
  VE_SET_LT,
  VE_MULTIPLYX2_ADD,
  VE_MULTIPLY_CLAMP,
  VE_FLT2FIX_DX,
  VE_FLT2FIX_DX_RND,

  MATH_NO_OP = 0x40,
  ME_EXP_BASE2_DX,
  ME_LOG_BASE2_DX,
  ME_EXP_BASEE_FF,
  ME_LIGHT_COEFF_DX,
  ME_POWER_FUNC_FF,
  ME_RECIP_DX,
  ME_RECIP_FF,
  ME_RECIP_SQRT_DX,
  ME_RECIP_SQRT_FF,
  ME_MULTIPLY,
  ME_EXP_BASE2_FULL_DX,
  ME_LOG_BASE2_FULL_DX,
  ME_POWER_FUNC_FF_CLAMP_B,
  ME_POWER_FUNC_FF_CLAMP_B1,
  ME_POWER_FUNC_FF_CLAMP_01,

  // For three different temporaries, which the engine cannot fetch in one clock.
  MACRO_2CLK_MADD = 0x80,
  MACRO_2CLK_M2X_ADD,
};

// The third generation's register types.
enum VeDestinationType : uint32_t { kVeDstTemporary, kVeDstAddress, kVeDstOutput, kVeDstReplicatedOutput };
enum VeSourceType : uint32_t { kVeSrcTemporary, kVeSrcInput, kVeSrcConstant, kVeSrcUnused = 9 };

// Selects 0 to 3 are the components.
inline constexpr uint32_t kVeSelectZero = 4;
inline constexpr uint32_t kVeSelectOne = 5;

// The opcode word. In masks, x is the lowest bit.
using VeOpcodeByte = BitField<7, 0, VeOpcode>;
using VeUnitOpcode = BitField<5, 0>;
using VeMacroNumber = BitField<6, 0>;
using VeMathUnit = Bit<6>;
using VeMacro = Bit<7>;
using VeDstType = BitField<11, 8>;
using VeDstIndex = BitField<19, 13>;
using VeWriteMask = BitField<23, 20>;
using VePaired = Bit<28>;

// An operand word.
using VeSrcType = BitField<3, 0>;
using VeSrcRelative = Bit<4>;
using VeSrcIndex = BitField<12, 5>;
using VeSelectX = BitField<15, 13>;  // followed by those of y, z and w
using VeNegateMask = BitField<28, 25>;
using VeRelativeComponent = BitField<30, 29>;

inline constexpr uint32_t kVeSelectBits = 3;
constexpr uint32_t VeSelect(uint32_t operand, uint32_t lane) { return VeSelectX::Get(operand >> kVeSelectBits * lane); }
constexpr uint32_t VeWithSelect(uint32_t operand, uint32_t lane, uint32_t select) {
  const uint32_t shift = kVeSelectBits * lane;
  return (operand & ~(VeSelectX::kMask << shift)) | VeSelectX::Encode(select) << shift;
}

struct VertexEngineInstruction {
  uint32_t control = 0;
  std::array<uint32_t, 3> sources{};

  VeOpcode Opcode() const { return VeOpcodeByte::Get(control); }
  bool operator==(const VertexEngineInstruction&) const = default;
};
static_assert(sizeof(VertexEngineInstruction) == 16);

// A bit for each operand word that the third generation reads.
constexpr uint32_t VeSourcesRead(VeOpcode opcode) {
  switch (opcode) {
    case VECTOR_NO_OP:
    case MATH_NO_OP: return 0b000;
    case VE_DOT_PRODUCT:
    case VE_MULTIPLY:
    case VE_ADD:
    case VE_DISTANCE_VECTOR:
    case VE_MAXIMUM:
    case VE_MINIMUM:
    case VE_SET_GE:
    case VE_SET_LT:
    case ME_MULTIPLY: return 0b011;
    case VE_MULTIPLY_ADD:
    case VE_MULTIPLYX2_ADD:
    case VE_MULTIPLY_CLAMP:
    case MACRO_2CLK_MADD:
    case MACRO_2CLK_M2X_ADD:
    case ME_LIGHT_COEFF_DX:
    case ME_POWER_FUNC_FF_CLAMP_B:
    case ME_POWER_FUNC_FF_CLAMP_B1: return 0b111;
    case ME_EXP_BASEE_FF: return 0b100;
    case ME_POWER_FUNC_FF:
    case ME_POWER_FUNC_FF_CLAMP_01: return 0b101;
    default: return 0b001;
  }
}

}  // namespace zrv::gl
