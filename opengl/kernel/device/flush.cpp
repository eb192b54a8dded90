/*
 * Ends the current command buffer, has it executed and prepares the next one.
 * KifFlushCommandBuffer takes the hardware lock and either passes the buffer to
 * SubmitAndReplaceBuffer or, when it holds nothing worth sending, rewinds it; StartBuffer then
 * writes the full state again. A submission goes through the ring where that is possible and
 * through the driver otherwise. The flags in ctx.commands steer the path: submitting turns a
 * nested flush into a rewind, and a buffer that must not run is submitted with a length of 0.
 */
#include "opengl/kernel/device/flush.h"

#include <algorithm>

#include "opengl/base/call_if_set.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/direct_ring.h"
#include "opengl/kernel/device/filler_packets.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/device/stream_chunks.h"
#include "opengl/kernel/device/submit.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/present.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/context_handle.h"
#include "opengl/state/device.h"
#include "opengl/state/draw_buffer_state.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/frame_state.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/layer_query_slots.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/submission_settings.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/vertex_path_settings.h"

namespace zrv::gl {
namespace {

// Up to this generation, drawing into front and back at once takes two submissions of the same
// buffer.
constexpr int kLastGenerationWithOneColourTarget = 2;
constexpr int32_t kWaitOnRingProgress = 2;  // A value of the wait-after-flush setting.

// A draw packet has at most this many data words, each of two indices, and its set-up needs some room besides.
constexpr size_t kLongestIndexRun = 0x3FFE;
constexpr size_t kDrawSetUpDwords = 64;

// A buffer that will not execute or is to be discarded also takes the submission path, where its
// length becomes 0 and it is replaced; other buffers without drawing are rewound and used again.
bool NeedsSubmission(const GlContext& ctx) {
  const CommandBufferState& commands = *ctx.commands;
  return ctx.cursor->HoldsDrawing() || !commands.WillExecute() || commands.DiscardNextSubmit;
}

// Each bit is cleared before its copy, which may flush again.
void SyncFrontBuffer(const GlContext& ctx, Drawable& drawable) {
  // Answers whether the bit was set and clears it in the same step, leaving the other bits alone.
  const auto take = [&](uint32_t bit) {
    return (std::exchange(drawable.frontSync, drawable.frontSync & ~bit) & bit) != 0;
  };
  const GLenum drawBuffer = ctx.drawBuffers->resolved[0];
  const bool drawsFront = drawBuffer == GL_FRONT || drawBuffer == GL_FRONT_AND_BACK;
  // While syncing is suspended, a context that draws to the front takes the second branch, as one
  // that draws to the back does.
  if (drawsFront && (drawable.frontSync & kFrontSyncSuspended) == 0) {
    if (take(kFrontNeedsBack)) KifSyncFrontFromBack(drawable);
    drawable.frontSync |= kFrontDrawn;
  } else if (take(kFrontNeedsWindow)) {
    drawable.procs.CopyWindowToFront(drawable);
  }
}

// Answers the number of bytes to execute.
uint32_t CloseBuffer(GlContext& ctx) {
  CommandCursor& cursor = *ctx.cursor;
  *cursor.CommandWritePointer++ = NopHeader(2);
  *cursor.CommandWritePointer++ = 0;
  // The length is taken after this hook and the occlusion hook, so that whatever they write is
  // counted, and before the primitive is cancelled.
  CallIfSet(ctx.layer->ResumeOpenPrimitive, ctx);
  if (ctx.features->occlusionTestActive) CallIfSet(ctx.layerQueries->CollectOcclusionTest, ctx);
  const auto dwords = static_cast<uint32_t>(cursor.CommandWritePointer - cursor.CommandBufferStart);
  CallIfSet(ctx.layer->CancelOpenPrimitive, ctx);
  return dwords * sizeof(uint32_t);
}

const DrawableBuffer* CurrentDrawBuffer(const GlContext& ctx) {
  const SwColorBufferRecord* surface = ctx.surfaces->DrawSurfaces[0];
  return surface != nullptr ? surface->buffer : nullptr;
}

// The driver has to know the window only while the context draws into a surface that other windows have a share in.
// Without a colour target the binding stays as it was: depth and stencil may still lie in the screen's block.
void UpdateWindowBinding(GlContext& ctx, const DrawableBuffer* target) {
  if (target == nullptr) return;
  const bool needed = !target->isPrivate;
  // Only a change reaches the driver; the flag takes its new value before the call.
  if (std::exchange(ctx.commands->WindowBound, needed) == needed) return;
  if (needed) {
    KifBindWindow(*ctx.device, ctx.handle->window, ctx.drawable->hasOverlay ? WindowBindRecord::kOverlay : 0);
  } else {
    KifUnbindWindow(*ctx.device);
  }
}

uint32_t SubmissionFlags(const GlContext& ctx, const DrawableBuffer* target) {
  const KifDevice& device = *ctx.device;
  uint32_t flags = 0;
  if (target != nullptr && target->isWindow && device.HasCap(QbxCapsRecord::kGuardsPrimarySurface)) {
    flags |= SubmissionRecord::kWritesPrimary;
  }
  if (ctx.commands->WindowBound && ctx.commands->CommandBufferFresh) {
    if (device.CapFlag25) flags |= SubmissionRecord::kFreshUnderCapability25;
    if (device.CapFlag27) flags |= SubmissionRecord::kFreshUnderCapability27;
  }
  // A buffer in a ring region remains claimed by this client, so the driver must not take it back
  // after the submission.
  if (ctx.commands->CurrentRingRegion != nullptr) {
    flags |= SubmissionRecord::kKeepBuffer | SubmissionRecord::kStampWhenCompleted | SubmissionRecord::kStampWhenRead;
  }
  return flags;
}

// Any failure of the direct path falls through to the driver, including the one for a layer that
// has no ring writer. The addresses are filled in for the direct path alone.
QbxStatus Submit(GlContext& ctx, SubmissionRecord& record) {
  const CommandBufferState& commands = *ctx.commands;
  if (commands.CurrentRingRegion != nullptr && (commands.DRM_flags & CommandBufferState::kSubmitThroughRing)) {
    record.cpuAddress = Address32(commands.ExecutedBuffer(*ctx.cursor));
    record.gpuAddress = commands.CommandBufferGpuAddress;
    ctx.device->ring.DirectRingWriter = ctx.layer->MemoryBlitCallback;
    if (KifSubmitDirect(*ctx.device, record) == KIF_STATUS_OK) return KIF_STATUS_OK;
  }
  return KifSubmitWithRecovery(*ctx.device, *ctx.drawable, record);
}

// With a region it is enough to wait for this one timestamp. Without one, everything submitted has
// to drain.
void WaitForSubmission(GlContext& ctx, Timestamp timestamp, bool onRingProgress) {
  if (onRingProgress && ctx.commands->CurrentRingRegion != nullptr) {
    KifWaitForRingCompletion(*ctx.device, timestamp);
  } else {
    KifDrainDirectRing(*ctx.device);
  }
}

// GL_FRONT_AND_BACK on a chip with one colour target: the same packets run again, patched to draw into the front.
Timestamp SubmitTwice(GlContext& ctx, SubmissionRecord second) {
  // Without the flag the driver could give the buffer to another client between the passes.
  SubmissionRecord first = second;
  first.flags |= SubmissionRecord::kKeepBuffer;
  if (Submit(ctx, first) != KIF_STATUS_OK || first.bytes == 0) {
    // The first pass asked the driver to keep the buffer, so when no second pass follows, a buffer
    // outside a ring region has to be released here.
    if (ctx.commands->CurrentRingRegion == nullptr) KifReleaseCommandBuffer(*ctx.device, second);
    return first.timestamp;
  }
  // The patches change the buffer in place, so the engine must have finished the first pass before
  // they are applied.
  WaitForSubmission(ctx, first.timestamp, true);
  CallIfSet(ctx.layer->ApplyPatchList, ctx, PatchPass::kRepeatSubmission);
  // The back buffer may have been private while the front is shared. An existing binding is left
  // alone, since a private front would otherwise end it.
  if (!ctx.commands->WindowBound) UpdateWindowBinding(ctx, ctx.drawable->frontLeft);
  Submit(ctx, second);
  // If the second pass received no timestamp, the first one's still stands.
  return std::max<Timestamp>(first.timestamp, second.timestamp);
}

// Answers 0 when the driver took nothing.
Timestamp SubmitKernelBuffer(GlContext& ctx, SubmissionRecord record) {
  CommandBufferState& commands = *ctx.commands;
  // With a length of 0 nothing is executed, but the hooks and the submission below still take
  // their course.
  if (!commands.LayerBufferInKernel || !commands.BufferSurfaceValid) record.bytes = 0;
  CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
  CallIfSet(ctx.layer->ApplyPatchList, ctx, PatchPass::kFirstSubmission);
  // Copied after the patches, so that the shadow holds the words as they are submitted.
  if (commands.ShadowActive)
    std::copy(ctx.cursor->CommandBufferStart, ctx.cursor->CommandWritePointer, commands.ShadowCopyTarget);
  // The request to discard holds for one submission, so it is cleared as it is read.
  if (std::exchange(commands.DiscardNextSubmit, false)) record.bytes = 0;

  if (ctx.surfaces->DrawFrontAndBack && ctx.generation <= kLastGenerationWithOneColourTarget) {
    return SubmitTwice(ctx, record);
  }
  Submit(ctx, record);
  return record.timestamp;
}

void SubmitAndReplaceBuffer(GlContext& ctx) {
  CommandBufferState& commands = *ctx.commands;
  // This may flush, so it has to come before the buffer is measured and before submitting is set,
  // from where on a nested flush would only rewind.
  SyncFrontBuffer(ctx, *ctx.drawable);
  const uint32_t bytes = CloseBuffer(ctx);
  const DrawableBuffer* target = CurrentDrawBuffer(ctx);
  UpdateWindowBinding(ctx, target);

  if (commands.KernelCommandBuffer) {
    commands.submitting = true;
    const Timestamp submitted = SubmitKernelBuffer(
        ctx, {.flags = SubmissionFlags(ctx, target), .handle = commands.CommandBufferHandle, .bytes = bytes});
    commands.submitting = false;
    // A result of 0 must not replace the last real timestamp, which the waits and the region's
    // last use below rely on.
    if (submitted != 0) commands.LastSubmitTimestamp = submitted;
  } else {
    KifFreeSystemCommandBuffer(commands, *ctx.cursor);
  }

  // 0 means no wait, 2 waits for the ring's progress, and any other value drains the ring.
  if (const int32_t wait = ctx.submissionSettings->waitAfterFlush; wait != 0) {
    WaitForSubmission(ctx, commands.LastSubmitTimestamp, wait == kWaitOnRingProgress);
  }
  // Has to be stored before the next buffer is acquired: KifFindReusableRingSlot hands out a
  // region as soon as the completed timestamp reaches this value.
  if (commands.CurrentRingRegion != nullptr) LastUseOf(*commands.CurrentRingRegion).store(commands.LastSubmitTimestamp);
  KifStampPendingFence(commands);

  // Only a context without a ring region can fail to get a buffer.
  static_cast<void>(KifAcquireNextCommandBuffer(ctx));
  if (ctx.vertexPathSettings->FastTclEnabled) CallIfSet(ctx.layer->ReallocateCommandBuffer, ctx);
}

void StartBuffer(GlContext& ctx) {
  CommandBufferState& commands = *ctx.commands;
  CallIfSet(ctx.layer->ResetPatchList, ctx);
  commands.layerBufferWord = 0;
  commands.CommandBufferFresh = true;
  commands.CommandBufferUsed = false;
  if (!commands.BufferSurfaceValid && ctx.drawable != nullptr) CallIfSet(ctx.layerValidation->UpdateDrawSurface, ctx);
  // Emptied again, so that entries from the surface update, if there are any, do not stay.
  CallIfSet(ctx.layer->ResetPatchList, ctx);

  commands.PrimitiveBudget = 0;
  if (ctx.layerValidation->EmitFullState != nullptr) {
    commands.EmittingFullState = true;
    ctx.layerValidation->EmitFullState(ctx);
    // Raising the free space to at least 64 first keeps the subtraction from wrapping. With 1000
    // dwords free, 936 remain and give 1872 indices; with 50 free the budget is 0; with 20000 free
    // the packet limit applies and gives 32764.
    const size_t room = std::max(ctx.cursor->FreeDwords(), kDrawSetUpDwords) - kDrawSetUpDwords;
    commands.PrimitiveBudget = 2 * static_cast<uint32_t>(std::min(room, kLongestIndexRun));
  }
  ctx.cursor->CommandStateMark = ctx.cursor->CommandWritePointer;
  // Remembers whether this buffer began with a valid surface; if not, SubmitKernelBuffer will
  // execute none of it.
  commands.BufferSurfaceValid = commands.DrawSurfaceValid;
  ctx.frame->EarlySwapFlag = false;
}

// Drops the contents by moving both the write pointer and the state mark to the start.
void Rewind(CommandCursor& cursor) { cursor.CommandWritePointer = cursor.CommandStateMark = cursor.CommandBufferStart; }

}  // namespace

void KifFlushCommandBuffer(GlContext& ctx) {
  CommandBufferState& commands = *ctx.commands;
  CommandCursor& cursor = *ctx.cursor;
  // Without a buffer there is nothing to flush.
  if (cursor.CommandBufferStart == nullptr) return;
  CallIfSet(ctx.layer->ParkOpenPrimitive, ctx);
  const HardwareLock lock;
  // The caller counts on room whatever happens. A flush from within the repair of a drawable finds a buffer that is
  // about to be retired unexecuted.
  if (!lock || commands.submitting) {
    Rewind(cursor);
    CallIfSet(ctx.layer->ResetPatchList, ctx);
    return;
  }
  if (ctx.drawable != nullptr && NeedsSubmission(ctx)) {
    CallIfSet(ctx.layerLists->VetchNoteFlushEnd, ctx, cursor.CommandWritePointer);
    SubmitAndReplaceBuffer(ctx);
  } else {
    Rewind(cursor);
    // The submission path stamps the pending fence itself; when it is skipped, the fence would
    // otherwise stay pending.
    KifStampPendingFence(commands);
  }
  StartBuffer(ctx);
  CallIfSet(ctx.layerLists->VetchNoteFlushStart, ctx, cursor.CommandBufferStart);
  // Refreshed before the chunks are retired, so that the newest completed timestamp is the one
  // passed on.
  KifRefreshCompletedTimestamp(*ctx.device);
  KifRetireStreamChunks(ctx, commands.LastSubmitTimestamp, ctx.device->lastCompleted);
}

}  // namespace zrv::gl
