// How a context follows its drawable: the software buffer records that point into the drawable's buffers, and the
// catching up after the window or the display has changed.
#include <initializer_list>

#include "opengl/base/call_if_set.h"
#include "opengl/context/context.h"
#include "opengl/context/state_change.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/buffer_record.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/buffer_set_format.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/context_handle.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/validation_state.h"

namespace zrv::gl {
namespace {

// The geometry is refreshed first because it decides whether the resized flag tested below is set.
// Pending commands are then flushed and waited for before the window change is handled, since they
// still refer to the old buffers.
void CatchUpWithWindow(GlContext& ctx) {
  Drawable& drawable = *ctx.drawable;
  IcdUpdateDrawableGeometry(drawable);
  if (drawable.resized) {
    // What has been written so far is meant for the old buffers.
    if (ctx.commands->CommandBufferAcquired) KifFlushCommandBuffer(ctx);
    IcdWaitForIdle(ctx);
  }
  IcdHandleWindowChange(drawable);
}

// Visits every record, including those that the format never attached, so a visitor must cope with
// a null buffer.
template <typename Visitor>
void ForEachBufferRecord(SwBufferSet& set, Visitor visit) {
  for (SwBufferRecord* record : std::initializer_list<SwBufferRecord*>{
           &set.frontLeft, &set.frontRight, &set.backLeft, &set.backRight, &set.depth, &set.stencil, &set.accum}) {
    visit(*record);
  }
  for (SwBufferRecord& record : set.aux) visit(record);
}

// The record's pointers are set before its attach callback runs, so the callback finds them in
// place.
void Attach(GlContext& ctx, SwBufferRecord& record, DrawableBuffer& buffer) {
  record.context = &ctx;
  record.buffer = &buffer;
  CallIfSet(record.attach, record, buffer, ctx);
}

// The drawable's optional buffers are dereferenced only where the format declares them. An overlay
// context replaces just the left pair; right, depth, stencil and accumulation buffers stay the
// drawable's own.
void AttachBuffers(GlContext& ctx, Drawable& drawable) {
  const BufferSetFormat& format = *ctx.bufferSetFormat;
  const AncillaryFormat& ancillary = *ctx.ancillaryFormat;
  SwBufferSet& set = *ctx.buffers;
  const bool overlay = ctx.IndexAsColor > 0;
  Attach(ctx, set.frontLeft, overlay ? drawable.overlayFront : *drawable.frontLeft);
  if (format.doubleBuffered) Attach(ctx, set.backLeft, overlay ? drawable.overlayBack : *drawable.backLeft);
  if (format.stereo) Attach(ctx, set.frontRight, *drawable.frontRight);
  if (format.stereo && format.doubleBuffered) Attach(ctx, set.backRight, *drawable.backRight);
  if (ancillary.hasAccum) Attach(ctx, set.accum, *drawable.accum);
  if (ancillary.hasDepth) Attach(ctx, set.depth, *drawable.depth);
  if (ancillary.hasStencil) Attach(ctx, set.stencil, *drawable.stencil);
  for (int i = 0; i < format.auxBuffers; ++i) Attach(ctx, set.aux[i], drawable.aux[i]);
}

}  // namespace

// Saved drawable memory is restored before the wait. A context without a drawable is accepted, and
// a closed device is not waited for.
void IcdWaitForIdle(GlContext& ctx) {
  if (ctx.drawable != nullptr && ctx.drawable->memoryState == DrawableMemoryState::kSaved)
    IcdRestoreDrawableMemory(*ctx.drawable);
  if (ctx.device->IsOpen()) KifWaitForLastSubmission(ctx);
}

void IcdFollowDrawable(GlContext& ctx) {
  Drawable& drawable = *ctx.drawable;
  if (!drawable.device->IsOpen()) return;
  const HardwareLock lock;
  if (!lock) return;

  IcdHandleDisplayChange(drawable);
  CatchUpWithWindow(ctx);
  if (IcdRevalidateDrawableBuffers(drawable)) IcdRecoverDrawable(drawable);
  // Reads and clears the flags in one step, so a change posted just afterwards is kept for the
  // next call instead of being lost.
  if (ctx.handle->pendingChanges.exchange(0) != 0) IcdApplyResize(ctx);
}

// The records must point at the new buffers before FollowNewBuffers is called.
void IcdApplyResize(GlContext& ctx) {
  IcdBindDrawableBuffers(ctx);
  ctx.procs->FollowNewBuffers(ctx);
}

void IcdApplyMove(GlContext& ctx) {
  // The buffers must not change size under a primitive that is half drawn.
  if (ctx.validation->BeginMode == BeginState::kInsidePrimitive) {
    // Adds the flag without losing others already pending; IcdFollowDrawable acts on it later.
    ctx.handle->pendingChanges |= kDrawableMoved;
    return;
  }
  // A display change comes as a move too: the drawable follows it before anything is drawn for the old surfaces.
  IcdHandleDisplayChange(*ctx.drawable);
  CatchUpWithWindow(ctx);
  // Cleared because the rebinding that follows covers whatever was pending.
  ctx.handle->pendingChanges = 0;
  IcdApplyResize(ctx);
}

// Also marks the draw buffer, render target and depth state dirty, so that they are set up again
// for the newly attached buffers.
void IcdBindDrawableBuffers(GlContext& ctx) {
  AttachBuffers(ctx, *ctx.drawable);
  CallIfSet(ctx.pickers->SelectDrawBuffers, ctx);
  CoreMarkDirty(ctx, DirtyBitA::kGeneral, DirtyBitA::kDrawBuffer, DirtyBitB::kRenderTarget, DirtyBitB::kDepth);
}

void IcdUnbindDrawableBuffers(GlContext& ctx) {
  ForEachBufferRecord(*ctx.buffers, [](SwBufferRecord& record) {
    // Detach runs while the record still has its pointers. A second call finds the buffer null and
    // does not detach again.
    if (record.buffer) CallIfSet(record.detach, record);
    record.context = nullptr;
    record.buffer = nullptr;
  });
  ctx.drawable = ctx.readDrawable = nullptr;
}

// Release is called for each record that sets it, attached or not, and the record's pointers are
// not cleared here.
void IcdFreeBufferRecords(GlContext& ctx) {
  ForEachBufferRecord(*ctx.buffers, [&](SwBufferRecord& record) { CallIfSet(record.release, record, ctx); });
}

}  // namespace zrv::gl
