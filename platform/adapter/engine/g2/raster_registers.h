// Reads the second generation's rasteriser and per-fragment registers into the state of the shared rasteriser.
#pragma once

#include <array>
#include <optional>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/raster/clip.h"
#include "platform/adapter/engine/raster/raster_state.h"
#include "platform/adapter/engine/unknown_field.h"

namespace sim::g2 {

struct RasterRegisters {
  raster::RasterState state;
  UnknownField unknownState;  // A field that the card gives no meaning was not at its reset value.
  bool firstVertexProvokes = false;
  bool fogFromVertex = false;               // Each vertex brings its fog factor.
  std::optional<raster::Rgba> solidColour;  // Takes the place of every vertex's colour.
  raster::Viewport viewport;
};

// The polygon stipple's rows come through a port, and so are kept outside the register file.
RasterRegisters ReadRasterRegisters(const Chip& chip, const std::array<uint32_t, 32>& stippleRows);

}  // namespace sim::g2
