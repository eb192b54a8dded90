// Builders of the vertex engine's instruction words for the programs that the layer writes by hand: the rectangles'
// pass-through, the resolve point's and the curved patches' code.
#pragma once

#include <cstdint>

#include "common/bit_field.h"
#include "opengl/shading/fixed/engine_instruction.h"

namespace zrv::gl::ve_word {

// The four lane selects of an operand, x first.
using Swizzle = BitField<24, 13>;

// An operand of this type is not read by the operation.
inline constexpr uint32_t kNoSource = 0xF;

// Lane selects: a component, or one of the constants.
inline constexpr uint32_t kLaneX = 0, kLaneY = 1, kLaneZ = 2, kLaneW = 3;
constexpr uint32_t Lanes(uint32_t x, uint32_t y, uint32_t z, uint32_t w) {
  return x | y << kVeSelectBits | z << 2 * kVeSelectBits | w << 3 * kVeSelectBits;
}
inline constexpr uint32_t kXyzw = Lanes(kLaneX, kLaneY, kLaneZ, kLaneW);
inline constexpr uint32_t kXyz0 = Lanes(kLaneX, kLaneY, kLaneZ, kVeSelectZero);
inline constexpr uint32_t kZeros = Lanes(kVeSelectZero, kVeSelectZero, kVeSelectZero, kVeSelectZero);
inline constexpr uint32_t kOnes = Lanes(kVeSelectOne, kVeSelectOne, kVeSelectOne, kVeSelectOne);
constexpr uint32_t Splat(uint32_t lane) { return Lanes(lane, lane, lane, lane); }

// Write masks, x in the lowest bit.
inline constexpr uint32_t kWriteX = 0x1, kWriteY = 0x2, kWriteZ = 0x4, kWriteW = 0x8;
inline constexpr uint32_t kWriteXyz = kWriteX | kWriteY | kWriteZ;
inline constexpr uint32_t kWriteAll = kWriteXyz | kWriteW;

// The opcode word: an operation writing the lanes of `mask` of register `index` of a type.
constexpr uint32_t Operation(VeOpcode opcode, VeDestinationType type, uint32_t index, uint32_t mask) {
  return VeOpcodeByte::Encode(opcode) | VeDstType::Encode(type) | VeDstIndex::Encode(index) | VeWriteMask::Encode(mask);
}

// An operand word: register `index` of a type, its lanes as `lanes` selects them, negated in the lanes of `negate`.
constexpr uint32_t Operand(uint32_t type, uint32_t index, uint32_t lanes, uint32_t negate = 0) {
  return VeSrcType::Encode(type) | VeSrcIndex::Encode(index) | Swizzle::Encode(lanes) | VeNegateMask::Encode(negate);
}

inline constexpr uint32_t kUnused = Operand(kNoSource, 0, kZeros);

}  // namespace zrv::gl::ve_word
