#include "opengl/layers/g2/draw/array_entries.h"

#include <algorithm>

#include "opengl/base/current_context.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/core/objects/buffer_group.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/core/vertex/draw_arguments.h"
#include "opengl/layers/common/array_draws.h"
#include "opengl/layers/g2/draw/fast_path.h"
#include "opengl/layers/g2/state.h"
#include "opengl/layers/g2/validate/paths.h"
#include "opengl/state/array_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/raster_enables.h"

namespace zrv::gl {
namespace {

// A list of draws is checked whole before any of it is drawn.
bool RefusedList(GlContext& ctx, GLenum error, GLsizei primitives) {
  if (primitives < 0) {
    IcdSetGlError(GL_INVALID_VALUE);
    return true;
  }
  if (primitives == 0) return true;
  if (error == GL_NO_ERROR && CoreDrawsFromMappedBuffer(ctx)) error = GL_INVALID_OPERATION;
  if (error != GL_NO_ERROR) {
    IcdSetGlError(error);
    return true;
  }
  return RefusedInsidePrimitive(ctx);
}

// The arguments of a single draw, checked in the order of the GL commands. False when nothing is to be drawn. An
// array in a mapped object buffer cannot be read while the application may be writing it.
bool Accepted(GlContext& ctx, GLenum error) {
  if (RefusedInsidePrimitive(ctx)) return false;
  if (error == GL_NO_ERROR && CoreDrawsFromMappedBuffer(ctx)) error = GL_INVALID_OPERATION;
  if (error != GL_NO_ERROR) IcdSetGlError(error);
  return error == GL_NO_ERROR;
}

// Whether an array is taken from an object buffer or a locked range: then the generic paths draw.
bool EmittersMayRead(const GlContext& ctx) {
  const VertexArrayState& arrays = *ctx.arrays;
  if (arrays.ArrayFlags & ARRAY_FLAG_LOCKED) return false;
  constexpr size_t kMaskedSlots =
      std::min<size_t>(kArraySlots, 32);  // The generic attributes have a mask of their own.
  for (uint32_t slot = 0; slot < kMaskedSlots; ++slot) {
    if (HasBit(arrays.EnabledArrays, slot) && arrays.ArrayRecords[slot].objectBuffer != nullptr) return false;
  }
  return true;
}

// Through glBegin, the immediate element entries and glEnd.
void DrawByElement(const GlContext& ctx, GLenum mode, GLint first, uint32_t count) {
  ctx.immediate->glBegin(mode);
  CoreArrayElementLoops[kLoopAnything](ctx, first, int64_t{first} + count);
  ctx.immediate->glEnd();
}

void SetLineStipple(GlContext& ctx, GLenum mode) {
  if (!ctx.rasterEnables->Has(RasterEnable::kLineStipple) || ctx.layerVertices->SetLineStippleMode == nullptr) return;
  const StippledLineKind kind = mode == GL_LINES       ? StippledLineKind::kLines
                                : mode == GL_LINE_LOOP ? StippledLineKind::kLoop
                                                       : StippledLineKind::kStrip;
  ctx.layerVertices->SetLineStippleMode(ctx, kind);
}

}  // namespace

void G2DrawArrays(GLenum mode, GLint first, GLsizei count) {
  GlContext& ctx = CurrentContext();
  if (!Accepted(ctx, CheckArrayDraw(mode, first, count))) return;
  if (CoreValidateIfPending(ctx)) return ctx.immediate->glDrawArrays(mode, first, count);
  if (count == 0) return;
  const uint32_t whole = HwWholePrimitives(mode, static_cast<uint32_t>(count));
  if (whole == 0) return;
  SetLineStipple(ctx, mode);
  const G2FastPathFormat format = G2(ctx).fastPathFormat;
  // Element by element, the processor takes what glBegin hands it.
  if (format == G2_FAST_PATH_NONE || !EmittersMayRead(ctx) || G2LeavesPrimitiveToProcessor(ctx, mode)) {
    return DrawByElement(ctx, mode, first, whole);
  }
  G2DrawArraysEmitters[format](ctx, mode, first, static_cast<GLsizei>(whole));
}

void G2DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  GlContext& ctx = CurrentContext();
  if (!Accepted(ctx, CheckIndexedDraw(mode, count, type))) return;
  if (CoreValidateIfPending(ctx)) return ctx.immediate->glDrawElements(mode, count, type, indices);
  const IndexList list{type, indices, HwWholePrimitives(mode, static_cast<uint32_t>(count))};
  if (list.count == 0) return;
  SetLineStipple(ctx, mode);
  const G2FastPathFormat format = G2(ctx).fastPathFormat;
  const bool locked = (ctx.arrays->ArrayFlags & ARRAY_FLAG_LOCKED) != 0;
  if (format == G2_FAST_PATH_NONE || locked || !EmittersMayRead(ctx) || G2LeavesPrimitiveToProcessor(ctx, mode)) {
    return CoreEmitIndexedVertices(ctx, mode, list);
  }
  G2DrawElementsEmitters[format](ctx, mode, static_cast<GLsizei>(list.count), type, indices);
}

void G2ArrayElement(GLint index) {
  GlContext& ctx = CurrentContext();
  // An element of an array in a mapped object buffer is refused, as the array draws are.
  if (CoreDrawsFromMappedBuffer(ctx)) return IcdSetGlError(GL_INVALID_OPERATION);
  G2ArrayElementEmitters[G2(ctx).fastPathFormat](ctx, index);
}

void G2MultiDrawArrays(GLenum mode, const GLint* firsts, const GLsizei* counts, GLsizei primitives) {
  GlContext& ctx = CurrentContext();
  if (RefusedList(ctx, CheckArrayDraw(mode, 0, 0), primitives)) return;
  if (CoreValidateIfPending(ctx)) return ctx.immediate->glMultiDrawArraysEXT(mode, firsts, counts, primitives);
  // Under a locked range or from an object buffer each draw takes the single command's path, as glDrawArrays does.
  const G2FastPathFormat format = G2(ctx).fastPathFormat;
  if (format != G2_FAST_PATH_NONE && EmittersMayRead(ctx)) {
    SetLineStipple(ctx, mode);
    return G2MultiDrawArraysEmitters[format](ctx, mode, firsts, counts, primitives);
  }
  for (GLsizei i = 0; i < primitives; ++i) {
    if (counts[i] > 0) ctx.immediate->glDrawArrays(mode, firsts[i], counts[i]);
  }
}

void G2MultiDrawElements(GLenum mode, const GLsizei* counts, GLenum type, const void* const* indices,
                         GLsizei primitives) {
  GlContext& ctx = CurrentContext();
  if (RefusedList(ctx, CheckIndexedDraw(mode, 0, type), primitives)) return;
  if (CoreValidateIfPending(ctx)) return ctx.immediate->glMultiDrawElementsEXT(mode, counts, type, indices, primitives);
  const G2FastPathFormat format = G2(ctx).fastPathFormat;
  if (format != G2_FAST_PATH_NONE && EmittersMayRead(ctx)) {
    SetLineStipple(ctx, mode);
    return G2MultiDrawElementsEmitters[format](ctx, mode, counts, type, indices, primitives);
  }
  for (GLsizei i = 0; i < primitives; ++i) {
    if (counts[i] > 0) ctx.immediate->glDrawElements(mode, counts[i], type, indices[i]);
  }
}

void G2InstallArrayDrawEntries(DispatchTable& table) {
  table.glDrawArrays = table.glDrawArraysEXT = G2DrawArrays;
  table.glDrawElements = G2DrawElements;
  table.glDrawRangeElements = HwDrawRangeElements;
  table.glArrayElement = table.glArrayElementEXT = G2ArrayElement;
  table.glMultiDrawArraysEXT = G2MultiDrawArrays;
  table.glMultiDrawElementsEXT = G2MultiDrawElements;
}

}  // namespace zrv::gl
