/*
 * Brings a drawable's pixels to the screen by copying, and fetches the window's pixels back into
 * an off-screen front buffer. Swaps and front presentations first catch up with the window's place
 * and size, then send one source buffer to each screen surface that shows part of the window. The
 * engine does the copying where it can, and the processor steps in when it fails or when the
 * caller asked for it. The entry points run under the hardware lock and answer false if they
 * cannot get it.
 */
#include "opengl/kernel/drawable/present.h"

#include "opengl/base/driver.h"
#include "opengl/base/surface_description.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/engine_copy.h"
#include "opengl/kernel/drawable/screen.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/context_handle.h"
#include "opengl/state/drawable_layer.h"

namespace zrv::gl {
namespace {

// In Show, kEngine is a preference that falls back to the processor, while kProcessor never tries
// the engine.
enum class Copier { kEngine, kProcessor };

// The monitor configuration is looked up only while it is unknown. ForEachScreen depends on it.
void FindMonitors(Drawable& drawable) {
  if (drawable.monitors == MonitorConfiguration::kUnknown) IcdCheckSingleMonitor(drawable);
}

// False when the buffers have just changed size, and so hold nothing to show.
bool CatchUpWithWindow(Drawable& drawable) {
  FindMonitors(drawable);
  IcdUpdateDrawableGeometry(drawable);
  // A window that was moved without its buffers being reallocated carries on to the copy. After a
  // reallocation the contexts are told and this swap is skipped.
  if ((drawable.moved || drawable.resized) && IcdResizeDrawable(drawable)) {
    IcdMarkContexts(drawable, kDrawableResized);
    return false;
  }
  if (IcdRevalidateDrawableBuffers(drawable)) IcdRecoverDrawable(drawable);
  return true;
}

// Calls `copy(screen)` for each buffer that shows a part of the drawable, and answers whether all calls succeeded.
template <typename Copy>
bool ForEachScreen(Drawable& drawable, Copy copy) {
  // Without an emulated front, the front buffer is itself the screen surface.
  if (!drawable.EmulatesWindowFront()) return copy(*drawable.frontLeft);
  const bool onSecond = drawable.monitors == MonitorConfiguration::kSecond && drawable.secondWindowBuffer.HasMemory();
  if (onSecond) return copy(drawable.secondWindowBuffer);
  const bool spans = drawable.monitors == MonitorConfiguration::kSpanning && drawable.secondWindowBuffer.HasMemory();
  // For a spanning window the second screen is copied first and its result kept, so a failure
  // there does not stop the copy to the other screen.
  const bool secondDone = !spans || copy(drawable.secondWindowBuffer);
  return copy(drawable.windowBuffer) && secondDone;
}

// Goes by the drawable's own interval, whereas page flips go by the driver's.
bool WaitsForRetrace(const Drawable& drawable) {
  return drawable.swapInterval == 1 && (drawable.settings.waitForRetrace || HasCapability(kCapsWaitForRetrace));
}

bool Show(Drawable& drawable, DrawableBuffer& source, Copier copier, Timestamp* submitted = nullptr) {
  bool firstScreen = true;
  return ForEachScreen(drawable, [&](DrawableBuffer& screen) {
    EngineCopy copy(drawable, source, screen, submitted);
    // Only the first screen waits, so a window that spans two monitors is held up by one retrace
    // and not by two. The exchange stands first in the condition so that it happens whatever the
    // other tests say.
    if (std::exchange(firstScreen, false) && IsLargeWindow(drawable) && WaitsForRetrace(drawable))
      copy.WaitForRetrace();
    return (copier == Copier::kEngine && copy.CopyVisible()) || KifCpuCopyClipped(drawable, source, screen);
  });
}

bool HasOffscreenFront(const Drawable& drawable) {
  return drawable.EmulatesWindowFront() && drawable.offscreenFrontAllocated;
}

// Refuses supersampled drawables, whose buffers do not match pixel for pixel. In page-flip mode it
// answers true without copying.
bool CopyBackToFrontByCpu(Drawable& drawable) {
  if (drawable.supersample.Active()) return false;
  return drawable.flip.pageFlipMode ||
         IcdCopySurfaceRect(drawable, *drawable.backLeft, drawable.Bounds(), *drawable.frontLeft, drawable.Bounds());
}

// The engine cannot copy samples, so they go through the resolve buffer.
bool CopyBackToFrontResolved(Drawable& drawable) {
  // The resolve buffer is overwritten on the way, and holds the back buffer's image afterwards.
  IcdCopyBufferRect(drawable, *drawable.backLeft, nullptr, ResolveDirection::kIntoResolveBuffer);
  IcdCopyBufferRect(drawable, *drawable.frontLeft, nullptr, ResolveDirection::kFromResolveBuffer);
  return true;
}

// The indices become colours in the surface that is shown, and the front plane takes them over as they are.
bool SwapOverlay(Drawable& drawable, Copier copier, Timestamp* submitted) {
  EngineCopy compose(drawable, drawable.overlayBack, OverlaySet().composite, submitted);
  compose.Use(drawable.layer->BlitSurfaceOneShot);
  EngineCopy toFront(drawable, drawable.overlayBack, drawable.overlayFront, submitted);
  // The front plane is copied only once the composition has succeeded.
  return (copier == Copier::kEngine && compose.CopyVisible() && toFront.CopyVisible()) ||
         KifCpuCopyClipped(drawable, drawable.overlayBack, drawable.overlayFront);
}

bool Swap(Drawable& drawable, Copier copier, Timestamp* submitted) {
  // Cleared before anything can fail, so that an early return leaves no stale timestamp with the
  // caller.
  if (submitted != nullptr) *submitted = 0;
  const HardwareLock lock;
  if (!lock || !CatchUpWithWindow(drawable)) return false;
  if (drawable.swappingOverlay) return SwapOverlay(drawable, copier, submitted);

  // After the swap the front buffer has to hold what is shown.
  if (HasOffscreenFront(drawable)) {
    const bool byEngine = copier == Copier::kEngine && drawable.frontLeft->inVideoMemory;
    byEngine ? KifCopyBackToFrontEngine(drawable) : CopyBackToFrontByCpu(drawable);
  }
  return Show(drawable, drawable.supersample.Active() ? drawable.resolve : *drawable.backLeft, copier, submitted);
}

bool PresentFront(Drawable& drawable, Copier copier) {
  const HardwareLock lock;
  if (!lock || !CatchUpWithWindow(drawable)) return false;
  // Without an off-screen front there is no separate copy to bring to the window, and a flippable
  // drawable is not presented by copying.
  if (!HasOffscreenFront(drawable) || drawable.flip.flippable) return true;

  DrawableBuffer& front = *drawable.frontLeft;
  // A private front buffer of a supersampled drawable holds samples, so it goes through the
  // resolve buffer and that is shown.
  if (!drawable.supersample.Active() || !front.isPrivate) return Show(drawable, front, copier);
  IcdCopyBufferRect(drawable, front, nullptr, ResolveDirection::kIntoResolveBuffer);
  return Show(drawable, drawable.resolve, copier);
}

// Stretches what one screen shows of the window over the same part of a front buffer that is scaled both ways.
bool ExpandWindowToFront(Drawable& drawable, const DrawableBuffer& screen) {
  const DrawableBuffer& front = *drawable.frontLeft;
  if (drawable.layer->CopySurfaceOneShot == nullptr || !front.inVideoMemory) return false;
  const Rect shown = drawable.Bounds().Intersection(AreaOf(drawable, screen));
  // This screen shows nothing of the window. That is a success, since another screen may hold the
  // rest.
  if (shown.Empty()) return true;

  // The shared part is in the drawable's coordinates; the source rectangle needs those of the
  // screen surface.
  const POINT offset = WindowOffsetIn(drawable, screen);
  SurfaceCopyRequest request{IcdDescribeBuffer(drawable, screen), IcdDescribeBuffer(drawable, front), kCopyExpand};
  request.source.rect = shown.Moved(offset.x, offset.y);
  // Multiplying before dividing keeps the integers exact: with an 800 by 600 window and a 1600 by
  // 1200 front, a left edge of 100 becomes 200 and a bottom edge of 150 becomes 300.
  request.destination.rect = {shown.left * front.width / drawable.width, shown.top * front.height / drawable.height,
                              shown.right * front.width / drawable.width,
                              shown.bottom * front.height / drawable.height};
  return drawable.layer->CopySurfaceOneShot(drawable, request);
}

}  // namespace

bool KifSwapEngineCopy(Drawable& drawable, Timestamp* submitted) { return Swap(drawable, Copier::kEngine, submitted); }
bool KifSwapCpuCopy(Drawable& drawable, Timestamp* submitted) { return Swap(drawable, Copier::kProcessor, submitted); }
bool KifPresentFrontEngine(Drawable& drawable) { return PresentFront(drawable, Copier::kEngine); }
bool KifPresentFrontCpu(Drawable& drawable) { return PresentFront(drawable, Copier::kProcessor); }

bool KifCopyWindowToFrontEngine(Drawable& drawable) {
  const HardwareLock lock;
  if (!lock) return false;
  // With no off-screen front the window's pixels need not be fetched, so this is a success.
  if (!HasOffscreenFront(drawable)) return true;
  FindMonitors(drawable);

  const bool copied = ForEachScreen(drawable, [&](const DrawableBuffer& screen) {
    if (drawable.supersample.Scaled() && drawable.frontLeft->isPrivate) return ExpandWindowToFront(drawable, screen);
    return EngineCopy(drawable, screen, *drawable.frontLeft).CopyRect(drawable.Bounds());
  });
  // The processor path turns down scaled drawables, so for them a failed stretch is final.
  return copied || KifCopyWindowToFrontCpu(drawable);
}

bool KifCopyWindowToFrontCpu(Drawable& drawable) {
  const HardwareLock lock;
  if (!lock || drawable.supersample.Scaled()) return false;
  if (!HasOffscreenFront(drawable)) return true;

  DrawableBuffer& front = *drawable.frontLeft;
  if (drawable.supersample.Interleaved() && front.isPrivate) front.fastClearState = 1;
  // The clip region is brought up to date before the processor reads from the screen.
  KifUpdateClipRegion(drawable);
  return ForEachScreen(drawable, [&](DrawableBuffer& screen) {
    // Each screen supplies only its own part, at the same coordinates in source and front. An
    // empty part counts as done.
    const Rect shown = drawable.Bounds().Intersection(AreaOf(drawable, screen));
    return shown.Empty() || IcdCopySurfaceRect(drawable, screen, shown, front, shown);
  });
}

bool KifCopyBackToFrontEngine(Drawable& drawable) {
  const HardwareLock lock;
  if (!lock) return false;
  // Interleaved samples need the detour through the resolve buffer, which the plain copies below
  // do not make.
  if (drawable.supersample.Interleaved()) return CopyBackToFrontResolved(drawable);

  // The visible region is in pixels of the window, which are not those of scaled buffers.
  EngineCopy copy(drawable, *drawable.backLeft, *drawable.frontLeft);
  const bool whole = drawable.supersample.Scaled() || IsLargeWindow(drawable);
  // The fallback refuses supersampled drawables, so a scaled one fails if the engine does.
  return (whole ? copy.CopyAll() : copy.CopyVisible()) || CopyBackToFrontByCpu(drawable);
}

bool KifSyncFrontFromBack(Drawable& drawable) {
  const HardwareLock lock;
  if (!lock) return false;
  // Tests only the allocation, and answers true when there is no front buffer to keep in step.
  if (!drawable.offscreenFrontAllocated) return true;
  return drawable.frontLeft->inVideoMemory ? KifCopyBackToFrontEngine(drawable) : CopyBackToFrontByCpu(drawable);
}

}  // namespace zrv::gl
