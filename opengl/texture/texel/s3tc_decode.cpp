/*
 * Decodes S3TC images one texel at a time. Each fetch finds the block that holds the texel, reads
 * its colour from the last eight bytes and, for DXT3 and DXT5, its alpha from the first eight.
 * Whole images go through the same path, so a single fetch and a full decompression agree. Nothing
 * is kept between calls.
 */
#include "common/numeric.h"
#include "opengl/texture/texel/s3tc.h"
#include "opengl/texture/texel/texel_layouts.h"

namespace zrv::gl {
namespace {

// Repeats the top bits of a field in the low ones, so that the full field reaches 255. A 5-bit 16
// gives 128 | 4 = 132, and 31 gives 248 | 7 = 255.
Rgba8 ExpandEndPoint(uint16_t word) {
  const auto fields = texel::Rgb565::Fields(word);
  const auto widen = [](uint32_t field, int bits) {
    return static_cast<uint8_t>(field << (8 - bits) | field >> (2 * bits - 8));
  };
  return {widen(fields[kRed], 5), widen(fields[kGreen], 6), widen(fields[kBlue], 5), UINT8_MAX};
}

// The division truncates. Weights 2 and 1 on 255 and 0 give 170, and two opaque alphas stay at
// 255.
template <uint32_t kFirstWeight, uint32_t kSecondWeight>
Rgba8 Mix(const Rgba8& first, const Rgba8& second) {
  Rgba8 mix;
  for (size_t i = 0; i < mix.size(); ++i) {
    mix[i] =
        static_cast<uint8_t>((kFirstWeight * first[i] + kSecondWeight * second[i]) / (kFirstWeight + kSecondWeight));
  }
  return mix;
}

// The order of the end points matters only for DXT1; the other formats always have four colours.
Rgba8 DecodeColor(const ColorBlock& block, uint32_t position, bool alwaysFourColors) {
  const uint32_t index = block.indices >> 2 * position & 3;
  if (index < 2) return ExpandEndPoint(index == 0 ? block.color0 : block.color1);

  const Rgba8 first = ExpandEndPoint(block.color0);
  const Rgba8 second = ExpandEndPoint(block.color1);
  if (alwaysFourColors || block.color0 > block.color1) {
    return index == 2 ? Mix<2, 1>(first, second) : Mix<1, 2>(first, second);
  }
  return index == kTransparentIndex ? Rgba8{} : Mix<1, 1>(first, second);
}

template <TexelFormatCode kCode>
Rgba8 Decode(uint32_t s, uint32_t t, int width, const std::byte* image) {
  // In an image 10 texels wide, a row has 3 blocks, so texel (5, 6) lies in block 1 * 3 + 1 = 4,
  // at position 2 * 4 + 1 = 9.
  const std::byte* block = image + (t / kBlockEdge * BlocksAcross(width) + s / kBlockEdge) * BlockBytes(kCode);
  const uint32_t position = t % kBlockEdge * kBlockEdge + s % kBlockEdge;
  const auto colors = LoadUnaligned<ColorBlock>(block + BlockBytes(kCode) - kColorBlockBytes);
  Rgba8 texel = DecodeColor(colors, position, kCode != TEXEL_DXT1);

  // For DXT1 these are the bytes of the colour block itself, and the value goes unused.
  const auto alphas = LoadUnaligned<uint64_t>(block);
  if constexpr (kCode == TEXEL_DXT3) {
    const uint32_t alpha = alphas >> kExplicitAlphaBits * position & LowBits(kExplicitAlphaBits);
    // Repeating the four bits spreads 0 to 15 evenly over 0 to 255, so 10 becomes 170.
    texel[kAlpha] = static_cast<uint8_t>(alpha << kExplicitAlphaBits | alpha);
  } else if constexpr (kCode == TEXEL_DXT5) {
    const uint32_t code = alphas >> (kFirstAlphaCodeBit + kAlphaCodeBits * position) & LowBits(kAlphaCodeBits);
    texel[kAlpha] = TexInterpolatedAlpha(alphas & UINT8_MAX, alphas >> 8 & UINT8_MAX, code);
  }
  return texel;
}

Color ToColor(const Rgba8& bytes) {
  using texel::ToFloat;
  return {ToFloat(bytes[kRed]), ToFloat(bytes[kGreen]), ToFloat(bytes[kBlue]), ToFloat(bytes[kAlpha])};
}

}  // namespace

// End points of 210 and 0 have seven steps, so code 2 gives 6 * 210 / 7 = 180. With alpha0 not
// above alpha1 there are five, and codes 6 and 7 give 0 and 255.
uint8_t TexInterpolatedAlpha(uint32_t alpha0, uint32_t alpha1, uint32_t code) {
  if (code < 2) return static_cast<uint8_t>(code == 0 ? alpha0 : alpha1);
  const uint32_t steps = alpha0 > alpha1 ? 7 : 5;
  const uint32_t step = code - 1;
  // With only five steps, the last two codes are left for transparent and opaque.
  if (step >= steps) return step == steps ? 0 : UINT8_MAX;
  return static_cast<uint8_t>(((steps - step) * alpha0 + step * alpha1) / steps);
}

// Any code other than DXT1 and DXT3 is read as DXT5, so callers must rule out other formats first,
// as TexDecompressImage does.
Rgba8 TexDecodeBlockTexel(TexelFormatCode code, int s, int t, int width, const std::byte* image) {
  if (code == TEXEL_DXT1) return Decode<TEXEL_DXT1>(s, t, width, image);
  return code == TEXEL_DXT3 ? Decode<TEXEL_DXT3>(s, t, width, image) : Decode<TEXEL_DXT5>(s, t, width, image);
}

void TexFetchDxt1Texel(int s, int t, int width, const std::byte* image, Color& texel) {
  texel = ToColor(Decode<TEXEL_DXT1>(s, t, width, image));
}

void TexFetchDxt3Texel(int s, int t, int width, const std::byte* image, Color& texel) {
  texel = ToColor(Decode<TEXEL_DXT3>(s, t, width, image));
}

void TexFetchDxt5Texel(int s, int t, int width, const std::byte* image, Color& texel) {
  texel = ToColor(Decode<TEXEL_DXT5>(s, t, width, image));
}

// Writes width * height texels row by row. Where the size is no multiple of four, the texels of
// the last blocks beyond the edge are skipped.
void TexDecompressImage(TexelFormatCode code, int width, int height, const std::byte* image, Color* texels) {
  if (!IsS3tc(code)) return;
  for (int t = 0; t < height; ++t) {
    for (int s = 0; s < width; ++s) *texels++ = ToColor(TexDecodeBlockTexel(code, s, t, width, image));
  }
}

}  // namespace zrv::gl
