// The entries of the third generation's immediate and array parts that its validation chooses between for the draw
// slots, by the way of drawing that the state takes.
#pragma once

#include <array>

#include "opengl/state/dispatch_table.h"

namespace zrv::gl {

struct GlContext;

// What the immediate and array parts of the layer want in the draw slots. The direct path takes the element and
// array handlers by 2 x (VETCH replays this frame) + (polygons unfilled or Curvetta on); the staging path and the
// element-array commands by the second term alone.
struct G3DrawEntries {
  decltype(DispatchTable::glBegin) begin = nullptr;
  decltype(DispatchTable::glEnd) end = nullptr;
  decltype(DispatchTable::glBegin) vetchEnterBegin = nullptr;
  decltype(DispatchTable::glBegin) vertexBufferBegin = nullptr;
  decltype(DispatchTable::glEnd) vertexBufferEnd = nullptr;
  decltype(DispatchTable::glBegin) sharedStagingBegin = nullptr;
  decltype(DispatchTable::glEnd) sharedStagingEnd = nullptr;
  std::array<decltype(DispatchTable::glDrawElements), 4> drawElements{};
  std::array<decltype(DispatchTable::glDrawArrays), 4> drawArrays{};
  std::array<decltype(DispatchTable::glDrawElementArrayZRV), 2> drawElementArray{};
  std::array<decltype(DispatchTable::glDrawRangeElementArrayZRV), 2> drawRangeElementArray{};
  bool (*vetchReplaysThisFrame)(const GlContext&) = nullptr;
  // The recorder may still take part in the context's frames: it has not given up on them.
  bool (*vetchEngaged)(const GlContext&) = nullptr;
};

}  // namespace zrv::gl
