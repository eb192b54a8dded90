/*
 * Checks the multi-draw commands, completes any pending validation and sends them to the emitters
 * of the current vertex layout. Without a layout, the list is split into single draws through the
 * dispatch table. The layout is read only after validation, which may change it.
 */
#include "opengl/layers/g2/arrays/draw_entries.h"

#include "opengl/base/errors.h"
#include "opengl/context/context.h"
#include "opengl/core/state/state_change.h"
#include "opengl/core/vertex/draw_arguments.h"
#include "opengl/layers/g2/arrays/fast_path.h"
#include "opengl/layers/g2/state.h"

namespace zrv::gl {
namespace {

// A list of draws is checked whole before any of it is drawn.
bool RefusedList(GlContext& ctx, GLenum error, GLsizei primitives) {
  if (primitives < 0) {
    IcdSetGlError(GL_INVALID_VALUE);
    return true;
  }
  // An empty list is refused without an error, even if the mode or type is wrong, because this
  // test precedes that of the error passed in.
  if (primitives == 0) return true;
  if (error != GL_NO_ERROR) {
    IcdSetGlError(error);
    return true;
  }
  return RefusedInsidePrimitive(ctx);
}

}  // namespace

void G2ArrayElement(GLint index) {
  GlContext& ctx = CurrentContext();
  G2ArrayElementEmitters[G2(ctx).fastPathFormat](ctx, index);
}

void G2MultiDrawArrays(GLenum mode, const GLint* firsts, const GLsizei* counts, GLsizei primitives) {
  GlContext& ctx = CurrentContext();
  // Passing 0 for the first element and the count leaves the mode to be judged; the list's own
  // counts are not checked here.
  if (RefusedList(ctx, CheckArrayDraw(mode, 0, 0), primitives)) return;
  // After a validation the command starts over through the dispatch table, whose entries may have
  // been replaced.
  if (CoreValidateIfPending(ctx)) return ctx.immediate.glMultiDrawArraysEXT(mode, firsts, counts, primitives);
  const G2FastPathFormat format = G2(ctx).fastPathFormat;
  if (format != G2_FAST_PATH_NONE) return G2MultiDrawArraysEmitters[format](ctx, mode, firsts, counts, primitives);
  for (GLsizei i = 0; i < primitives; ++i) {
    if (counts[i] > 0) ctx.immediate.glDrawArrays(mode, firsts[i], counts[i]);
  }
}

void G2MultiDrawElements(GLenum mode, const GLsizei* counts, GLenum type, const void* const* indices,
                         GLsizei primitives) {
  GlContext& ctx = CurrentContext();
  if (RefusedList(ctx, CheckIndexedDraw(mode, 0, type), primitives)) return;
  if (CoreValidateIfPending(ctx)) return ctx.immediate.glMultiDrawElementsEXT(mode, counts, type, indices, primitives);
  const G2FastPathFormat format = G2(ctx).fastPathFormat;
  if (format != G2_FAST_PATH_NONE) {
    return G2MultiDrawElementsEmitters[format](ctx, mode, counts, type, indices, primitives);
  }
  for (GLsizei i = 0; i < primitives; ++i) {
    // Zero and negative counts are skipped without an error.
    if (counts[i] > 0) ctx.immediate.glDrawElements(mode, counts[i], type, indices[i]);
  }
}

void G2InstallArrayDrawEntries(DispatchTable& table) {
  table.glArrayElement = table.glArrayElementEXT = G2ArrayElement;
  table.glMultiDrawArraysEXT = G2MultiDrawArrays;
  table.glMultiDrawElementsEXT = G2MultiDrawElements;
}

}  // namespace zrv::gl
