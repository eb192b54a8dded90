// Small builders of the instruction words that the texture-environment stages write.
#pragma once

#include <cstdint>

#include "opengl/layers/g3/programs/instruction_words.h"

namespace zrv::gl::tex_env_words {

// One argument of an instruction word: a select of its half and the modifier applied to it.
struct Argument {
  constexpr Argument(uint32_t select, pixel_inst::Modifier modifier = pixel_inst::Modifier::kNone)
      : select(select), modifier(modifier) {}
  uint32_t select;
  pixel_inst::Modifier modifier;
};

constexpr Argument Negated(uint32_t select) { return {select, pixel_inst::Modifier::kNegate}; }

// The instruction word a b c of either half, unscaled and unclamped. Without a pre-subtract the field stays 0.
constexpr uint32_t InstructionWord(uint32_t operation, Argument a, Argument b, Argument c,
                                   pixel_inst::Presub presub = pixel_inst::Presub::kOneMinusTwice0) {
  using namespace pixel_inst;
  return ArgASel::Encode(a.select) | ArgAMod::Encode(a.modifier) | ArgBSel::Encode(b.select) |
         ArgBMod::Encode(b.modifier) | ArgCSel::Encode(c.select) | ArgCMod::Encode(c.modifier) |
         PresubOp::Encode(presub) | Operation::Encode(operation);
}

constexpr uint32_t RgbWord(PixelRgbOp op, Argument a, Argument b, Argument c,
                           pixel_inst::Presub presub = pixel_inst::Presub::kOneMinusTwice0) {
  return InstructionWord(OperationCode(op), a, b, c, presub);
}
constexpr uint32_t AlphaWord(PixelAlphaOp op, Argument a, Argument b, Argument c,
                             pixel_inst::Presub presub = pixel_inst::Presub::kOneMinusTwice0) {
  return InstructionWord(OperationCode(op), a, b, c, presub);
}

// a × b + c.
constexpr uint32_t RgbMad(Argument a, Argument b, Argument c,
                          pixel_inst::Presub presub = pixel_inst::Presub::kOneMinusTwice0) {
  return RgbWord(PixelRgbOp::kMad, a, b, c, presub);
}
constexpr uint32_t AlphaMad(Argument a, Argument b, Argument c,
                            pixel_inst::Presub presub = pixel_inst::Presub::kOneMinusTwice0) {
  return AlphaWord(PixelAlphaOp::kMad, a, b, c, presub);
}

// Operand n read whole: .xyz in the RGB half, .w in the alpha half.
constexpr uint32_t RgbOf(uint32_t n) { return pixel_rgb_sel::Operand(n, pixel_rgb_sel::kXyz); }
constexpr uint32_t AlphaOf(uint32_t n) { return pixel_alpha_sel::Operand(n, 3); }

inline constexpr uint32_t kRgbNop = RgbMad(pixel_rgb_sel::kZero, pixel_rgb_sel::kZero, pixel_rgb_sel::kZero);
inline constexpr uint32_t kAlphaNop = AlphaMad(pixel_alpha_sel::kZero, pixel_alpha_sel::kZero, pixel_alpha_sel::kZero);
inline constexpr uint32_t kRgbMove = RgbMad(RgbOf(0), pixel_rgb_sel::kOne, pixel_rgb_sel::kZero);  // operand 0 × 1 + 0
inline constexpr uint32_t kAlphaMove = AlphaMad(AlphaOf(0), pixel_alpha_sel::kOne, pixel_alpha_sel::kZero);
inline constexpr uint32_t kRgbModulate = RgbMad(RgbOf(0), RgbOf(1), pixel_rgb_sel::kZero);
inline constexpr uint32_t kAlphaModulate = AlphaMad(AlphaOf(0), AlphaOf(1), pixel_alpha_sel::kZero);
inline constexpr uint32_t kAlphaOneTimesPrevious = AlphaMad(pixel_alpha_sel::kOne, AlphaOf(1), pixel_alpha_sel::kZero);
// The alpha half of a dot product, which takes the result of the RGB half.
inline constexpr uint32_t kAlphaDotProduct =
    AlphaWord(PixelAlphaOp::kDp, pixel_alpha_sel::kX, pixel_alpha_sel::kX, pixel_alpha_sel::kX);

inline constexpr uint32_t kWriteX = 0x1, kWriteY = 0x2;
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
