// The combiner of a texture unit: two words choose three arguments each for colour and alpha, their complements,
// an operation, a scale and the registers that the result also goes to.
#pragma once

#include <array>
#include <cstdint>

#include "platform/adapter/engine/texture/registers.h"
#include "platform/adapter/engine/texture/texels.h"
#include "platform/adapter/engine/unknown_field.h"

namespace sim::texture {

// What a combiner may read besides the result of the unit before it.
struct CombineInputs {
  Rgba primary{0, 0, 0, 1};
  Rgba secondary{0, 0, 0, 0};
  Rgba factor{0, 0, 0, 0};              // The unit's own constant colour.
  float fog = 1.0f;                     // The fragment's fog factor: 1 is no fog.
  std::array<Rgba, kUnits> textures{};  // The texture registers, which an output target overwrites.
};

struct CombineOutcome {
  Rgba colour;
  UnknownField unknownState;  // A code or field that has no meaning was read as its reset value.
};

// The result, clamped to [0, 1]. It also replaces the colour (by the colour word) or the alpha (by the alpha word) of
// the texture registers that the words' targets name.
CombineOutcome Combine(uint32_t colourWord, uint32_t alphaWord, const Rgba& previous, CombineInputs& inputs);

}  // namespace sim::texture
