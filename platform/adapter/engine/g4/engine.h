// The fourth generation's 3D command set: the shader-state packets, which the engine keeps, and the draw packet,
// whose control word says how the vertices come: in order from the vertex streams, or by the indices that follow
// it. Each draw is checked and decoded into a `Draw` for a watching test, and the vertex program runs on each of its
// vertices, fetching them from the streams that the fetch constants name; the primitives are then drawn by the
// state of the render registers, each fragment shaded by the pixel program. Each program is decoded once and kept
// by its code's words, so a draw with the same code runs the decoded form again.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/command_processor.h"
#include "platform/adapter/engine/draw.h"
#include "platform/adapter/engine/g4/program_code.h"
#include "platform/adapter/engine/g4/renderer.h"
#include "platform/adapter/engine/g4/shader_state.h"

namespace sim::g4 {

class Engine {
 public:
  // Gets each decoded draw, with the first field of its state or program whose effect the card does not know.
  using Report = std::function<void(Draw& draw, const UnknownField& unknown)>;

  Engine(Chip& chip, CommandProcessor& processor, Report report);

  const std::vector<StatePacket>& Packets() const { return state_.Packets(); }
  void Reset() {
    state_.Reset();
    renderer_.Reset();
  }

 private:
  void ExecuteDraw(CommandProcessor::Dwords data);
  // The code of a unit, as the last load made it current; empty when it cannot be read.
  std::vector<uint32_t> ReadCode(uint32_t unit) const;
  struct DecodedProgram {
    std::vector<uint32_t> words;
    ProgramCode code;
    std::optional<ProgramCode> fetchPlaces;  // A pixel program's, where it has them.
    bool lockstep = false;                   // Its lanes run in lockstep (program_batch.h).
    bool fetchesOnly = false;                // A vertex program's exports follow from what it fetches.
  };
  // The decoded form of a unit's code, decoding it where no earlier draw ran the same words.
  const DecodedProgram& Decoded(uint32_t unit, const std::vector<uint32_t>& words);
  bool LevelsMatter() const;
  // Runs the vertex program on each vertex of the draw; false, with nothing exported, when the card cannot.
  bool ShadeVertices(Draw& draw, const std::vector<uint32_t>& order);
  // Draws the primitives of the shaded vertices through the pixel program; true when a state or a program met on the
  // way has no meaning to the engine.
  UnknownField Rasterise(const Draw& draw);

  // The programs that draws ran lately, by unit; the oldest gives way to a new one.
  static constexpr size_t kKeptPrograms = 16;
  std::array<std::vector<DecodedProgram>, 2> decoded_;
  std::array<size_t, 2> nextReplaced_{};

  Chip& chip_;
  Report report_;
  ShaderState state_;
  Renderer renderer_;
};

}  // namespace sim::g4
