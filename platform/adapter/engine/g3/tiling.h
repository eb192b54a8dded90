// Where the third generation's chip keeps a pixel of a tiled surface: micro tiles of 32 bytes, square micro tiles of
// 16-bit pixels, and macro tiles of 2048 bytes whose bank and channel bits are swizzled by x and y.
#pragma once

#include <cstdint>

#include "platform/adapter/engine/surface.h"

namespace sim::g3 {

// From the surface's address, which a tiled surface has aligned to its tile; `flags` are Surface's tiling bits.
uint32_t TiledOffset(uint32_t bytesPerPixel, uint32_t pitchPixels, uint32_t flags, uint32_t x, uint32_t y);

// The surface's own pitch is in bytes.
uint32_t PlaceOf(const Surface& surface, uint32_t x, uint32_t y);

// PlaceOf for surfaces of one tiling and pixel size, its steps chosen once for them: a sampler takes four places for
// each bilinear sample. PlaceOf itself for a size that has no such form.
Surface::PixelPlace PlaceFunctionOf(uint32_t flags, uint32_t bytesPerPixel);

}  // namespace sim::g3
