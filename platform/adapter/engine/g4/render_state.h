// Reads the fourth generation's render registers into the state of the shared rasteriser: the colour and depth
// surfaces, the per-fragment tests and writes, the viewport, the scissor, culling and the sizes of points and lines.
#pragma once

#include <vector>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/raster/clip.h"
#include "platform/adapter/engine/raster/raster_state.h"
#include "platform/adapter/engine/unknown_field.h"

namespace sim::g4 {

struct RenderState {
  raster::RasterState state;
  UnknownField unknownState;  // A field holds a value that the engine gives no meaning to.
  raster::Viewport viewport;
  bool clipSpace = false;  // Positions are clipped and mapped by the viewport; else they are the window's already.
  std::vector<raster::Vec4> userPlanes;  // The enabled ones, in clip space; read only where positions are.
  float pointHalfWidth = 0.5f;
  float pointHalfHeight = 0.5f;
  bool fillPolygons = true;  // Else polygons are drawn as their outlines or corners, which the engine does not do.
};

RenderState ReadRenderState(const Chip& chip);

}  // namespace sim::g4
