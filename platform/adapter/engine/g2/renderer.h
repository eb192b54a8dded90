// Draws the second generation's 3D packets: vertices through its fixed-function vertex engine, or as the program of
// its programmable engine made them, assembled into the engine's primitives, clipped and rasterised.
#pragma once

#include <cstdint>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/draw.h"
#include "platform/adapter/engine/stipple_port.h"
#include "platform/adapter/engine/tcl_memory.h"
#include "platform/adapter/engine/unknown_field.h"

namespace sim::g2 {

class Renderer {
 public:
  // Keeps the polygon stipple's rows as they arrive, and starts the line stipple again when its position is written.
  Renderer(Chip& chip, const TclMemory& memory);

  // Names the first register field that the draw used whose value has an effect the card does not know.
  UnknownField Render(const Draw& draw);
  // A rectangle in the surface's coordinates, the corners of a strip, drawn under the current state but neither
  // culled nor offset. Under the bitmap's routing the polygon stipple's pattern picks its pixels: the rows of a bitmap.
  UnknownField RenderWindowRectangle(const Draw& draw);
  void Reset();

 private:
  Chip& chip_;
  const TclMemory& memory_;
  uint32_t stippleCounter_ = 0;
  StipplePort stipple_;
};

}  // namespace sim::g2
