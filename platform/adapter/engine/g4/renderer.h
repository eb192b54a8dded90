// Draws the fourth generation's primitives: each vertex as the vertex program exported it, its position from export
// 62 and its interpolated values from exports 0 and on, then clipped and mapped by the viewport when the registers
// ask for it, rasterised, and shaded by the pixel program. A rectangle is given by three of its corners; the fourth
// lies opposite the middle one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/draw.h"
#include "platform/adapter/engine/g4/pixel_program.h"
#include "platform/adapter/engine/unknown_field.h"

namespace sim::g4 {

using Exports = VertexExports;

class Renderer {
 public:
  explicit Renderer(Chip& chip) : chip_(chip) {}

  // Answers whether the draw met a state or a program that the engine cannot draw; then it draws what it can, as if
  // those fields held their reset values. With `gradients` the pixel program runs on each fragment's neighbours too,
  // for its levels of detail.
  UnknownField Render(Primitive primitive, const std::vector<Exports>& vertices, const PixelShader& shader,
                      bool gradients = false);
  void Reset() { stippleCounter_ = 0; }

 private:
  Chip& chip_;
  uint32_t stippleCounter_ = 0;
};

}  // namespace sim::g4
