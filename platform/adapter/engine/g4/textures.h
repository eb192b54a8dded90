// The fourth generation's textures as its texture fetch constants describe them: the level's address, size, pitch and
// data format, the swizzle of its components, its filters and wraps, and whether it lies in the chip's tiles, which
// interleave 8 x 8 pixel tiles over four memory pipes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/surface.h"
#include "platform/adapter/engine/texture/sampling.h"
#include "platform/adapter/engine/unknown_field.h"

namespace sim::g4 {

using FetchConstant = std::array<uint32_t, 6>;

// Where pixel (x, y) of a tiled surface lies from its address.
uint32_t TiledPlace(const Surface& surface, uint32_t x, uint32_t y);

// What a sampler reads: the texture, or the share of each sample that comes from the border, as a texture whose
// texels are all 0 and whose border is 1 gives it.
enum class Reading { kTexels, kBorderShare };

// The sampler of a texture constant; none, with `unknown` set, for a format or mode that the engine does not read.
std::optional<texture::Sampler> SamplerOf(const Chip& chip, const FetchConstant& constant, UnknownField& unknown,
                                          Reading reading = Reading::kTexels);

}  // namespace sim::g4
