// Reads the first generation's rasteriser and per-fragment registers into the state of the shared rasteriser.
#pragma once

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/raster/clip.h"
#include "platform/adapter/engine/raster/raster_state.h"

namespace sim::g1 {

struct RasterRegisters {
  raster::RasterState state;
  bool unknownState = false;  // A field that the card gives no meaning was not at its reset value.
  bool windowVertices = false;
  raster::Viewport viewport;
};

RasterRegisters ReadRasterRegisters(const Chip& chip);

}  // namespace sim::g1
