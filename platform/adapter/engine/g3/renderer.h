// Draws the third generation's primitives: each vertex's inputs through the vertex engine's program, its outputs
// given their meanings by the output-format registers, then clipped, mapped by the viewport, rasterised and shaded
// by the pixel shader. Points are rectangles of the size that the point register or the vertex gives.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/draw.h"
#include "platform/adapter/engine/g3/vertex_engine.h"
#include "platform/adapter/engine/unknown_field.h"

namespace sim::g3 {

using Inputs = std::array<Vector, kInputs>;

class Renderer {
 public:
  Renderer(Chip& chip, const VertexEngine& engine) : chip_(chip), engine_(engine) {}

  // Answers whether the draw met a state or a program that the card cannot draw; then it draws nothing or draws it
  // as if the registers held their reset values. Counts the fragments that passed.
  // Register vertices bring their edge flags, which mark the boundary edges of unfilled polygons; without them every
  // edge is one. The indices of a draw by index, one for each vertex, name those that fetched the same inputs.
  UnknownField Render(Primitive primitive, const std::vector<Inputs>& vertices, const std::vector<bool>& edgeFlags = {},
                      std::span<const uint16_t> indices = {});
  void Reset() { stippleCounter_ = 0; }
  // The fragments that passed every test since the counters last started, in each of the two pixel pipes.
  std::array<uint64_t, 2>& Counters() { return counters_; }

 private:
  Chip& chip_;
  const VertexEngine& engine_;
  uint32_t stippleCounter_ = 0;
  std::array<uint64_t, 2> counters_{};
  std::vector<VertexOutputs> outputs_;  // What the program made of a draw's vertices, kept for the next draw's.
};

}  // namespace sim::g3
