// The entry points of a third-generation context's three ways of drawing immediate mode: the vertex engine fed
// register packets directly, the staging arrays (with Curvetta), and the software pipeline.
#pragma once

#include <GL/gl.h>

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
};

void G3InstallTclImmediateDispatch(GlContext& ctx);
void G3InstallImmediateDispatch(GlContext& ctx);
void G3InstallSoftwareDispatch(GlContext& ctx);
// The draw-entry steps of the render-procedure selection.
void G3InstallDirectDrawEntries(GlContext& ctx);
void G3InstallStagingDrawEntries(GlContext& ctx);

}  // namespace zrv::gl
