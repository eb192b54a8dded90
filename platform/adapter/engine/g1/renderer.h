// Draws the first generation's 3D packets: vertices through the transform engine or already transformed, assembled
// into the engine's primitives and rasterised.
#pragma once

#include <cstdint>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/draw.h"
#include "platform/adapter/engine/stipple_port.h"
#include "platform/adapter/engine/tcl_memory.h"
#include "platform/adapter/engine/unknown_field.h"

namespace sim::g1 {

class Renderer {
 public:
  // Keeps the polygon stipple's rows as they arrive, and starts the line stipple again when its position is written.
  Renderer(Chip& chip, const TclMemory& memory);

  // Names the first register field that the draw used whose value has an effect the card does not know.
  UnknownField Render(const Draw& draw);
  // A write of the line stipple's position word starts the pattern again.
  void RestartLineStipple() { stippleCounter_ = 0; }
  void Reset();

 private:
  Chip& chip_;
  const TclMemory& memory_;
  uint32_t stippleCounter_ = 0;
  StipplePort stipple_;
};

}  // namespace sim::g1
