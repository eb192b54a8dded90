/*
 * Carries out glBitmap, glAccum, glFinish and the glWindowPos family, and installs them together
 * with glClear. The bitmap and accumulation commands let pending software validation run first,
 * and if it did, they issue themselves again through the immediate table. The drawing itself is
 * left to procedures reached through the context. A finish takes one of two paths: an ordinary one
 * waits for the context, while one inside a swap flushes and may present the drawable early.
 */
#include "opengl/core/state/frame_commands.h"

#include "opengl/base/call_if_set.h"
#include "opengl/base/current_context.h"
#include "opengl/base/driver.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/core/state/entries.h"
#include "opengl/core/transform/viewport.h"
#include "opengl/kernel/drawable/buffers.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/accum_buffer_record.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/command_proc_slots.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/frame_state.h"
#include "opengl/state/proc_slots.h"

namespace zrv::gl {
namespace {

// All types meet in float, so integers above 2^24 can lose their last bits: 16777217 becomes
// 16777216.
template <typename T>
void WindowPos2(T x, T y) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  CoreWindowPos2(ctx, static_cast<float>(x), static_cast<float>(y));
}

template <typename T>
void WindowPos3(T x, T y, T z) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  CoreWindowPos3(ctx, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

// T is deduced from the slots, which are taken by reference so that they can be filled here.
template <typename T>
void InstallWindowPos(void (*&scalar2)(T, T), void (*&vector2)(const T*), void (*&scalar3)(T, T, T),
                      void (*&vector3)(const T*)) {
  scalar2 = WindowPos2<T>;
  scalar3 = WindowPos3<T>;
  // Lambdas without captures convert to plain function pointers, as the slots require. They call
  // the scalar form, so both share its primitive check.
  vector2 = [](const T* v) { WindowPos2(v[kX], v[kY]); };
  vector3 = [](const T* v) { WindowPos3(v[kX], v[kY], v[kZ]); };
}

// Null for an enumerant that is not an operation's.
SwAccumBufferRecord::Operation SwAccumBufferRecord::*AccumSlotOf(GLenum op) {
  // Gives a pointer to member, so the enumerant can be checked before any procedure is looked up;
  // CoreAccum applies it to the accumulation record.
  switch (op) {
    case GL_ACCUM: return &SwAccumBufferRecord::AccumAccumulate;
    case GL_LOAD: return &SwAccumBufferRecord::AccumLoad;
    case GL_RETURN: return &SwAccumBufferRecord::AccumReturn;
    case GL_MULT: return &SwAccumBufferRecord::AccumMultiply;
    case GL_ADD: return &SwAccumBufferRecord::AccumAdd;
    default: return nullptr;
  }
}

}  // namespace

void CoreBitmap(GLsizei width, GLsizei height, GLfloat xOrigin, GLfloat yOrigin, GLfloat xMove, GLfloat yMove,
                const GLubyte* bitmap) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  // Validation may have put another procedure in this command's slot.
  if (CoreValidateSoftwareIfPending(ctx)) {
    // The size check and the drawing are left to whatever the slot now holds.
    return ctx.immediate->glBitmap(width, height, xOrigin, yOrigin, xMove, yMove, bitmap);
  }
  // A size of zero is no error, as an empty bitmap still moves the raster position.
  if (width < 0 || height < 0) return IcdSetGlError(GL_INVALID_VALUE);
  ctx.commandProcs->BitmapProc(ctx, width, height, xOrigin, yOrigin, xMove, yMove, bitmap);
}

// Allocates on first need: inUse makes later calls return at once, and a format without
// accumulation never allocates.
void CoreRequireAccumBuffer(GlContext& ctx) {
  DrawableBuffer& buffer = *ctx.drawable->accum;
  if (!ctx.ancillaryFormat->hasAccum || buffer.inUse) return;
  buffer.inUse = true;
  KifAllocAccumBuffer(*ctx.drawable);
  // The drawable has gained a buffer, so the render target has to be validated again.
  CoreDeferDirty(ctx, DirtyBitB::kRenderTarget);
}

void CoreAccum(GLenum op, GLfloat value) {
  GlContext& ctx = CurrentContext();
  CoreRequireAccumBuffer(ctx);
  if (RefusedInsidePrimitive(ctx)) return;
  if (CoreValidateSoftwareIfPending(ctx)) return ctx.immediate->glAccum(op, value);
  if (!ctx.ancillaryFormat->hasAccum || ctx.colorModeFormat->colorIndex) return IcdSetGlError(GL_INVALID_OPERATION);
  const auto slot = AccumSlotOf(op);
  if (!slot) return IcdSetGlError(GL_INVALID_ENUM);

  // Earlier drawing must be complete before its results are accumulated. This happens in feedback
  // and selection mode too, where the operation itself is then left out.
  ctx.procs->FinishContext(ctx);
  if (ctx.feedback->RenderMode == GL_RENDER) CallIfSet(ctx.buffers->accum.*slot, ctx.buffers->accum, value);
}

void CoreFinish() {
  GlContext& ctx = CurrentContext();
  CoreFinishOrEarlySwap(ctx, ctx.frame->insideSwap);
}

void CoreFinishOrEarlySwap(GlContext& ctx, bool insideSwap) {
  if (RefusedInsidePrimitive(ctx)) return;
  if (!insideSwap) return ctx.procs->FinishContext(ctx);

  ctx.procs->FlushContext(ctx);
  // Starts the record anew from the active mask, which is empty without a draw buffer.
  // CoreStoreColorMask clears it once alpha writes are asked for.
  ctx.frame->alphaUntouched = !ctx.colorBuffer->colorMask[kAlpha];
  // Set before the setting is looked at, so it is also true when no early swap follows.
  ctx.frame->EarlySwapFlag = true;
  if (!ctx.drawable->settings.earlySwap) return;
  if (HasCapability(kCapsSwapAllDrawables)) {
    IcdSwapAllDrawables();
  } else {
    IcdSwapDrawable(*ctx.drawable);
  }
}

void InstallFrameEntries(DispatchTable& table) {
  table.glClear = CoreClear;
  table.glBitmap = CoreBitmap;
  table.glAccum = CoreAccum;
  table.glFinish = CoreFinish;
  // The order is scalar and vector for two coordinates, then for three. Both vector slots have the
  // same type, so the compiler would not notice if they were exchanged.
  InstallWindowPos(table.glWindowPos2dARB, table.glWindowPos2dvARB, table.glWindowPos3dARB, table.glWindowPos3dvARB);
  InstallWindowPos(table.glWindowPos2fARB, table.glWindowPos2fvARB, table.glWindowPos3fARB, table.glWindowPos3fvARB);
  InstallWindowPos(table.glWindowPos2iARB, table.glWindowPos2ivARB, table.glWindowPos3iARB, table.glWindowPos3ivARB);
  InstallWindowPos(table.glWindowPos2sARB, table.glWindowPos2svARB, table.glWindowPos3sARB, table.glWindowPos3svARB);
}

}  // namespace zrv::gl
