// S3TC blocks: their sizes, and decoding them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "opengl/state/texel_format.h"

namespace zrv::gl {

inline constexpr int kBlockEdge = 4;
inline constexpr int kBlockTexels = kBlockEdge * kBlockEdge;
inline constexpr size_t kColorBlockBytes = 8;
inline constexpr size_t kAlphaBlockBytes = 8;  // in front of the colour block, except in DXT1

constexpr size_t BlockBytes(TexelFormatCode code) {
  return code == TEXEL_DXT1 ? kColorBlockBytes : kAlphaBlockBytes + kColorBlockBytes;
}
constexpr size_t BlocksAcross(int texels) { return (static_cast<size_t>(texels) + kBlockEdge - 1) / kBlockEdge; }
constexpr size_t BlockImageBytes(TexelFormatCode code, int width, int height) {
  return BlocksAcross(width) * BlocksAcross(height) * BlockBytes(code);
}

using Rgba8 = std::array<uint8_t, 4>;

// The end points are 5:6:5. Texel (x, y) has its index at bit 2 (4y + x).
struct ColorBlock {
  uint16_t color0 = 0;
  uint16_t color1 = 0;
  uint32_t indices = 0;
};
static_assert(sizeof(ColorBlock) == kColorBlockBytes);

inline constexpr uint32_t kTransparentIndex = 3;  // of a DXT1 block whose color0 is not above its color1

// What a 3-bit code of a DXT5 alpha block stands for.
uint8_t TexInterpolatedAlpha(uint32_t alpha0, uint32_t alpha1, uint32_t code);
inline constexpr uint32_t kAlphaCodeBits = 3;
inline constexpr uint32_t kFirstAlphaCodeBit = 16;  // after the two end points
inline constexpr uint32_t kExplicitAlphaBits = 4;

Rgba8 TexDecodeBlockTexel(TexelFormatCode code, int s, int t, int width, const std::byte* image);

void TexFetchDxt1Texel(int s, int t, int width, const std::byte* image, Color& texel);
void TexFetchDxt3Texel(int s, int t, int width, const std::byte* image, Color& texel);
void TexFetchDxt5Texel(int s, int t, int width, const std::byte* image, Color& texel);

// Decodes one slice into width x height texels, and does nothing for a format that is not made of blocks.
// The slices of a 3D level are BlockImageBytes apart.
void TexDecompressImage(TexelFormatCode code, int width, int height, const std::byte* image, Color* texels);

}  // namespace zrv::gl
