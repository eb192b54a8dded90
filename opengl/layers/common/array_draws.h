// What the layers' vertex-array draws have in common.
#pragma once

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>

#include "opengl/core/vertex/index_lists.h"
#include "opengl/layers/common/primitive_checks.h"

namespace zrv::gl {

// The promised range is only checked: glDrawElements finds the range that is really used.
void HwDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const void* indices);

// The positions from `first` on.
IndexList HwSublist(const IndexList& list, size_t first, size_t count);

// The ways out for a draw that the engine cannot take from the arrays: glBegin, the elements, glEnd. A line loop
// sends its first element again.
void HwDrawArraysByElement(const GlContext& ctx, GLenum mode, uint32_t first, uint32_t count);
void HwDrawElementsByElement(const GlContext& ctx, GLenum mode, const IndexList& list);

// Calls draw(first, count) for chunks of fewer than `limit` vertices that together make the same primitives. False,
// with nothing drawn, for a mode or a limit with which that cannot be done.
template <typename Draw>
[[nodiscard]] bool HwDrawInChunks(GLenum mode, uint32_t count, uint32_t limit, Draw draw) {
  constexpr uint32_t kUnit = 12;  // Whole lines, triangles and quads, and an even number of a strip's triangles.
  const PrimitiveShape& shape = PrimitiveCheckTable[mode];
  if (shape.anchored || limit < 2 * kUnit) return false;

  const uint32_t chunk = limit - limit % kUnit - kUnit;
  for (uint32_t first = 0; first + shape.overlap < count; first += chunk - shape.overlap) {
    draw(first, std::min(chunk, count - first));
  }
  return true;
}

}  // namespace zrv::gl
