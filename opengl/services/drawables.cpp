// The process's drawables: one for each window or pbuffer that has a pixel format.
#include "opengl/base/allocation.h"
#include "opengl/base/linked_list.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/buffers.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/fast_swap.h"
#include "opengl/kernel/drawable/page_flip.h"
#include "opengl/kernel/drawable/screen.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/drawable_layer.h"

namespace zrv::gl {
namespace {

// Guarded by the hardware lock, like the links between the drawables.
constinit Drawable* firstDrawable = nullptr;

template <typename Predicate>
Drawable* FindDrawable(Predicate matches) {
  return FindLinked(firstDrawable, &Drawable::next, matches);
}

}  // namespace

Drawable* IcdFirstDrawable() { return firstDrawable; }

Drawable* IcdFindWindowDrawable(HWND window) {
  if (!window) return nullptr;
  // A destroyed window's handle may be reused by the system, so its drawable must not answer for a
  // new window.
  return FindDrawable([&](const Drawable& drawable) { return drawable.window == window && !drawable.windowDestroyed; });
}

Drawable* IcdFindDrawable(HDC dc) {
  // A drawable without a window is known only by its DC. A window can have many DCs, so those are
  // traced back to the window first.
  Drawable* pbuffer = FindDrawable([&](const Drawable& drawable) { return !drawable.window && drawable.dc == dc; });
  return pbuffer ? pbuffer : IcdFindWindowDrawable(WindowFromDC(dc));
}

void IcdReleaseDrawable(Drawable& drawable) {
  const HardwareLock lock;
  if (lock && --drawable.refCount == 0) IcdDestroyDrawable(drawable);
}

void IcdHandleWindowDestroyed(Drawable& drawable) {
  // Kept aside because the release below may free the drawable.
  const HWND window = drawable.window;
  // A context that is still current keeps the drawable, and draws where nothing shows.
  drawable.windowDestroyed = true;
  // With windowDestroyed set, this empties the visible region for any context that stays.
  IcdHandleWindowChange(drawable);
  IcdReleaseDrawable(drawable);
  KifLeaveFastSwap(window);
}

void IcdDestroyAllDrawables() {
  // Each pass unlinks the head, so the loop ends when the list is empty.
  while (Drawable* drawable = firstDrawable) {
    const HWND window = drawable->windowDestroyed ? nullptr : drawable->window;
    IcdDestroyDrawable(*drawable);
    if (window) KifLeaveFastSwap(window);
  }
}

void IcdListDrawable(Drawable& drawable) { PushFront(firstDrawable, drawable, &Drawable::next); }

void IcdDestroyDrawable(Drawable& drawable) {
  // Unlinked first, so the search for another overlay below cannot find this drawable.
  Unlink(firstDrawable, drawable, &Drawable::next);
  if (drawable.procs.Swap) {
    // Flipping ends and the engine goes idle before any memory is freed.
    KifUnflipPrimary(drawable);
    IcdWaitForDrawable(drawable);
    IcdDiscardDrawableMemory(true, drawable);
    KifFreeDrawableScratchSurface(drawable);
    KifFreeDrawableBuffers(drawable);
  }
  // The overlay buffers are shared, so only the last drawable with an overlay destroys them.
  if (drawable.hasOverlay && !FindDrawable([](const Drawable& other) { return other.hasOverlay; })) {
    KifDestroySharedBuffers(OverlaySet());
  }
  if (drawable.hardwareReady) KifCloseDrawableHeap(drawable);
  if (drawable.layer->Release) drawable.layer->Release(drawable);
  // The device closes after the buffers and the heap have been given back.
  if (drawable.device) KifCloseDevice(*drawable.device);
  if (drawable.fastSwapMutex) CloseHandle(drawable.fastSwapMutex);
  if (drawable.window && drawable.dc) ReleaseDC(drawable.window, drawable.dc);
  IcdDelete(&drawable);
}

}  // namespace zrv::gl
