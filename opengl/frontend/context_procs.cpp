/*
 * Implements the generic procedures by which a context submits commands, waits for the hardware,
 * follows its window and recovers video memory, and stores them in the context's slots, where a
 * layer may replace them. Submitting needs an acquired command buffer, and without one the flushes
 * send nothing. Viewport changes go through UpdateViewport, whether the application or a resize
 * asks for them.
 */
#include "opengl/frontend/context_procs.h"

#include "opengl/base/call_if_set.h"
#include "opengl/context/context.h"
#include "opengl/context/state_change.h"
#include "opengl/core/transform/viewport.h"
#include "opengl/frontend/context_lifecycle.h"
#include "opengl/kernel/device/copy_memory.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/window_mapping.h"
#include "opengl/texture/object/texture_memory.h"

namespace zrv::gl {
namespace {

void SubmitCommands(GlContext& ctx) {
  if (ctx.commands->CommandBufferAcquired) KifFlushCommandBuffer(ctx);
}

void FlushContext(GlContext& ctx) {
  SubmitCommands(ctx);
  if (ctx.drawable) IcdPresentFrontBuffer(*ctx.drawable);
}

void FlushForCpuAccess(GlContext& ctx) {
  if (!ctx.commands->CommandBufferAcquired) return;
  // Comes before the submission, so that commands it may add still go out with this buffer and are
  // covered by the wait.
  CallIfSet(ctx.layer->FlushRenderCaches, ctx);
  KifFlushCommandBuffer(ctx);
  IcdWaitForIdle(ctx);
}

void FinishContext(GlContext& ctx) {
  FlushForCpuAccess(ctx);
  if (ctx.drawable) IcdPresentFrontBuffer(*ctx.drawable);
}

void UpdateViewport(GlContext& ctx) {
  CoreUpdateViewport(ctx);
  ctx.procs->UpdateWindowClip(ctx);

  const Bounds<int32_t>& viewport = ctx.mapping->WindowViewportBounds;
  const Bounds<int32_t>& clip = ctx.mapping->WindowScissorBounds;
  // Shared edges count as inside: a viewport from 0 to 640 fits a clip from 0 to 640, and one from
  // -1 to 640 does not.
  const bool inside = viewport.left >= clip.left && viewport.right <= clip.right && viewport.top >= clip.top &&
                      viewport.bottom <= clip.bottom;
  // State is marked dirty only when the answer changes, so repeated viewport calls with the same
  // outcome add no work here.
  if (std::exchange(ctx.mapping->viewportInsideClip, inside) != inside) CoreMarkDirty(ctx, DirtyBitA::kGeneral);
}

// Applications answer a resize with glViewport, which makes it the moment to look at the window.
bool ApplyViewport(GlContext& ctx) {
  if (!ctx.drawable) return false;
  IcdFollowDrawable(ctx);
  // Comes after IcdFollowDrawable, so that viewport and clip are worked out from the window's
  // present size.
  UpdateViewport(ctx);
  return ctx.drawable->width > 0;
}

// The tail of a resize, above the drawable services.
void FollowNewBuffers(GlContext& ctx) {
  UpdateViewport(ctx);
  CoreMarkDirty(ctx, DirtyBitA::kTransform, DirtyBitB::kScissor, DirtyBitB::kMultisample);
  TexCatchUpWithDisplay(ctx);
}

}  // namespace

void IcdInstallContextProcs(GlContext& ctx) {
  ctx.procs->FlushContext = FlushContext;
  ctx.procs->FinishContext = FinishContext;
  ctx.procs->FlushForCpuAccess = FlushForCpuAccess;
  ctx.procs->CopyMemoryBlock = [](void* to, const void* from, size_t bytes) { KifCopyMemoryBlock(to, from, bytes); };
  // One function serves both slots, as it brings the viewport and the window clip up to date
  // together.
  ctx.procs->ApplyViewport = ctx.procs->ApplyScissorViewport = ApplyViewport;
  ctx.procs->FollowNewBuffers = FollowNewBuffers;
  ctx.procs->RecoverVideoMemory = IcdRecoverContextMemory;
}

}  // namespace zrv::gl
