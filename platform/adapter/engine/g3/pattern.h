// The coordinates that the third generation's rasteriser makes for one texture unit across each point, line and
// polygon, so that a pattern texture on that unit gives smooth edges and stipples: a point's disc, a line's profile
// across it with its stipple bands along it, and the polygon stipple by the surface's pixels.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/raster/texturing.h"
#include "platform/adapter/engine/unknown_field.h"

namespace sim::g3 {

struct PatternCoordinates {
  uint32_t unit = 0;
  uint32_t components = 2;  // s and t, or with the layer of a pattern of layers
  // Where they lie among the coordinates that the rasteriser interpolates: after those of the units below.
  uint32_t streamStart = 0;
  float pointScaleS = 1;
  float pointScaleT = 1;
  float lineScale = 1;
  float lineRate = 0;        // Of the pattern along a line, per sub-pixel.
  uint32_t lineRestart = 0;  // 1: at each segment; 2: at each draw; else it goes on.
  bool dropsUncovered = false;
  UnknownField unknownState;  // More than one unit, or a code without a meaning.

  // None while no unit's field is set.
  static std::optional<PatternCoordinates> Read(const Chip& chip);
  // s, t and the layer's r at the fragment.
  std::array<float, 3> At(const raster::TexturedFragment& fragment) const;
};

}  // namespace sim::g3
