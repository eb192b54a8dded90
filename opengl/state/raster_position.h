// The current raster position: the vertex that glRasterPos made, and whether it lies inside the view volume.
#pragma once

#include "opengl/state/vertex.h"

namespace zrv::gl {

// Saved and restored together with the current attributes.
struct RasterPosition {
  SwVertex RasterVertex{};
  bool RasterPositionValid = true;
};

}  // namespace zrv::gl
