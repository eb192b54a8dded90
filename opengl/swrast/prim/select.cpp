/*
 * Records which names were hit in GL_SELECT mode, as words in the application's buffer. Points,
 * lines and triangles hand the depths of their vertices to SwRecordSelectHit, which opens a record
 * with the current name stack or widens the depth range of the open one. A successful name stack
 * call closes the open hit, so the next primitive starts a record with the new names. The buffer
 * position, the name stack and the open hit all live in the context's SelectionState.
 */
#include "opengl/swrast/prim/select.h"

#include <algorithm>

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/vertex.h"
#include "opengl/swrast/raster/triangle.h"

namespace zrv::gl {
namespace {

// What a window depth of 1 records: 0xFFFFF700.
constexpr double SW_SELECT_DEPTH_SCALE = 4294964992.0;

// False, and an overflow, when the buffer is full.
bool WriteWord(SelectionState& selection, GLuint word) {
  // Tested before the store, so a size of 0 overflows on the first word. Once full, the position
  // no longer moves and every later call finds the overflow again.
  selection.SelectOverflow = selection.SelectWritePosition == selection.SelectBase + selection.SelectSize;
  if (!selection.SelectOverflow) *selection.SelectWritePosition++ = word;
  return !selection.SelectOverflow;
}

void BeginHit(SelectionState& selection, GLuint depth) {
  const std::span<const GLuint> names(selection.NameStackBase, selection.NameStackTop);
  selection.SelectHitOpen = true;
  // A hit is counted once its name count fits, even if the rest of the record is then cut off.
  if (!WriteWord(selection, static_cast<GLuint>(names.size()))) return;
  ++selection.SelectHitCount;
  // Points just past the name count, at the two depths. With names 7 and 9 the record is 2,
  // minimum, maximum, 7, 9, and this addresses its second word.
  selection.SelectOpenRecord = selection.SelectWritePosition;
  for (const GLuint word : {depth, depth}) WriteWord(selection, word);
  for (const GLuint name : names) WriteWord(selection, name);
}

void SwSelectBuffer(GLsizei size, GLuint* buffer) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (size < 0) return IcdSetGlError(GL_INVALID_VALUE);
  if (ctx.feedback->RenderMode == GL_SELECT) return IcdSetGlError(GL_INVALID_OPERATION);

  SelectionState& selection = *ctx.selection;
  selection.SelectBase = selection.SelectWritePosition = buffer;
  selection.SelectSize = size;
  selection.SelectOverflow = false;
}

// Runs `change(selection, depth of the stack)`, which answers its error. Any change that succeeds closes the open hit.
template <typename Change>
void ChangeNames(Change change) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx) || ctx.feedback->RenderMode != GL_SELECT) return;
  SelectionState& selection = *ctx.selection;
  const GLenum error = change(selection, selection.NameStackTop - selection.NameStackBase);
  // A failed change returns before the hit is closed, so later primitives go on widening the same
  // record.
  if (error != GL_NO_ERROR) return IcdSetGlError(error);
  selection.SelectHitOpen = false;
}

void SwInitNames() {
  ChangeNames([](SelectionState& selection, ptrdiff_t) -> GLenum {
    selection.NameStackTop = selection.NameStackBase;
    return GL_NO_ERROR;
  });
}

void SwLoadName(GLuint name) {
  ChangeNames([name](SelectionState& selection, ptrdiff_t depth) -> GLenum {
    if (depth == 0) return GL_INVALID_OPERATION;
    // The top pointer is one past the last name, so the name to replace is at -1; the depth test
    // above keeps this inside the stack.
    selection.NameStackTop[-1] = name;
    return GL_NO_ERROR;
  });
}

void SwPushName(GLuint name) {
  ChangeNames([name](SelectionState& selection, ptrdiff_t depth) -> GLenum {
    if (depth == kMaxNameStackDepth) return GL_STACK_OVERFLOW;
    *selection.NameStackTop++ = name;
    return GL_NO_ERROR;
  });
}

void SwPopName() {
  ChangeNames([](SelectionState& selection, ptrdiff_t depth) -> GLenum {
    if (depth == 0) return GL_STACK_UNDERFLOW;
    --selection.NameStackTop;
    return GL_NO_ERROR;
  });
}

}  // namespace

void SwRecordSelectHit(GlContext& ctx, float depth) {
  SelectionState& selection = *ctx.selection;
  // Also guards the writes below: after an overflow the open record may lack its depth words, and
  // SelectOpenRecord may point at the end of the buffer.
  if (selection.SelectOverflow) return;

  // Clamping first keeps the product within a GLuint; a depth of 0.5 gives 2147482496.
  const auto word = static_cast<GLuint>(ClampToUnit(depth) * SW_SELECT_DEPTH_SCALE);
  if (!selection.SelectHitOpen) return BeginHit(selection, word);
  GLuint& minimum = selection.SelectOpenRecord[0];
  GLuint& maximum = selection.SelectOpenRecord[1];
  // Both words begin equal, so a hit opened at 500 and then given 200 ends as 200 to 500.
  minimum = std::min(minimum, word);
  maximum = std::max(maximum, word);
}

void SwSelectPoint(GlContext& ctx, SwVertex& vertex) { SwRecordSelectHit(ctx, vertex.win[kZ]); }

// Depth is linear along a line, so its two ends hold the extremes.
void SwSelectLine(GlContext& ctx, SwVertex& first, SwVertex& second) {
  SwSelectPoint(ctx, first);
  SwSelectPoint(ctx, second);
}

// The triangle picker has set the faces up, and has not chosen this when both are culled.
void SwSelectTriangle(GlContext& ctx, SwVertex& a, SwVertex& b, SwVertex& c) {
  const bool positive = SwTriangleArea(a, b, c) >= 0.0f;
  // Tested before any corner is recorded, so a culled triangle neither opens nor widens a hit.
  if (ctx.pipeline->FaceBySign[positive] == ctx.pipeline->CulledFace) return;
  for (SwVertex* vertex : {&a, &b, &c}) SwSelectPoint(ctx, *vertex);
}

void SwInstallSelectEntries(DispatchTable& table) {
  table.glSelectBuffer = SwSelectBuffer;
  table.glInitNames = SwInitNames;
  table.glLoadName = SwLoadName;
  table.glPushName = SwPushName;
  table.glPopName = SwPopName;
}

}  // namespace zrv::gl
