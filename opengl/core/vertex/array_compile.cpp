// The array draws while a list is compiled. A list keeps no arrays: it records the commands that the elements stand
// for.
#include <ranges>

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/core/vertex/draw_arguments.h"
#include "opengl/state/array_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/proc_slots.h"

namespace zrv::gl {
namespace {

// Hands a failed check to SaveListError. True means that the draw is refused and the caller must
// record nothing for it.
bool SavedError(GLenum error) {
  GlContext& ctx = CurrentContext();
  if (error != GL_NO_ERROR) ctx.procs->SaveListError(ctx, error);
  return error != GL_NO_ERROR;
}

// Not through the current table: if the list is closed for lack of memory, the rest must not be drawn instead.
template <typename Elements>
void RecordPrimitive(GLenum mode, const Elements& elements) {
  const GlContext& ctx = CurrentContext();
  ctx.compile->glBegin(mode);
  for (const ptrdiff_t element : elements) CoreEmitArrayElement(ctx, *ctx.compile, element);
  ctx.compile->glEnd();
}

// A first of 4 and a count of 3 record elements 4, 5 and 6. False means that the check failed and
// nothing was recorded, which tells DlMultiDrawArraysEXT to stop.
bool RecordRun(GLenum mode, GLint first, GLsizei count) {
  if (SavedError(CheckArrayDraw(mode, first, count))) return false;
  RecordPrimitive(mode, std::views::iota(ptrdiff_t{first}, ptrdiff_t{first} + count));
  return true;
}

void DlArrayElementEXT(GLint index) {
  const GlContext& ctx = CurrentContext();
  CoreEmitArrayElement(ctx, *ctx.compile, index);
}

void DlDrawArraysEXT(GLenum mode, GLint first, GLsizei count) { RecordRun(mode, first, count); }

void DlDrawRangeElementsEXT(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const void* indices) {
  // The check comes before the cast to size_t, which would turn a count of -1 into the largest
  // size there is.
  if (SavedError(CheckIndexedDraw(mode, count, type, {start, end}))) return;
  IndexList{type, indices, static_cast<size_t>(count)}.Visit([=](auto elements) { RecordPrimitive(mode, elements); });
}

void DlDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  // These bounds span every GLuint, so no index can lie outside them.
  DlDrawRangeElementsEXT(mode, 0, UINT32_MAX, count, type, indices);
}

void DlDrawElementArrayZRV(GLenum mode, GLsizei count) {
  const ArrayRecord* elements = EnabledElementArray(*CurrentContext().arrays);
  // With no element array enabled, the command stands for elements 0 to count - 1 in order.
  if (!elements) return DlDrawArraysEXT(mode, 0, count);
  if (count != 0) DlDrawElements(mode, count, elements->type, elements->pointer);
}

void DlDrawRangeElementArrayZRV(GLenum mode, GLuint start, GLuint end, GLsizei count) {
  // Only the order of the bounds is looked at: 5 and 3 save GL_INVALID_VALUE. Indices outside
  // ordered bounds are recorded like the others.
  if (!SavedError(end < start ? GL_INVALID_VALUE : GL_NO_ERROR)) DlDrawElementArrayZRV(mode, count);
}

void DlMultiDrawArraysEXT(GLenum mode, const GLint* first, const GLsizei* count, GLsizei primitiveCount) {
  for (GLsizei i = 0; i < primitiveCount; ++i) {
    // Runs recorded before a refused one stay in the list; those after it are dropped.
    if (!RecordRun(mode, first[i], count[i])) return;
  }
}

void DlMultiDrawElementsEXT(GLenum mode, const GLsizei* count, GLenum type, const void* const* indices,
                            GLsizei primitiveCount) {
  // Checked once with a count of zero, so that a bad mode or type saves one error for the whole
  // command and not one per primitive.
  if (SavedError(CheckIndexedDraw(mode, 0, type))) return;
  // A negative count is taken as 0, so it saves no error and records glBegin and glEnd with
  // nothing between them.
  for (GLsizei i = 0; i < primitiveCount; ++i) DlDrawElements(mode, std::max(count[i], 0), type, indices[i]);
}

}  // namespace

void DlInstallArrayEntries(DispatchTable& table) {
  table.glArrayElement = table.glArrayElementEXT = DlArrayElementEXT;
  table.glDrawArrays = table.glDrawArraysEXT = DlDrawArraysEXT;
  table.glDrawElements = DlDrawElements;
  table.glDrawRangeElements = DlDrawRangeElementsEXT;
  table.glDrawElementArrayZRV = DlDrawElementArrayZRV;
  table.glDrawRangeElementArrayZRV = DlDrawRangeElementArrayZRV;
  table.glMultiDrawArraysEXT = DlMultiDrawArraysEXT;
  table.glMultiDrawElementsEXT = DlMultiDrawElementsEXT;
}

}  // namespace zrv::gl
