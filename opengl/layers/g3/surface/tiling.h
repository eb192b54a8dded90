// Where the software paths find a pixel of a third-generation drawable buffer, whatever its tiling.
#pragma once

#include <cstddef>

#include "opengl/layers/g3/surface/tiled_address.h"

namespace zrv::gl {

struct DrawableBuffer;
struct GlContext;

// The GetPixelAddress and GetReadPixelAddress slots: x and y are device coordinates.
std::byte* G3GetPixelAddress(GlContext& ctx, const DrawableBuffer& buffer, int x, int y);

}  // namespace zrv::gl
