// The fourth generation's textures as its texture fetch constants describe them: the level's address, size, pitch and
// data format, the swizzle of its components, its filters and wraps, and whether it lies in the chip's tiles, which
// interleave 8 x 8 pixel tiles over four memory pipes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/g4/tiled_sampler.h"
#include "platform/adapter/engine/surface.h"
#include "platform/adapter/engine/texture/sampling.h"
#include "platform/adapter/engine/unknown_field.h"

namespace sim::g4 {

using FetchConstant = std::array<uint32_t, 6>;

// Where pixel (x, y) of a tiled surface lies from its address.
uint32_t TiledPlace(const Surface& surface, uint32_t x, uint32_t y);

// The same for a pitch in pixels and pixels of `bytes`: within the interleave of tiles, then across the pipes.
inline uint32_t TiledPlaceOf(uint32_t x, uint32_t y, uint32_t pitch, uint32_t bytes) {
  constexpr uint32_t kPipes = 4;
  constexpr uint32_t kPixelsPerTile = 64;
  const uint32_t tileBytes = bytes * kPixelsPerTile;
  const uint32_t d = ((y >> 1 & 3) << 3 | (x & 7)) * tileBytes / kPixelsPerTile;
  const uint32_t c = ((pitch >> 5) * (y >> 5) + (x >> 5)) * tileBytes * 8 / kPipes +
                     ((((x / 8) & 3) / kPipes) << 1 | (y >> 3 & 1)) * tileBytes + ((y & 1) | (d >> 4) << 1) * 16 +
                     (d & 15);
  const uint32_t f = (x >> 3) + ((y >> 3 & 1) != 0 ? kPipes >> 1 : 0);
  return (kPipes * ((c >> 6) % (32 / kPipes)) + (y >> 4 & 1) * 32 + f % kPipes) * 64 + (c * kPipes * 2 & ~0xFFFu) +
         c % 64;
}

// What a sampler reads: the texture, or the share of each sample that comes from the border, as a texture whose
// texels are all 0 and whose border is 1 gives it.
enum class Reading { kTexels, kBorderShare };

// The sampler of a texture constant; none, with `unknown` set, for a format or mode that the engine does not read.
// With `tiled`, also the card's own sampler of the same texture where it takes it and every level lies together on
// the host (tiled_sampler.h), which samples as the other does.
std::optional<texture::Sampler> SamplerOf(const Chip& chip, const FetchConstant& constant, UnknownField& unknown,
                                          Reading reading = Reading::kTexels,
                                          std::optional<TiledSampler>* tiled = nullptr);

}  // namespace sim::g4
