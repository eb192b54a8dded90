// Reads the third generation's rasteriser and per-fragment registers into the state of the shared rasteriser.
#pragma once

#include <array>
#include <cstdint>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/raster/clip.h"
#include "platform/adapter/engine/raster/raster_state.h"
#include "platform/adapter/engine/unknown_field.h"

namespace sim::g3 {

inline constexpr uint32_t kCornersOfFace = 0, kEdgesOfFace = 1, kFilledFace = 2;

struct RasterRegisters {
  raster::RasterState state;
  UnknownField unknownState;  // A field that the card gives no meaning was not at its reset value.
  raster::Viewport viewport;
  bool clipSpace = false;  // The viewport scales positions, so they are clipped first; else they are the window's.
  bool fog = false;        // The secondary colour's fourth component is each vertex's fog factor,
  float fogFactor = 1.0f;  // or, where the vertices have no secondary colour, this one for every fragment.
  bool sprites = false;    // A point's coordinates run across it.
  // How front and back faces are drawn: by their corners (0), their edges (1) or filled (2).
  std::array<uint32_t, 2> faceModes{kFilledFace, kFilledFace};
  float pointHalfWidth = 0;  // In pixels.
  float pointHalfHeight = 0;
};

RasterRegisters ReadRasterRegisters(const Chip& chip);
// Whether the viewport maps the positions, which are then clipped first.
bool ViewportMapsPositions(const Chip& chip);
// The depth buffer that the depth registers name: 16-bit, or 24 bits with stencil below.
Surface DepthSurfaceOf(const Chip& chip);

}  // namespace sim::g3
