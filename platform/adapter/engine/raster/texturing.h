// The seam between the rasteriser and the texture units: the fragment stage hands each fragment's interpolated
// coordinates and colours to the texturing, which fetches, filters and combines, and answers the fragment's colour
// before colour sum and fog. It reads its own state from the chip's registers when a draw starts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/texture/combiner.h"
#include "platform/adapter/engine/texture/units.h"

namespace sim::raster {

using Rgba = std::array<float, 4>;  // Red, green, blue, alpha; unit scale, not clamped.

// The coordinate sets that the rasteriser interpolates: as many as the widest generation's units. A generation
// with fewer leaves the rest unused.
inline constexpr uint32_t kTextureUnits = 8;

// One unit's coordinates at a fragment's centre, perspective-corrected, and how s/q, t/q and r/q change from one
// pixel to the next along x and along y (the window's y grows downwards, as the surface's rows do).
// A vertex carries three coordinates of a set: the third is r where Texturing::ThirdCoordinateIsR says so (q is then
// 1), and q otherwise (r is then 0).
struct UnitCoordinates {
  std::array<float, 4> strq{0, 0, 0, 1};
  std::array<float, 3> perX{};
  std::array<float, 3> perY{};
};

// The values interpolated at a neighbouring pixel, for shading that works out for itself how its coordinates change.
struct Neighbour {
  Rgba primary{0, 0, 0, 1};
  Rgba secondary{0, 0, 0, 0};
  std::array<std::array<float, 4>, kTextureUnits> strq{};
};

// Where a fragment lies in the point or line that made it, for a chip that makes coordinates across the primitive.
struct PrimitivePlace {
  enum class Kind : uint8_t { kPolygon, kLine, kPoint };
  Kind kind = Kind::kPolygon;
  float across = 0;  // A point's left edge 0 to its right edge 1; a line's one side 0 to its other 1.
  float along = 0;   // A point's top 0 to its bottom 1; along a line, pixels from where its stipple began.
};

struct TexturedFragment {
  int32_t x = 0;  // In the colour surface.
  int32_t y = 0;
  std::array<UnitCoordinates, kTextureUnits> units;
  Rgba primary{0, 0, 0, 1};
  Rgba secondary{0, 0, 0, 0};
  float fog = 1.0f;  // The fog factor, which a combiner may read: 1 is no fog.
  bool frontFacing = true;
  // At (x + 1, y) and at (x, y + 1), where the shading asks for them and the primitive is a polygon.
  std::optional<std::array<Neighbour, 2>> beside;
  PrimitivePlace place;
};

// What the shading makes of a fragment: its colour before colour sum and fog, and perhaps its own depth.
struct ShadedFragment {
  Rgba colour{0, 0, 0, 1};
  bool killed = false;
  std::optional<float> depth;
};

// What colours a fragment: a generation's texture units and combiners, or the program that takes their place.
class FragmentShading {
 public:
  virtual ~FragmentShading() = default;
  // False when nothing shades: then a fragment keeps its primary colour and the stage need not be called.
  virtual bool Active() const = 0;
  // Whether the shading reads the coordinates of unit `unit`, so the set-up may skip those it does not.
  virtual bool UsesUnit(uint32_t unit) const = 0;
  // Whether the shading needs the values of each fragment's neighbours.
  virtual bool WantsNeighbours() const { return false; }
  // Whether the colour depends on nothing but the fragment's colours and fog: not on where it lies, its coordinates or
  // its facing, so that fragments alike in those are shaded alike.
  virtual bool ShadesAlike() const { return false; }
  virtual ShadedFragment Run(const TexturedFragment& fragment) const = 0;
  // Whether the shading colours several fragments at once faster than one at a time: then the fragment stage holds
  // back the fragments that the rasteriser walks and hands them over in spans (FragmentStage::Flush).
  virtual bool ShadesInSpans() const { return false; }
  // Each of `fragments` shaded into the same place of `shaded`, as Run would shade them one after another.
  virtual void RunSpan(std::span<const TexturedFragment> fragments, std::span<ShadedFragment> shaded) const {
    for (size_t i = 0; i < fragments.size(); ++i) shaded[i] = Run(fragments[i]);
  }
};

class Texturing final : public FragmentShading {
 public:
  // Takes the state of the texture units, combiners and bump units as the registers hold it when a draw starts. An
  // image's colour is the texel of unit 0 alone, which neither a combiner nor another unit changes.
  explicit Texturing(const Chip& chip, bool imageOnly = false);

  // False when no unit is enabled.
  bool Active() const override { return active_; }
  bool UsesUnit(uint32_t unit) const override { return (unitsRead_ >> unit & 1) != 0; }
  // No unit samples and no first pass reads coordinates.
  bool ShadesAlike() const override { return alike_; }
  ShadedFragment Run(const TexturedFragment& fragment) const override { return {.colour = Shade(fragment)}; }
  // Whether the third coordinate of the set of unit `unit` is r, as a cube map's direction and a volume need, rather
  // than q. A volume on unit 0 takes its r and q from the set of unit 2, whose s is r and whose third is q.
  bool ThirdCoordinateIsR(uint32_t unit) const { return (thirdIsR_ >> unit & 1) != 0; }
  // A state that no part of the card gives a meaning to, so that the draw is counted as drawn with reset values.
  const UnknownField& UnknownState() const { return unknownState_; }

  Rgba Shade(const TexturedFragment& fragment) const;
  // The second generation's combiner where Shade runs it in one pass on the units' texels, else none.
  const texture::StageProgram* OnePassStages() const;
  // The registers that Shade hands that combiner: each sampling unit's texel, the others zero.
  texture::StageRegisters StageRegistersOf(const TexturedFragment& fragment) const;

 private:
  texture::Rgba Sample(const texture::Unit& unit, uint32_t index, const TexturedFragment& fragment,
                       const std::array<texture::Rgba, texture::kUnits>& sampled) const;
  // The same at the coordinates `set` in place of the unit's own.
  texture::Rgba SampleAt(const texture::Unit& unit, uint32_t index, const TexturedFragment& fragment,
                         const UnitCoordinates& set, const std::array<texture::Rgba, texture::kUnits>& sampled) const;
  Rgba ShadeInTwoPasses(const TexturedFragment& fragment) const;

  texture::TextureUnits units_;
  std::array<texture::CombinerWords, texture::kUnits> combiners_{};  // Of the units whose combiners run.
  bool active_ = false;
  uint32_t unitsRead_ = 0;
  uint32_t thirdIsR_ = 0;
  UnknownField unknownState_;
  bool imageOnly_ = false;
  bool alike_ = false;
};

}  // namespace sim::raster
