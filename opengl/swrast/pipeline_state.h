// What the software pipeline derives from the GL state, and its rasterisers read in place of that state.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/core/limits.h"

namespace zrv::gl {

// A drawn buffer is part of a surface that other windows share, so writes keep to the visible rectangles.
inline constexpr uint32_t RASTER_CLIP_TO_VISIBLE = 0x400000;

struct SwPipelineState {
  // A word for each texture image unit; the first also has the bits of the whole context.
  std::array<uint32_t, kTextureUnitSlots> RasterFlags{};
};

}  // namespace zrv::gl
