// The texel formats of the first two generations' texture units, and how one texel of each reads as a colour.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace sim::texture {

using Rgba = std::array<float, 4>;  // Red, green, blue, alpha.

// The hardware format codes of a unit's format word.
enum class TexelCode : uint32_t {
  kIntensity8 = 0,  // One byte that is all four channels.
  kLuminanceAlpha8 = 1,
  kArgb1555 = 3,
  kRgb565 = 4,
  kArgb4444 = 5,
  kArgb8888 = 6,
  kRgba8888 = 7,  // Alpha in the first byte, red in the last.
  kDxt1 = 12,
  kDxt3 = 14,
  kDxt5 = 15,
  kSignedPair = 20,  // Two signed bytes in red and green, as bump maps hold them.
  kAbgr8888 = 22,    // Red in the first byte, alpha in the last.
};

// None for a code that the units do not know.
std::optional<TexelCode> TexelCodeOf(uint32_t code);

bool IsCompressed(TexelCode code);
// Of one texel, or of one 4 x 4 block of a compressed format.
uint32_t BytesPerElement(TexelCode code);
inline constexpr uint32_t kBlockEdge = 4;

// `element` holds one texel, or the block that holds (x, y) at its position within the block.
Rgba DecodeTexel(TexelCode code, std::span<const uint8_t> element, uint32_t x = 0, uint32_t y = 0);

// What reads one texel of an uncompressed format from its bytes: DecodeTexel with the format chosen once.
using TexelReader = Rgba (*)(const uint8_t* element);
// None for a compressed format.
TexelReader ReaderOf(TexelCode code);

// What weighs up to four texels of an uncompressed format into one colour, the format chosen once: each texel whose
// weight is not 0, in order, adds its channels times its weight to the sum.
using TexelBlender = Rgba (*)(const std::array<const uint8_t*, 4>& elements, const std::array<float, 4>& weights);
// None for a compressed format.
TexelBlender BlenderOf(TexelCode code);

// A colour word with alpha in bits 31-24 and blue in bits 7-0, as the border and factor words hold it.
Rgba UnpackArgb(uint32_t word);

}  // namespace sim::texture
