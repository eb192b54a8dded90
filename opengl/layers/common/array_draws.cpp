/*
 * Helpers for vertex-array draws that go through the context's immediate table, either as a plain
 * glDrawElements or one element at a time between glBegin and glEnd.
 */
#include "opengl/layers/common/array_draws.h"

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/state/dispatch_table.h"

namespace zrv::gl {

void HwDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const void* indices) {
  if (end < start) return IcdSetGlError(GL_INVALID_VALUE);
  CurrentContext().immediate->glDrawElements(mode, count, type, indices);
}

// The result points into the caller's indices, so it must not outlive them, and the range has to
// lie inside the list.
IndexList HwSublist(const IndexList& list, size_t first, size_t count) {
  return list.Visit([&](auto indices) { return IndexList{list.type, indices.data() + first, count}; });
}

void HwDrawArraysByElement(const GlContext& ctx, GLenum mode, uint32_t first, uint32_t count) {
  ctx.immediate->glBegin(mode);
  // The end is computed in 64 bits, as first plus count can exceed 32.
  CoreArrayElementLoops[kLoopAnything](ctx, first, int64_t{first} + count);
  if (mode == GL_LINE_LOOP) CoreEmitArrayElement(ctx, *ctx.immediate, first);
  ctx.immediate->glEnd();
}

void HwDrawElementsByElement(const GlContext& ctx, GLenum mode, const IndexList& list) {
  if (mode != GL_LINE_LOOP) return CoreEmitIndexedVertices(ctx, mode, list);
  // A strip that returns to its first index draws the closed loop. The list must not be empty,
  // because front() is read.
  ctx.immediate->glBegin(GL_LINE_STRIP);
  list.Visit([&](auto indices) {
    for (const GLuint index : indices) CoreEmitArrayElement(ctx, *ctx.immediate, index);
    CoreEmitArrayElement(ctx, *ctx.immediate, indices.front());
  });
  ctx.immediate->glEnd();
}

}  // namespace zrv::gl
