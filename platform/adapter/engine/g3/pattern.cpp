/*
 * Decodes the pattern registers into plain fields, from which each fragment's coordinates are then
 * made without further register reads. Read picks the unit and sums the components of the units
 * below it; At goes by the kind of primitive, scaling a point's or line's place and wrapping a
 * polygon's surface position. The third value it gives selects the layer.
 */
#include "platform/adapter/engine/g3/pattern.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/adapter/engine/g3/registers.h"

namespace sim::g3 {
namespace {

// A pattern of layers holds the point's in its first, the line's in its second and the polygon's in its third of four.
constexpr float kLayers = 4;
constexpr uint32_t kStippleSide = 32;

float FloatAt(const Chip& chip, uint32_t index) { return std::bit_cast<float>(chip.Stored(index)); }
float Wrapped(float value) { return value - std::floor(value); }
// The middle of a layer's quarter: 0.125, 0.375 and 0.625 for layers 0 to 2.
float LayerOf(uint32_t layer) { return (static_cast<float>(layer) + 0.5f) / kLayers; }

}  // namespace

std::optional<PatternCoordinates> PatternCoordinates::Read(const Chip& chip) {
  const uint32_t units = Field(chip.Stored(reg::kPatternUnits), 31, 16);
  if (units == 0) return std::nullopt;
  PatternCoordinates pattern;
  // Two bits a unit: units of 0x0020 have their lowest set bit at 5, which gives unit 2 and code
  // 2, hence three components.
  pattern.unit = static_cast<uint32_t>(std::countr_zero(units)) / 2;
  const uint32_t code = units >> 2 * pattern.unit & 3;
  pattern.unknownState.Note(code == 3, "pattern units: code 3");
  pattern.unknownState.Note((units >> 2 * (pattern.unit + 1)) != 0, "pattern units: more than one unit");
  pattern.components = code == 2 ? 3 : 2;
  const uint32_t made = chip.Stored(reg::kOutputCoordinates);
  for (uint32_t u = 0; u < pattern.unit; ++u) pattern.streamStart += std::min(Field(made, 3 * u + 2, 3 * u), 4u);
  pattern.pointScaleS = FloatAt(chip, reg::kPointPatternScaleS);
  pattern.pointScaleT = FloatAt(chip, reg::kPointPatternScaleT);
  pattern.lineScale = FloatAt(chip, reg::kLinePatternScale);
  const uint32_t line = chip.Stored(reg::kLinePattern);
  // The float's two lowest bits carry the restart mode, so they are cleared from the rate.
  pattern.lineRate = std::bit_cast<float>(line & ~3u);
  pattern.lineRestart = Field(line, 1, 0);
  pattern.dropsUncovered = Flag(chip.Stored(reg::kRasterEnables), 4);
  return pattern;
}

std::array<float, 3> PatternCoordinates::At(const raster::TexturedFragment& fragment) const {
  using Kind = raster::PrimitivePlace::Kind;
  const raster::PrimitivePlace& place = fragment.place;
  switch (place.kind) {
    case Kind::kPoint: return {pointScaleS * place.across, pointScaleT * place.along, LayerOf(0)};
    case Kind::kLine: return {lineScale * place.across, Wrapped(place.along * kSubPixels * lineRate), LayerOf(1)};
    case Kind::kPolygon: break;
  }
  // The polygon's pattern repeats every 32 pixels of the surface.
  const auto side = static_cast<float>(kStippleSide);
  // Taken at the pixel's centre: x = 33 gives 33.5 / 32, wrapped to 0.046875.
  return {Wrapped((static_cast<float>(fragment.x) + 0.5f) / side),
          Wrapped((static_cast<float>(fragment.y) + 0.5f) / side), LayerOf(2)};
}

}  // namespace sim::g3
