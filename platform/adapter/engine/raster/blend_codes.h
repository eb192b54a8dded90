// The blend factor and equation codes of the generations' blend words.
#pragma once

#include <cstdint>
#include <iterator>
#include <optional>

#include "platform/adapter/engine/raster/raster_state.h"
#include "platform/adapter/engine/unknown_field.h"

namespace sim::raster {

// The factors in GL's order from zero, without the constant colour's four, which have no place in the rasteriser.
inline std::optional<BlendFactor> BlendFactorInGlOrder(uint32_t index) {
  constexpr BlendFactor kFactors[] = {
      BlendFactor::kZero,
      BlendFactor::kOne,
      BlendFactor::kSourceColour,
      BlendFactor::kOneMinusSourceColour,
      BlendFactor::kTargetColour,
      BlendFactor::kOneMinusTargetColour,
      BlendFactor::kSourceAlpha,
      BlendFactor::kOneMinusSourceAlpha,
      BlendFactor::kTargetAlpha,
      BlendFactor::kOneMinusTargetAlpha,
      BlendFactor::kSourceAlphaSaturate,
  };
  if (index >= std::size(kFactors)) return std::nullopt;
  return kFactors[index];
}

// Codes 32 to 42, in GL's order; any other code names no factor of this table.
inline std::optional<BlendFactor> BlendFactorOfCode(uint32_t code) {
  constexpr uint32_t kFirst = 32;
  if (code < kFirst) return std::nullopt;
  return BlendFactorInGlOrder(code - kFirst);
}

// The equation codes of the second and third generations' blend words; the others have no meaning.
inline std::optional<BlendEquation> BlendEquationOfCode(uint32_t code) {
  switch (code) {
    case 0: return BlendEquation::kAdd;
    case 2: return BlendEquation::kSubtract;
    case 4: return BlendEquation::kMinimum;
    case 5: return BlendEquation::kMaximum;
    case 6: return BlendEquation::kReverseSubtract;
    default: return std::nullopt;
  }
}

// A code outside the table, the constant colour's among them, draws as its reset value does, and the draw is counted
// in `unknown` under `field`.
inline BlendFactor BlendFactorOrReset(uint32_t code, BlendFactor reset, UnknownField& unknown, const char* field) {
  if (const std::optional<BlendFactor> factor = BlendFactorOfCode(code)) return *factor;
  unknown.Note(true, field);
  return reset;
}

}  // namespace sim::raster
