// Buffer swaps, and the presentation of an offscreen front buffer.
#include <algorithm>
#include <utility>

#include "opengl/base/call_if_set.h"
#include "opengl/base/current_context.h"
#include "opengl/base/errors.h"
#include "opengl/context/context.h"
#include "opengl/context/state_change.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/buffers.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/fast_swap.h"
#include "opengl/kernel/drawable/page_flip.h"
#include "opengl/kernel/drawable/present.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/context_handle.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/drawable_format.h"
#include "opengl/state/layer_procs.h"

namespace zrv::gl {
namespace {

// An application that draws faster than the engine would otherwise run many frames ahead of what its user sees.
Timestamp& TakeSwapSlot(Drawable& drawable) {
  // A slot of 0 is free and, being the smallest, is taken without a wait. With {7, 0, 9} the
  // second is returned at once; with {7, 8, 9} the call waits for 7 and frees its slot. The number
  // of slots is thus the limit of frames in flight.
  Timestamp& oldest = *std::ranges::min_element(drawable.swapsInFlight);
  if (oldest != 0) KifWaitUntilPassed(*drawable.device, std::exchange(oldest, 0));
  return oldest;
}

// False when the copy to the screen, or the look at the window's visible region before it, found no memory, so that
// the frame is not shown.
bool ShowBackBuffer(Drawable& drawable) {
  // Resolving comes before the swap, which needs the finished picture. A swap of the overlay
  // leaves the main back buffer alone.
  if (drawable.supersample.Active() && !drawable.swappingOverlay) {
    IcdCopyBufferRect(drawable, *drawable.backLeft, nullptr, ResolveDirection::kIntoResolveBuffer);
  }
  Timestamp& submitted = TakeSwapSlot(drawable);
  // Cleared first, so that the test at the end sees only what this swap left.
  drawable.copyStarved = false;
  if (drawable.flip.flippable && !drawable.swappingOverlay) {
    KifFlipBuffers(drawable, &submitted);
    IcdMarkContexts(drawable, kDrawableBuffersChanged);
    // After a flip the offscreen front lags behind the screen. The copy is put off until
    // IcdSyncFrontBuffer finds this bit.
    if (drawable.offscreenFrontAllocated) drawable.frontSync |= kFrontNeedsBack;
  } else {
    drawable.procs.Swap(drawable, &submitted);
  }
  KifReleaseOnDemandBackBuffer(drawable);
  return !std::exchange(drawable.copyStarved, false) && !drawable.regionUnread;
}

}  // namespace

GlContext* IcdCurrentContextOn(const Drawable& drawable) {
  GlContext* ctx = CurrentContextOrNull();
  return ctx && ctx->drawable == &drawable ? ctx : nullptr;
}

// False when the lock is not had, the drawable has no width or the frame found no memory; only the
// last sets an error here.
bool IcdSwapDrawable(Drawable& drawable) {
  const HardwareLock lock;
  if (!lock) return false;
  // This concerns the current context even if it draws to another drawable.
  if (GlContext* ctx = CurrentContextOrNull()) CallIfSet(ctx->layer->ParkOpenPrimitive, *ctx);
  KifApplyPendingFastSwap();

  // A frame that was drawn for another size or display mode is not shown; that is no failure.
  const bool rebuilt = IcdHandleDisplayChange(drawable);
  IcdUpdateDrawableGeometry(drawable);
  // Taken after the geometry is brought up to date and before the window change is handled.
  const bool stale = rebuilt || drawable.resized;
  IcdHandleWindowChange(drawable);
  if (drawable.width == 0) return false;

  const bool hasBackBuffer = drawable.format->doubleBuffered && !drawable.settings.backToFront;
  // ShowBackBuffer runs only for a fresh frame in a real back buffer of a living window. The other
  // cases count as shown.
  const bool shown = !hasBackBuffer || stale || drawable.windowDestroyed || ShowBackBuffer(drawable);

  if (GlContext* ctx = IcdCurrentContextOn(drawable)) {
    // The exchange takes the pending changes in one atomic step, so one that arrives later is kept
    // for the next look.
    if (ctx->handle->pendingChanges.exchange(0) != 0) IcdApplyResize(*ctx);
    CoreMarkDirty(*ctx, DirtyBitB::kSwap, DirtyBitB::kRenderTarget);
  }
  if (!shown) IcdSetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return shown;
}

void IcdSwapAllDrawables() {
  const HardwareLock lock;
  if (!lock) return;
  // The outer lock is held for the whole walk, and IcdSwapDrawable takes it again inside, so the
  // lock has to nest.
  for (Drawable* drawable = IcdFirstDrawable(); drawable; drawable = drawable->next) {
    if (!drawable->IsPbuffer()) IcdSwapDrawable(*drawable);
  }
}

void IcdSyncFrontBuffer(Drawable& drawable) {
  const HardwareLock lock(drawable.EmulatesWindowFront());
  if (!lock || !drawable.EmulatesWindowFront()) return;
  // The needs are taken and cleared together. The window is copied before the back buffer, so
  // where both are due the back buffer's contents win.
  const uint32_t needs = std::exchange(drawable.frontSync, drawable.frontSync & ~(kFrontNeedsBack | kFrontNeedsWindow));
  if (needs & kFrontNeedsWindow) drawable.procs.CopyWindowToFront(drawable);
  if (needs & kFrontNeedsBack) KifSyncFrontFromBack(drawable);
  // Tells IcdPresentFrontBuffer that there is something to present.
  drawable.frontSync |= kFrontDrawn;
}

void IcdPresentFrontBuffer(Drawable& drawable) {
  if (!drawable.EmulatesWindowFront()) return;
  const HardwareLock lock;
  if (!lock || (drawable.frontSync & (kFrontDrawn | kFrontSyncSuspended)) != kFrontDrawn) return;
  // While this bit is set, a nested call during PresentFront returns at the test above.
  drawable.frontSync |= kFrontSyncSuspended;
  if (drawable.offscreenFrontAllocated && !drawable.windowDestroyed) drawable.procs.PresentFront(drawable);
  drawable.frontSync &= ~(kFrontDrawn | kFrontSyncSuspended);
}

}  // namespace zrv::gl
