/*
 * Colours a fragment from register state captured once, when the constructor runs; the shading
 * methods are const and only read that capture. Shade is the entry and takes one of four paths:
 * two passes of a stage program, the bare texel of unit 0, one pass of a stage program, or the
 * chain of per-unit combiners. Each path gets its texels through SampleAt, which turns
 * interpolated coordinates into a sample point and adds a bump offset where one is set.
 * OnePassStages and StageRegistersOf expose the one-pass stage path in pieces, so a caller can run
 * the program itself.
 */
#include "platform/adapter/engine/raster/texturing.h"

#include <algorithm>
#include <cmath>

#include "platform/adapter/engine/texture/combiner.h"

namespace sim::raster {
namespace {

constexpr uint32_t kDepthSet = 2;  // Where a volume's r and q come from.
// The least magnitude of a divisor: a q of 0 turns s = 2 into the large but finite 2e20 instead of
// infinity. copysign keeps the side of zero that q was on.
constexpr float kSmallestQ = 1e-20f;

float Projected(float value, float q) { return value / (std::abs(q) < kSmallestQ ? std::copysign(kSmallestQ, q) : q); }

}  // namespace

Texturing::Texturing(const Chip& chip, bool imageOnly)
    : units_(texture::TextureUnits::Read(chip)), imageOnly_(imageOnly) {
  // This stripping must come before everything below, since active_, unitsRead_ and thirdIsR_ are
  // derived from what is left in units_.
  if (imageOnly_) {
    units_.stages.reset();
    units_.bump.reset();
    for (uint32_t n = 1; n < texture::kUnits; ++n) units_.units[n] = {};
    units_.units[0].combines = false;
    units_.coordinateSetsRead &= 1;
    unknownState_.Note(!units_.units[0].samples, "image routing without unit 0");
  }
  active_ = units_.Active();
  unitsRead_ = units_.coordinateSetsRead;
  unknownState_.Note(units_.unknownState);
  for (uint32_t n = 0; n < texture::kUnits; ++n) {
    // The bit is that of the coordinate set, not of the unit: a cube map on unit 3 that reads set
    // 1 marks bit 1.
    const texture::Unit& unit = units_.units[n];
    // A volume's own set carries s, t and r; the set of unit 2 carries r again, and q.
    if (unit.samples && (unit.cubeMap || unit.volume)) thirdIsR_ |= 1u << unit.coordinateSet;
    // Whether the words hold a code without a meaning does not depend on the fragment.
    texture::CombineInputs inputs;
    // Combined once with default inputs just to learn whether the words are understood; the colour
    // is dropped.
    if (unit.combines) unknownState_.Note(texture::Combine(unit.colourWord, unit.alphaWord, {}, inputs).unknownState);
    combiners_[n] = texture::ReadCombinerWords(unit.colourWord, unit.alphaWord);
  }
  const bool twoPasses = !imageOnly_ && units_.stages && units_.stages->twoPasses;
  // Two passes rule this out even when no unit samples, because the first pass can take
  // coordinates as register values.
  alike_ = !twoPasses && std::ranges::none_of(units_.units, [](const texture::Unit& unit) { return unit.samples; });
}

texture::Rgba Texturing::Sample(const texture::Unit& unit, uint32_t index, const TexturedFragment& fragment,
                                const std::array<texture::Rgba, texture::kUnits>& sampled) const {
  return SampleAt(unit, index, fragment, fragment.units[unit.coordinateSet], sampled);
}

// `sampled` matters only to a bumped unit. For a volume, `set` supplies s and t alone; r and q
// still come from the fragment's set 2.
texture::Rgba Texturing::SampleAt(const texture::Unit& unit, uint32_t index, const TexturedFragment& fragment,
                                  const UnitCoordinates& set,
                                  const std::array<texture::Rgba, texture::kUnits>& sampled) const {
  texture::SamplePoint point;
  point.perX = set.perX;
  point.perY = set.perY;
  if (unit.cubeMap) {
    point.at = {set.strq[0], set.strq[1], set.strq[2]};
  } else if (unit.volume) {
    const UnitCoordinates& depth = fragment.units[kDepthSet];
    const float q = depth.strq[3];
    point.at = {Projected(set.strq[0], q), Projected(set.strq[1], q), Projected(depth.strq[0], q)};
    point.perX[2] = depth.perX[0];
    point.perY[2] = depth.perY[0];
  } else if (unit.dividesByQ) {
    point.at = {Projected(set.strq[0], set.strq[3]), Projected(set.strq[1], set.strq[3]), 0.0f};
  } else {
    point.at = {set.strq[0], set.strq[1], 0.0f};
  }
  // Added after the division by q, so the offset is not itself scaled by perspective.
  if (units_.bump && units_.bump->target == index) {
    const texture::Rgba& offsets = sampled[units_.bump->source];
    const auto [ds, dt] = units_.bump->matrix.Turn(offsets[0], offsets[1]);
    point.at[0] += ds;
    point.at[1] += dt;
  }
  return unit.sampler->Sample(point);
}

// The first pass runs on the texels and coordinates that the units route to it; then the units sample, some at
// coordinates that the first pass made, and the final pass runs on their texels and the registers handed on.
Rgba Texturing::ShadeInTwoPasses(const TexturedFragment& fragment) const {
  const texture::StageProgram& program = *units_.stages;
  const std::array<texture::Rgba, texture::kUnits> none{};
  texture::StageRegisters first{};
  for (uint32_t n = 0; n < texture::kStageRegisters; ++n) {
    if ((program.firstPassUnits >> n & 1) == 0) continue;
    const texture::FirstPassRouting& route = program.routing[n];
    const UnitCoordinates& set = fragment.units[route.coordinateSet];
    // Coordinates go into the register undivided, with q in the alpha place.
    if (route.passesCoordinates) {
      first[n] = set.strq;
    } else if (n < texture::kUnits && units_.units[n].samples) {
      first[n] = SampleAt(units_.units[n], n, fragment, set, none);
    }
  }
  first = program.RunFirstPass(fragment.primary, fragment.secondary, first);

  // Registers that the first pass does not hand on start the final pass at zero, unless a unit's
  // texel fills them below.
  texture::StageRegisters registers{};
  for (uint32_t n = 0; n < texture::kStageRegisters; ++n) {
    if ((program.firstPassRegisters >> n & 1) != 0) registers[n] = first[n];
  }
  for (uint32_t n = 0; n < texture::kUnits; ++n) {
    const texture::Unit& unit = units_.units[n];
    if (!unit.samples) continue;
    const std::optional<uint32_t> from =
        (program.firstPassUnits >> n & 1) != 0 ? program.routing[n].coordinatesFrom : std::nullopt;
    if (!from) {
      // A texel replaces whatever the first pass handed on in the same register.
      registers[n] = Sample(unit, n, fragment, none);
      continue;
    }
    UnitCoordinates moved = fragment.units[unit.coordinateSet];
    // Red and green become s and t, and alpha becomes q: a register of (0.5, 0.25, 0.9, 2) samples
    // at (0.25, 0.125) when the unit divides by q. Blue is not used.
    moved.strq = {first[*from][0], first[*from][1], 0.0f, first[*from][3]};
    registers[n] = SampleAt(unit, n, fragment, moved, none);
  }
  return program.Run(fragment.primary, fragment.secondary, registers);
}

Rgba Texturing::Shade(const TexturedFragment& fragment) const {
  if (!imageOnly_ && units_.stages && units_.stages->twoPasses) return ShadeInTwoPasses(fragment);
  texture::CombineInputs inputs{.primary = fragment.primary, .secondary = fragment.secondary, .fog = fragment.fog};
  for (uint32_t n = 0; n < texture::kUnits; ++n) {
    const texture::Unit& unit = units_.units[n];
    // The array is passed while it is being filled, so a bumped unit sees the texels of
    // lower-numbered units only.
    if (unit.samples) inputs.textures[n] = Sample(unit, n, fragment, inputs.textures);
  }
  if (imageOnly_) return inputs.textures[0];
  if (units_.stages) {
    std::array<texture::Rgba, texture::kStageRegisters> registers{};
    std::copy_n(inputs.textures.begin(), texture::kUnits, registers.begin());
    return units_.stages->Run(fragment.primary, fragment.secondary, registers);
  }
  // Each combining unit receives the result of the one before it; if none combines, the primary
  // colour comes back unchanged.
  Rgba previous = fragment.primary;
  for (uint32_t n = 0; n < texture::kUnits; ++n) {
    const texture::Unit& unit = units_.units[n];
    if (!unit.combines) continue;
    inputs.factor = unit.factor;
    previous = texture::Combine(combiners_[n], previous, inputs);
  }
  return previous;
}

// The pointer leads into units_, so it must not outlive this object.
const texture::StageProgram* Texturing::OnePassStages() const {
  if (imageOnly_ || !units_.stages || units_.stages->twoPasses) return nullptr;
  return &*units_.stages;
}

// Samples in the same unit order as Shade, so that bump offsets find their source texel. It does
// not check for a stage program; OnePassStages tells whether the result has a use.
texture::StageRegisters Texturing::StageRegistersOf(const TexturedFragment& fragment) const {
  std::array<texture::Rgba, texture::kUnits> textures{};
  for (uint32_t n = 0; n < texture::kUnits; ++n) {
    const texture::Unit& unit = units_.units[n];
    if (unit.samples) textures[n] = Sample(unit, n, fragment, textures);
  }
  texture::StageRegisters registers{};
  std::copy_n(textures.begin(), texture::kUnits, registers.begin());
  return registers;
}

}  // namespace sim::raster
