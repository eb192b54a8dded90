// The fourth generation's 3D command set: the shader-state packets, which the engine keeps, and the draw packet,
// whose control word says how the vertices come: in order from the vertex streams, or by the indices that follow
// it. Each draw is checked and decoded into a `Draw` for a watching test, and the vertex program runs on each of its
// vertices, fetching them from the streams that the fetch constants name; the primitives are then drawn by the
// state of the render registers, each fragment shaded by the pixel program.
#pragma once

#include <functional>
#include <vector>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/command_processor.h"
#include "platform/adapter/engine/draw.h"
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
  bool LevelsMatter() const;
  // Runs the vertex program on each vertex of the draw; false, with nothing exported, when the card cannot.
  bool ShadeVertices(Draw& draw, const std::vector<uint32_t>& order);
  // Draws the primitives of the shaded vertices through the pixel program; true when a state or a program met on the
  // way has no meaning to the engine.
  UnknownField Rasterise(const Draw& draw);

  Chip& chip_;
  Report report_;
  ShaderState state_;
  Renderer renderer_;
};

}  // namespace sim::g4
