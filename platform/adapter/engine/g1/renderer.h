// Draws the first generation's 3D packets: vertices through the transform engine or already transformed, assembled
// into the engine's primitives and rasterised.
#pragma once

#include <cstdint>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/draw.h"
#include "platform/adapter/engine/tcl_memory.h"

namespace sim::g1 {

class Renderer {
 public:
  Renderer(Chip& chip, const TclMemory& memory) : chip_(chip), memory_(memory) {}

  // Answers whether some register that the draw used held a value whose effect the card does not know.
  bool Render(const Draw& draw);
  // A write of the line stipple's position word starts the pattern again.
  void RestartLineStipple() { stippleCounter_ = 0; }

 private:
  Chip& chip_;
  const TclMemory& memory_;
  uint32_t stippleCounter_ = 0;
};

}  // namespace sim::g1
