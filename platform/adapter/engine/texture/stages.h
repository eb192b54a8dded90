// The second generation's combiner: up to eight stages, each an instruction for the colour and one for the alpha,
// that read the interpolated colours, two constants and six registers, which start out as the units' texels, and
// write the registers. Register 0 is the fragment's colour at the end. In two passes, a first pass of up to eight
// more stages runs before the units sample: its registers start out as the texels or the coordinates that each unit's
// routing word gives, and what it writes may take the place of a unit's coordinates or texel in the final pass.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/texture/texels.h"
#include "platform/adapter/engine/unknown_field.h"

namespace sim::texture {

inline constexpr uint32_t kStageRegisters = 6;
// Eight colours, then the two rows of the bump matrix, which a stage names as constants 8 and 9.
inline constexpr uint32_t kStageConstants = 10;

struct Stage {
  uint32_t colourA = 0, colourB = 0, alphaA = 0, alphaB = 0;
};

using StageRegisters = std::array<Rgba, kStageRegisters>;

// What a unit gives the first pass's register of its number, and where it samples in the final pass.
struct FirstPassRouting {
  bool passesCoordinates = false;  // Its coordinates (s, t, r, q) rather than its texel.
  uint32_t coordinateSet = 0;
  // The first-pass register whose x, y and w the unit samples at in the final pass, in place of its own coordinates.
  std::optional<uint32_t> coordinatesFrom;
};

// A stage's instructions as the combiner runs them, their fields read out of the words once for the whole draw.
struct DecodedArgument {
  uint8_t source = 0;  // In the file of values that a fragment's stages read.
  uint8_t spread = 4;  // The channel that fills all four, or 4 for none.
  uint8_t modifiers = 0;
  uint8_t replicate = 0;  // 0, or one more than the channel that a colour instruction spreads over the three.
};

struct DecodedInstruction {
  std::array<DecodedArgument, 3> arguments;
  uint32_t operation = 0;
  float scale = 1;
  bool clamps = false;
  uint32_t target = 0;  // 0, or one more than the register written.
};

struct DecodedStage {
  DecodedInstruction colour;
  DecodedInstruction alpha;
  uint32_t writeDisable = 0;
  bool alphaTakesDot = false;
};

// The values that decoded stages read, in one row: zero, the two colours, the constants, then the registers.
inline constexpr uint32_t kStageFile = 3 + kStageConstants + kStageRegisters;
using StageFile = std::array<Rgba, kStageFile>;

struct StageProgram {
  std::vector<Stage> stages;
  std::array<Rgba, kStageConstants> constants{};
  UnknownField unknownState;  // A code or field that no word explains, read as its reset value.

  bool twoPasses = false;
  std::vector<Stage> firstPass;
  uint32_t firstPassUnits = 0;      // A bit for each unit whose routing gives the first pass its register.
  uint32_t firstPassRegisters = 0;  // A bit for each register that the first pass's values stay in for the final.
  std::array<FirstPassRouting, kStageRegisters> routing{};
  std::vector<DecodedStage> decoded;  // Of `stages`, then of `firstPass`.
  std::vector<DecodedStage> decodedFirstPass;
  // The row that a fragment's stages work in, which holds the constants from the start. A draw's fragments are
  // shaded one after another.
  mutable StageFile file{};

  // The stages that the pixel control enables, in order, with the constants they may name.
  static StageProgram Read(const Chip& chip);
  Rgba Run(const Rgba& primary, const Rgba& secondary, const StageRegisters& registers) const;
  // What Run answers, each instruction taking the channels of its values together rather than one by one.
  Rgba RunTogether(const Rgba& primary, const Rgba& secondary, const StageRegisters& registers) const;
  StageRegisters RunFirstPass(const Rgba& primary, const Rgba& secondary, const StageRegisters& registers) const;
};

}  // namespace sim::texture
