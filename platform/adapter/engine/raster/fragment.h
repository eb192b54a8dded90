// A fragment as the rasteriser makes it, and the per-fragment operations that take it into the colour, depth and
// stencil buffers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/raster/raster_state.h"
#include "platform/adapter/engine/raster/texturing.h"

namespace sim::raster {

struct Fragment {
  int32_t x = 0;
  int32_t y = 0;
  float z = 0;  // From 0 to 1, before any clamp.
  Rgba colour{0, 0, 0, 1};
  Rgba secondary{0, 0, 0, 0};
  float fog = 1;       // What the state's fog function takes.
  float coverage = 1;  // Of smooth points, lines and polygons, which it multiplies into alpha.
  bool frontFacing = true;
  std::array<UnitCoordinates, kTextureUnits> units;
  std::optional<std::array<Neighbour, 2>> beside;
  PrimitivePlace place;
};

class FragmentStage {
 public:
  FragmentStage(Chip& chip, const RasterState& state, const FragmentShading& shading);

  const RasterState& state() const { return state_; }
  bool Textured() const { return shading_.Active(); }
  bool UsesUnit(uint32_t unit) const { return shading_.Active() && shading_.UsesUnit(unit); }
  bool WantsNeighbours() const { return shading_.Active() && shading_.WantsNeighbours(); }

  // Scissor, the polygon stipple (for polygons only), texturing, colour sum, fog, then the tests and the writes.
  void Process(Fragment& fragment, bool polygon);
  // The same for a fragment that the rasteriser made in the form that the shading reads, which it need not copy:
  // `fog` is the value before the clamp that the shading sees, and the fragment's own fog field is set from it.
  void Process(TexturedFragment& fragment, float z, float fog, float coverage, bool polygon);
  uint64_t Passed() const { return passed_; }

 private:
  // The memory of a surface that the draw may reach, from its address, reached once for the draw.
  std::span<uint8_t> Reachable(const Surface& surface) const;
  uint8_t* Locate(const Surface& surface, uint32_t offset) const;
  uint8_t* DepthAt(int32_t x, int32_t y) const;
  // The scissor, the clip rectangles and the polygon stipple.
  bool Visible(int32_t x, int32_t y, bool polygon) const;
  // The shading's colour, or false when it kills the fragment; it may set the depth.
  bool Shade(const TexturedFragment& fragment, Rgba& colour, float& z) const;
  // Colour sum, fog, then the tests and the writes.
  void Finish(int32_t x, int32_t y, float z, Rgba colour, const Rgba& secondary, float fog, float coverage);
  bool StencilAndDepth(int32_t x, int32_t y, float z);
  void WriteColour(int32_t x, int32_t y, const Rgba& colour);
  void WriteColourTo(const ColourTarget& target, int32_t x, int32_t y, Rgba colour);

  Chip& chip_;
  const RasterState& state_;
  const FragmentShading& shading_;
  uint64_t passed_ = 0;
  mutable bool faulted_ = false;
  struct Reached {
    uint32_t address = 0;
    std::span<uint8_t> bytes;
  };
  mutable std::array<Reached, 4> reached_{};
  mutable uint32_t reachedCount_ = 0;
};

}  // namespace sim::raster
