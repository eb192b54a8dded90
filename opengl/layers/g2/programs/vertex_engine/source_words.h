// Small edits of the engine's source words, which the translators make over encoded operands.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/shading/fixed/engine_instruction.h"

namespace zrv::gl {

// Write and negation masks have a bit for each lane, x lowest.
inline constexpr uint32_t kG2LaneX = 0x1;
inline constexpr uint32_t kG2LaneY = 0x2;
inline constexpr uint32_t kG2LaneZ = 0x4;
inline constexpr uint32_t kG2LaneW = 0x8;
inline constexpr uint32_t kG2LanesXyz = kG2LaneX | kG2LaneY | kG2LaneZ;
inline constexpr uint32_t kG2AllNegated = kG2LanesXyz | kG2LaneW;

constexpr uint32_t G2SelectAll(uint32_t word, uint32_t select) {
  for (uint32_t lane = 0; lane < 4; ++lane) word = VeWithSelect(word, lane, select);
  return word;
}

// The same register and negations, reading 0.0 everywhere: the second operand of a copy.
constexpr uint32_t G2ZeroCopy(uint32_t word) { return G2SelectAll(word, kVeSelectZero); }

// Every lane negated once more.
constexpr uint32_t G2Negated(uint32_t word) {
  return VeNegateMask::With(word, VeNegateMask::Get(word) ^ kG2AllNegated);
}

// Lane i reads what lane lanes[i] of the word read, with its negation; 4 and 5 read 0.0 and 1.0.
constexpr uint32_t G2Permute(uint32_t word, std::array<uint32_t, 4> lanes) {
  uint32_t result = word;
  uint32_t negate = 0;
  for (uint32_t lane = 0; lane < 4; ++lane) {
    const uint32_t from = lanes[lane];
    const bool constant = from >= kVeSelectZero;
    result = VeWithSelect(result, lane, constant ? from : VeSelect(word, from));
    if (!constant && (VeNegateMask::Get(word) >> from & 1)) negate |= 1u << lane;
  }
  return VeNegateMask::With(result, negate);
}

// A temporary read whole.
constexpr uint32_t G2TemporaryWord(uint32_t temporary) {
  uint32_t word = VeSrcType::Encode(kVeSrcTemporary) | VeSrcIndex::Encode(temporary);
  for (uint32_t lane = 0; lane < 4; ++lane) word = VeWithSelect(word, lane, lane);
  return word;
}

}  // namespace zrv::gl
