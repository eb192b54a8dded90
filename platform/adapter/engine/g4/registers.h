// The fourth generation's render registers: eight blocks of words from 0x2000, each block 0x80 registers apart,
// which the block-load packet fills from video memory or single register writes fill one by one. A field is a run
// of bits of one word of one block; the engine reads the state of a draw from these fields.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "platform/adapter/chip.h"

namespace sim::g4 {

inline constexpr uint32_t kRegisterBlocks = 8;
inline constexpr uint32_t kFirstBlockRegister = 0x2000;
inline constexpr uint32_t kBlockStride = 0x80;
// The words of each block that hold registers; a load's further words are not the engine's.
inline constexpr std::array<uint32_t, kRegisterBlocks> kBlockWords{20, 12, 21, 5, 7, 21, 32, 32};

inline constexpr uint32_t BlockRegister(uint32_t block, uint32_t word) {
  return kFirstBlockRegister + kBlockStride * block + word;
}

struct Field {
  uint32_t block;
  uint32_t word;
  uint32_t mask;

  uint32_t Read(const Chip& chip) const {
    return (chip.Stored(BlockRegister(block, word)) & mask) >> std::countr_zero(mask);
  }
  float ReadFloat(const Chip& chip) const { return std::bit_cast<float>(Read(chip)); }
};

// The fields that hold what the engine must know to draw, named for what they do.
namespace field {
// The colour surfaces: where and in what data format each target lies, their pitch and height in pixels, and which
// channels each may change (red, green, blue, alpha).
inline constexpr std::array<Field, 2> kTargetAddress{{{0, 3, ~0u}, {0, 16, ~0u}}};
inline constexpr std::array<Field, 4> kTargetFormat{
    {{0, 2, 0x3F00}, {0, 15, 0x3F00}, {0, 17, 0x3F00}, {0, 19, 0x3F00}}};
// The colour targets lie in the four-pipe tiles when set, in rows when clear; the depth surface always in rows.
inline constexpr Field kTargetsTiled{0, 2, 1};
inline constexpr Field kTargetPitch{0, 10, 0xFFFF};
inline constexpr Field kTargetHeight{0, 10, 0xFFFF0000};
inline constexpr Field kTargetsLessOne{4, 2, 0xC0};
inline constexpr std::array<std::array<Field, 4>, 2> kColourMask{
    {{{{2, 4, 1}, {2, 4, 2}, {2, 4, 4}, {2, 4, 8}}}, {{{2, 4, 0x10}, {2, 4, 0x20}, {2, 4, 0x40}, {2, 4, 0x80}}}}};
inline constexpr Field kDepthAddress{0, 5, ~0u};
inline constexpr Field kDepthFormat{0, 4, 0x3F00};

// Scissor corners, the far ones exclusive.
inline constexpr Field kScissorLeft{5, 9, 0xFFFF};
inline constexpr Field kScissorTop{5, 9, 0xFFFF0000};
inline constexpr Field kScissorRight{5, 10, 0xFFFF};
inline constexpr Field kScissorBottom{5, 10, 0xFFFF0000};

// Comparisons count from never in GL's order; stencil operations from keep.
inline constexpr Field kDepthTestEnable{0, 4, 1};
inline constexpr Field kDepthWriteEnable{0, 4, 2};
inline constexpr Field kDepthFunction{0, 4, 0x1C};
inline constexpr Field kStencilEnable{2, 1, 1};
inline constexpr Field kStencilFunction{2, 1, 0x70};
inline constexpr Field kStencilFail{2, 1, 0x700};
inline constexpr Field kStencilDepthFail{2, 1, 0x7000};
inline constexpr Field kStencilDepthPass{2, 1, 0x70000};
inline constexpr Field kStencilReference{2, 3, 0xFFFF};
inline constexpr Field kStencilValueMask{2, 3, 0xFFFF0000};
inline constexpr Field kStencilWriteMask{2, 9, 0xFFFF};
inline constexpr Field kAlphaTestEnable{4, 2, 8};
inline constexpr Field kAlphaFunction{4, 2, 7};
inline constexpr Field kAlphaReference{2, 11, ~0u};  // A float.
inline constexpr Field kRasterOperation{4, 2, 0xFF0000};

// The export unit's fog: on, and the colour that a fogged colour export is blended towards (floats).
inline constexpr Field kFogEnable{2, 15, 1};
inline constexpr std::array<Field, 3> kFogColour{{{2, 12, ~0u}, {2, 13, ~0u}, {2, 14, ~0u}}};

// Factors in GL's order from zero; equations add, subtract, minimum, maximum, reverse subtract.
inline constexpr Field kBlendEnable{4, 1, 1u << 13};
inline constexpr Field kBlendSourceColour{4, 1, 0xF};
inline constexpr Field kBlendEquationColour{4, 1, 0x70};
inline constexpr Field kBlendTargetColour{4, 1, 0xF00};
inline constexpr Field kBlendSourceAlpha{4, 1, 0xF0000};
inline constexpr Field kBlendEquationAlpha{4, 1, 0x700000};
inline constexpr Field kBlendTargetAlpha{4, 1, 0xF000000};
// The constant colour of the factors that name it: red, green, blue and alpha, floats.
inline constexpr std::array<Field, 4> kBlendColour{{{2, 5, ~0u}, {2, 6, ~0u}, {2, 7, ~0u}, {2, 8, ~0u}}};

// The set-up word: the viewport transform, culling, polygon modes and offsets.
inline constexpr Field kViewportTransform{5, 1, 1u << 8};
inline constexpr Field kCullFront{5, 1, 1u << 9};
inline constexpr Field kCullBack{5, 1, 1u << 10};
inline constexpr Field kFrontCounterClockwise{5, 1, 1u << 11};
// While the faces are not both filled, each face's mode: corners 0, edges 1, filled 2.
inline constexpr Field kPolygonModeNotFill{5, 1, 1u << 13};
inline constexpr Field kFrontPolygonMode{5, 1, 3u << 14};
inline constexpr Field kBackPolygonMode{5, 1, 3u << 16};
// Each face has its own offset, whatever its mode draws.
inline constexpr Field kFrontOffsetEnable{5, 1, 1u << 20};
inline constexpr Field kBackOffsetEnable{5, 1, 1u << 21};
inline constexpr Field kFrontOffsetUnits{5, 11, ~0u};  // Floats; the units already in depth steps.
inline constexpr Field kFrontOffsetFactor{5, 12, ~0u};
inline constexpr Field kBackOffsetUnits{5, 13, ~0u};
inline constexpr Field kBackOffsetFactor{5, 14, ~0u};

// Floats: x, y and z scales and offsets, applied when the transform bit is set.
inline constexpr std::array<Field, 3> kViewportScale{{{5, 3, ~0u}, {5, 5, ~0u}, {5, 7, ~0u}}};
inline constexpr std::array<Field, 3> kViewportOffset{{{5, 4, ~0u}, {5, 6, ~0u}, {5, 8, ~0u}}};

// The user's clip planes: an enable bit each, and each plane's four floats in clip space, one word apiece.
inline constexpr uint32_t kClipPlanes = 6;
inline constexpr Field ClipPlaneEnable(uint32_t plane) { return {7, 0, 1u << plane}; }
inline constexpr Field ClipPlaneCoefficient(uint32_t plane, uint32_t i) { return {7, 1 + 4 * plane + i, ~0u}; }

// Halves of the point's width and height, and half the line's width, in sixteenths of a pixel.
inline constexpr Field kPointHalfWidth{5, 0, 0xFFFF};
inline constexpr Field kPointHalfHeight{5, 0, 0xFFFF0000};
inline constexpr Field kLineHalfWidth{5, 2, 0xFFFF};
// The line stipple: on, its pattern (bit 0 first), and how many pixels each bit lasts, less one.
inline constexpr Field kLineStippleEnable{5, 1, 1u << 18};
inline constexpr Field kLineStipplePattern{5, 2, 0xFFFF0000};
inline constexpr Field kLineStippleRepeatLessOne{5, 1, 0xFF000000};
}  // namespace field

// The data formats of surfaces, textures and vertex fetches that the engine reads.
namespace format {
inline constexpr uint32_t k8 = 2;
inline constexpr uint32_t k1555 = 3;
inline constexpr uint32_t k565 = 4;
inline constexpr uint32_t k8888 = 6;
inline constexpr uint32_t k88 = 10;
inline constexpr uint32_t k4444 = 15;
inline constexpr uint32_t kDepth24Stencil8 = 22;
inline constexpr uint32_t kDepth24Float = 23;
inline constexpr uint32_t kDepth16 = 24;
inline constexpr uint32_t k32Float = 36;
inline constexpr uint32_t k3232Float = 37;
inline constexpr uint32_t k32323232Float = 38;
}  // namespace format

}  // namespace sim::g4
