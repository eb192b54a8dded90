// The blend factor codes that every generation's blend word uses.
#pragma once

#include <cstdint>
#include <iterator>
#include <optional>

#include "platform/adapter/engine/raster/raster_state.h"
#include "platform/adapter/engine/unknown_field.h"

namespace sim::raster {

// Codes 32 to 42, in GL's order; any other code names no factor of this table.
inline std::optional<BlendFactor> BlendFactorOfCode(uint32_t code) {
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
  constexpr uint32_t kFirst = 32;
  if (code < kFirst || code - kFirst >= std::size(kFactors)) return std::nullopt;
  return kFactors[code - kFirst];
}

// A code outside the table, the constant colour's among them, draws as its reset value does, and the draw is counted
// in `unknown` under `field`.
inline BlendFactor BlendFactorOrReset(uint32_t code, BlendFactor reset, UnknownField& unknown, const char* field) {
  if (const std::optional<BlendFactor> factor = BlendFactorOfCode(code)) return *factor;
  unknown.Note(true, field);
  return reset;
}

}  // namespace sim::raster
