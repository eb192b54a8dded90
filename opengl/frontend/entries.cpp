/*
 * Carries out three GL commands in the front end and writes them into a dispatch table. Each
 * command takes the thread's current context and gives up at once if RefusedInsidePrimitive turns
 * it away. A change of render mode is checked before anything is written, so a refused one leaves
 * the mode, the feedback and the selection as they were.
 */
#include "opengl/frontend/entries.h"

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/proc_slots.h"

namespace zrv::gl {
namespace {

constexpr GLint kOverflowed = -1;

GLenum CheckRenderMode(const GlContext& ctx, GLenum mode) {
  switch (mode) {
    case GL_RENDER: return GL_NO_ERROR;
    // Feedback and selection need their buffer first. Without it the mode is a valid one at the
    // wrong time, hence GL_INVALID_OPERATION and not GL_INVALID_ENUM.
    case GL_FEEDBACK: return ctx.feedback->FeedbackBase ? GL_NO_ERROR : GL_INVALID_OPERATION;
    case GL_SELECT: return ctx.selection->SelectBase ? GL_NO_ERROR : GL_INVALID_OPERATION;
    default: return GL_INVALID_ENUM;
  }
}

GLint ResultOfRenderMode(const GlContext& ctx) {
  const FeedbackState& feedback = *ctx.feedback;
  switch (feedback.RenderMode) {
    case GL_FEEDBACK:
      // The difference of the positions counts values, not bytes: 12 values written give 12, and
      // an overflow gives -1.
      return feedback.FeedbackOverflow ? kOverflowed
                                       : static_cast<GLint>(feedback.FeedbackWritePosition - feedback.FeedbackBase);
    case GL_SELECT: return ctx.selection->SelectOverflow ? kOverflowed : ctx.selection->SelectHitCount;
    default: return 0;
  }
}

void RestartFeedback(FeedbackState& feedback) {
  feedback.FeedbackWritePosition = feedback.FeedbackBase;
  feedback.FeedbackOverflow = false;
}

void RestartSelection(SelectionState& selection) {
  selection.SelectWritePosition = selection.SelectBase;
  selection.SelectHitCount = 0;
  selection.SelectOverflow = false;
  selection.SelectHitOpen = false;
  selection.SelectOpenRecord = nullptr;
  // The name stack starts empty as well, whatever the last selection left on it.
  selection.NameStackTop = selection.NameStackBase;
}

GLint IcdRenderMode(GLenum mode) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return 0;
  if (const GLenum error = CheckRenderMode(ctx, mode); error != GL_NO_ERROR) {
    IcdSetGlError(error);
    return 0;
  }

  // Read before the mode changes and the counters restart. After 3 hits in GL_SELECT, another
  // glRenderMode(GL_SELECT) returns 3 and counts again from 0; in the other order it would return
  // 0.
  const GLint result = ResultOfRenderMode(ctx);
  ctx.feedback->RenderMode = mode;
  if (mode == GL_FEEDBACK) RestartFeedback(*ctx.feedback);
  if (mode == GL_SELECT) RestartSelection(*ctx.selection);
  CoreMarkDirty(ctx, DirtyBitA::kGeneral);
  return result;
}

void IcdFlush() {
  GlContext& ctx = CurrentContext();
  if (!RefusedInsidePrimitive(ctx)) ctx.procs->FlushContext(ctx);
}

// A swap may always show more than was hinted at, and the engine copies a whole window quickly.
void IcdAddSwapHintRectWIN(GLint, GLint, GLsizei width, GLsizei height) {
  if (RefusedInsidePrimitive(CurrentContext())) return;
  if (width < 0 || height < 0) IcdSetGlError(GL_INVALID_VALUE);
}

}  // namespace

void IcdInstallEntries(DispatchTable& table) {
  table.glFlush = IcdFlush;
  table.glRenderMode = IcdRenderMode;
  table.glAddSwapHintRectWIN = IcdAddSwapHintRectWIN;
}

}  // namespace zrv::gl
