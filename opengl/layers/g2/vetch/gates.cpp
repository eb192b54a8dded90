// The recorder's two tables on the second generation, and the gates through which the immediate table hands glBegin
// and the array draws over to them while a frame is recorded or replayed. The tables are the context's own, so
// contexts on other threads never see each other's entries.
#include "opengl/base/current_context.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/core/vertex/draw_arguments.h"
#include "opengl/layers/g2/draw/array_entries.h"
#include "opengl/layers/g2/draw/immediate.h"
#include "opengl/layers/g2/state.h"
#include "opengl/layers/g2/vetch/vetch.h"
#include "opengl/services/dispatch.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/list_state.h"
#include "opengl/state/validation_state.h"

namespace zrv::gl {
namespace {

// Decides whether glBegin and the array draws go to the recorder or to the layer's own entries.
// G2SelectVetchGates puts either the gates or the plain entries into the immediate table,
// depending on whether a recording or a replay is running with filled tables. A gate checks for
// errors and settles pending validation, then asks VetchTakesOver, which switches the context to
// the table of the current state, and repeats the call through ctx.dispatch. If the recorder
// declines, the plain entry takes the call. The tables must be filled before the gates are chosen,
// since unfilled ones count as not running.
bool Running(const GlContext& ctx) {
  const VetchContextState& vetch = Vetch(ctx);
  return vetch.active && vetch.state != VetchState::kIdle && vetch.tablesFilled;
}

DispatchTable* TableOfState(GlContext& ctx) {
  const VetchContextState& vetch = Vetch(ctx);
  if (vetch.state == VetchState::kReplay) return &VetchCompareDispatchTable(ctx);
  if (vetch.state == VetchState::kRecord) return &VetchEmitDispatchTable(ctx);
  return nullptr;
}

}  // namespace

// Calls made while a display list is compiled or run, and those on the immediate path, stay with
// the layer. The dereference relies on Running having excluded kIdle, for which TableOfState
// returns null.
bool VetchTakesOver(GlContext& ctx) {
  if (!Running(ctx) || ctx.validation->ListCompileMode != 0 || ctx.lists->listNesting > 0) return false;
  if (G2(ctx).immediatePath) return false;
  IcdSetDispatchTable(ctx, *TableOfState(ctx));
  return true;
}

void VetchFillDispatchTable(GlContext& ctx) {
  VetchContextState& vetch = Vetch(ctx);
  DispatchTable& compare = VetchCompareDispatchTable(ctx);
  DispatchTable& emit = VetchEmitDispatchTable(ctx);
  VetchInstallAttributeEntries(compare, emit);
  VetchInstallMaterialEntries(compare, emit);
  VetchInstallBeginEnd(compare, emit);
  VetchInstallDrawEntries(compare, emit);
  // Set last, because from here on Running may let the gates hand calls to these tables.
  vetch.tablesFilled = true;
}

void G2SelectVetchGates(GlContext& ctx) {
  DispatchTable& table = *ctx.immediate;
  if (G2(ctx).immediatePath || G2(ctx).vertexBufferPath) return;
  const bool gates = Running(ctx);
  // Kept beside the gate, so that VetchBeginGate has an entry to fall back on when the recorder
  // declines.
  table.plainBeginEntry = G2Begin;
  table.glBegin = gates ? VetchBeginGate : G2Begin;
  table.glDrawArrays = table.glDrawArraysEXT = gates ? VetchDrawArraysGate : G2DrawArrays;
  table.glDrawElements = gates ? VetchDrawElementsGate : G2DrawElements;
}

void VetchBeginGate(GLenum mode) {
  GlContext& ctx = CurrentContext();
  if (ctx.validation->BeginMode == BeginState::kInsidePrimitive) return IcdSetGlError(GL_INVALID_OPERATION);
  // The call is made again through the immediate table, so that the entry standing there after
  // validation takes it. BeginMode goes to kOutside first, or the gate would come back to this
  // branch.
  if (ctx.validation->BeginMode == BeginState::kNeedsValidation) {
    CoreValidateIfPending(ctx);
    ctx.validation->BeginMode = BeginState::kOutside;
    return ctx.immediate->glBegin(mode);
  }
  if (mode > GL_POLYGON) return IcdSetGlError(GL_INVALID_ENUM);
  if (!VetchTakesOver(ctx)) return ctx.immediate->plainBeginEntry(mode);
  ctx.dispatch->glBegin(mode);
}

void VetchDrawArraysGate(GLenum mode, GLint first, GLsizei count) {
  GlContext& ctx = CurrentContext();
  // Checked before the zero count returns, so what CheckArrayDraw rejects is reported even when
  // nothing would be drawn.
  if (const GLenum error = CheckArrayDraw(mode, first, count); error != GL_NO_ERROR) return IcdSetGlError(error);
  if (count == 0) return;
  if (ctx.validation->BeginMode == BeginState::kInsidePrimitive) return IcdSetGlError(GL_INVALID_OPERATION);
  if (ctx.validation->BeginMode == BeginState::kNeedsValidation) {
    CoreValidateIfPending(ctx);
    ctx.validation->BeginMode = BeginState::kOutside;
    return ctx.immediate->glDrawArrays(mode, first, count);
  }
  if (!VetchTakesOver(ctx)) return G2DrawArrays(mode, first, count);
  ctx.dispatch->glDrawArrays(mode, first, count);
}

void VetchDrawElementsGate(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  GlContext& ctx = CurrentContext();
  if (count < 0) return IcdSetGlError(GL_INVALID_VALUE);
  if (count == 0) return;
  if (const GLenum error = CheckIndexedDraw(mode, count, type); error != GL_NO_ERROR) return IcdSetGlError(error);
  if (ctx.validation->BeginMode == BeginState::kInsidePrimitive) return IcdSetGlError(GL_INVALID_OPERATION);
  if (ctx.validation->BeginMode == BeginState::kNeedsValidation) {
    CoreValidateIfPending(ctx);
    ctx.validation->BeginMode = BeginState::kOutside;
    return ctx.immediate->glDrawElements(mode, count, type, indices);
  }
  if (!VetchTakesOver(ctx)) return G2DrawElements(mode, count, type, indices);
  ctx.dispatch->glDrawElements(mode, count, type, indices);
}

}  // namespace zrv::gl
