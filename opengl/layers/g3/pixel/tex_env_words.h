// Small builders of the instruction words that the texture-environment stages write.
#pragma once

#include <cstdint>

#include "opengl/layers/g3/pixel/instruction_words.h"

namespace zrv::gl::tex_env_words {

inline constexpr uint32_t kRgbNop = 0x50A14;    // 0 × 0 + 0
inline constexpr uint32_t kAlphaNop = 0x40810;  // 0 × 0 + 0
inline constexpr uint32_t kRgbMove = 0x50A80;   // operand 0 × 1 + 0
inline constexpr uint32_t kAllChannels = 7;

constexpr uint32_t Sources(uint32_t s0, uint32_t s1, uint32_t s2) {
  return pixel_addr::Src0::Encode(s0) | pixel_addr::Src1::Encode(s1) | pixel_addr::Src2::Encode(s2);
}

constexpr uint32_t RgbWrite(uint32_t sources, uint32_t dest, uint32_t mask = kAllChannels) {
  return sources | pixel_addr::Dest::Encode(dest) | pixel_rgb_addr::WriteMask::Encode(mask);
}

constexpr uint32_t AlphaWrite(uint32_t sources, uint32_t dest) {
  return sources | pixel_addr::Dest::Encode(dest) | pixel_alpha_addr::Write::Encode(true);
}

constexpr uint32_t Constant(uint32_t k) { return kPixelConstantBit + k; }

// The output scale for a GL combiner scale: 1.0 none, 2.0 twice, anything else four times.
inline pixel_inst::Scale ScaleFor(float scale) {
  if (scale == 1.0f) return pixel_inst::Scale::k1;
  return scale == 2.0f ? pixel_inst::Scale::k2 : pixel_inst::Scale::k4;
}

}  // namespace zrv::gl::tex_env_words
