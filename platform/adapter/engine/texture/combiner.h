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

// A unit's two words with their fields read out, once for the fragments of a draw.
struct CombinerWords {
  std::array<uint32_t, 3> colourCodes{};
  std::array<uint32_t, 3> alphaCodes{};
  std::array<bool, 3> colourComplements{};
  std::array<bool, 3> alphaComplements{};
  uint32_t colourOperation = 0;  // A code that has no meaning is read as 0.
  uint32_t alphaOperation = 0;
  float colourScale = 1;
  float alphaScale = 1;
  uint32_t colourTarget = 0;
  uint32_t alphaTarget = 0;
  bool dotIntoAlpha = false;
};
CombinerWords ReadCombinerWords(uint32_t colourWord, uint32_t alphaWord);
// What Combine answers for the words, without the note of what they hold that has no meaning.
Rgba Combine(const CombinerWords& words, const Rgba& previous, CombineInputs& inputs);

// The result, clamped to [0, 1]. It also replaces the colour (by the colour word) or the alpha (by the alpha word) of
// the texture registers that the words' targets name.
CombineOutcome Combine(uint32_t colourWord, uint32_t alphaWord, const Rgba& previous, CombineInputs& inputs);

}  // namespace sim::texture
