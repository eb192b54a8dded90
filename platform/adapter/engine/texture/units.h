// The three texture units as their registers set them up when a draw starts: what each samples, from which set of
// coordinates, and how its combiner and the bump unit use it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/texture/bump.h"
#include "platform/adapter/engine/texture/registers.h"
#include "platform/adapter/engine/texture/sampling.h"
#include "platform/adapter/engine/texture/stages.h"

namespace sim::texture {

struct Unit {
  bool samples = false;    // Its texture is fetched.
  bool combines = false;   // Its combiner runs.
  bool cubeMap = false;    // Its coordinates are a direction: s, t and r.
  bool volume = false;     // Its r and q come from the coordinate set of unit 2.
  bool bumpMap = false;    // Its texels are signed offsets.
  bool dividesByQ = true;  // A plane lookup's s and t are divided by q.
  uint32_t coordinateSet = 0;
  std::optional<Sampler> sampler;
  uint32_t colourWord = 0;
  uint32_t alphaWord = 0;
  Rgba factor{};
};

struct Bump {
  uint32_t source = 0;  // The unit whose texture holds the offsets.
  uint32_t target = 0;  // The unit whose coordinates move.
  BumpMatrix matrix;
};

struct TextureUnits {
  std::array<Unit, kUnits> units;
  std::optional<Bump> bump;
  std::optional<StageProgram> stages;  // The second generation's combiner, which takes the units' combiners' place.
  uint32_t coordinateSetsRead = 0;     // A bit for each.
  UnknownField unknownState;

  // Reads the registers and the texels that they point at; the chip's lock is held.
  static TextureUnits Read(const Chip& chip);
  bool Active() const;
};

}  // namespace sim::texture
