// Copies between two 32-bit surfaces in the engine's tiled layout, by the 2D engine, in pieces that follow the tiles.
#pragma once

#include <cstdint>

#include "opengl/base/surface_description.h"

namespace zrv::gl {

struct Drawable;

// The offset of pixel (x, y) from the surface's start: tiles of 32 x 16 pixels, 2048 bytes each, whose pixels are
// interleaved within the tile.
uint32_t G2TiledPixelOffset(int32_t pitchPixels, int32_t x, int32_t y);

// The drawable's CopyTiledSurface slot. False, with nothing written, when the surfaces are not such a pair or the
// rectangles lie in tiles at phases that the pieces cannot follow; false as well when a command buffer cannot be had.
// The caller then copies another way.
bool G2CopyTiledSurface(Drawable& drawable, const SurfaceCopyRequest& request);

}  // namespace zrv::gl
