// The second generation's combiner: up to eight stages, each an instruction for the colour and one for the alpha,
// that read the interpolated colours, two constants and six registers, which start out as the units' texels, and
// write the registers. Register 0 is the fragment's colour at the end.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/texture/texels.h"

namespace sim::texture {

inline constexpr uint32_t kStageRegisters = 6;
inline constexpr uint32_t kStageConstants = 8;

struct Stage {
  uint32_t colourA = 0, colourB = 0, alphaA = 0, alphaB = 0;
};

struct StageProgram {
  std::vector<Stage> stages;
  std::array<Rgba, kStageConstants> constants{};
  bool unknownState = false;  // A code or field that no word explains, read as its reset value.

  // The stages that the pixel control enables, in order, with the constants they may name.
  static StageProgram Read(const Chip& chip);
  Rgba Run(const Rgba& primary, const Rgba& secondary, std::array<Rgba, kStageRegisters> registers) const;
};

}  // namespace sim::texture
