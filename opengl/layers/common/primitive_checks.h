// How many vertices make whole primitives of each mode, and what a mode needs to go on in another batch.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <utility>

#include "opengl/state/primitive_modes.h"

namespace zrv::gl {

struct PrimitiveShape {
  uint32_t fewest;   // The vertices of the first primitive,
  uint32_t step;     // and those that each further one adds.
  uint32_t overlap;  // The last vertices of a batch, which the next one repeats.
  bool anchored;     // Later primitives also need the very first vertex.
};

inline constexpr std::array<PrimitiveShape, kPrimitiveModes> PrimitiveCheckTable{{
    {1, 1, 0, false},  // GL_POINTS
    {2, 2, 0, false},  // GL_LINES
    {2, 1, 1, true},   // GL_LINE_LOOP
    {2, 1, 1, false},  // GL_LINE_STRIP
    {3, 3, 0, false},  // GL_TRIANGLES
    {3, 1, 2, false},  // GL_TRIANGLE_STRIP
    {3, 1, 1, true},   // GL_TRIANGLE_FAN
    {4, 4, 0, false},  // GL_QUADS
    {4, 2, 2, false},  // GL_QUAD_STRIP
    {3, 1, 1, true},   // GL_POLYGON
}};

// The count without an incomplete tail; 0 when there is nothing to draw.
constexpr uint32_t HwWholePrimitives(GLenum mode, uint32_t count) {
  const PrimitiveShape& shape = PrimitiveCheckTable[mode];
  return count < shape.fewest ? 0 : count - count % shape.step;
}

// A table by mode, filled from `make.operator()<kMode>()`.
template <typename Make>
constexpr auto ForEachMode(Make make) {
  return [=]<GLenum... kModes>(std::integer_sequence<GLenum, kModes...>) {
    return std::array{make.template operator()<kModes>()...};
  }
  (std::make_integer_sequence<GLenum, kPrimitiveModes>());
}

}  // namespace zrv::gl
