// How a drawable follows its window.
#include <algorithm>

#include "opengl/context/context.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/device/monitors.h"
#include "opengl/kernel/drawable/buffers.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/page_flip.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/context_handle.h"
#include "opengl/state/drawable_format.h"
#include "opengl/state/drawable_layer.h"

namespace zrv::gl {
namespace {

Rect ToRect(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

Rect ScreenRectOf(const Drawable& drawable) { return drawable.Bounds().Moved(drawable.originX, drawable.originY); }

// In screen coordinates. A window without a client area still gets one pixel, so that it always has buffers.
std::optional<Rect> QueryClientArea(HWND window) {
  RECT client;
  POINT origin{0, 0};
  if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin)) return std::nullopt;
  // A client rectangle starts at 0, 0, so right and bottom are its width and height. A minimized
  // window's 0 by 0 becomes 1 by 1.
  return Rect{0, 0, std::max<int32_t>(client.right, 1), std::max<int32_t>(client.bottom, 1)}.Moved(origin.x, origin.y);
}

// Without any rectangle the engine would copy everything, so "nothing" is one empty rectangle.
void Hide(Drawable& drawable) {
  for (OwnedArray<Rect>* region : {&drawable.visibleRegion, &drawable.clipRects}) {
    std::ranges::fill(*region, Rect{});
    if (region->empty()) std::ignore = region->Allocate(1);
  }
}

void UpdateVisibleRegion(Drawable& drawable) {
  drawable.UpdateClipRegion(drawable);
  const size_t count = drawable.clipRects.size();
  // The array is replaced only when the number of rectangles changes; otherwise the new ones
  // overwrite the old in place.
  if (drawable.visibleRegion.size() == count || drawable.visibleRegion.Allocate(count)) {
    std::ranges::copy(drawable.clipRects, drawable.visibleRegion.begin());
  } else {
    // Without memory for the new count, the old rectangles no longer describe the window, so they
    // are emptied rather than drawn through.
    std::ranges::fill(drawable.visibleRegion, Rect{});
  }
}

// A single visible rectangle as large as the window means that nothing overlaps it. The window
// must also match one display exactly: one that spans two displays, or is a pixel larger, does not
// count.
bool CoversItsMonitor(const Drawable& drawable) {
  const bool unobscured = drawable.visibleRegion.size() == 1 && drawable.visibleRegion[0] == drawable.Bounds();
  return unobscured && std::ranges::count(drawable.displays, ScreenRectOf(drawable)) > 0;
}

// Supersampling is given up while the window is so large that the engine could not address the scaled buffers.
void FitSupersampling(Drawable& drawable) {
  SupersampleState& supersample = drawable.supersample;
  const float limit = drawable.layer->sizeLimit;
  // Decided afresh from the mode each time, so supersampling returns once the window has shrunk.
  // With a scale of 2 and a limit of 2048, a width of 1024 fits and 1025 does not.
  supersample.enabled = supersample.mode != 0;
  if (supersample.Scaled()) {
    supersample.enabled = static_cast<float>(drawable.width) * supersample.scale.x <= limit &&
                          static_cast<float>(drawable.height) * supersample.scale.y <= limit;
  }
}

// Slot 0 is for the primary monitor and slot 1 for any other; a monitor whose query fails counts
// as not primary. Returning TRUE keeps the enumeration going.
BOOL CollectDisplay(HMONITOR monitor, HDC, LPRECT area, LPARAM data) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  const bool primary = KifGetMonitorInfo(monitor, &info) && (info.dwFlags & MONITORINFOF_PRIMARY);
  reinterpret_cast<Drawable*>(data)->displays[primary ? 0 : 1] = ToRect(*area);
  return TRUE;
}

}  // namespace

void IcdCheckSingleMonitor(Drawable& drawable) {
  // The second slot starts empty, so with one monitor nothing can lie on it and the answer is
  // kSingle.
  drawable.displays = {Rect{0, 0, KifGetSystemMetrics(SM_CXSCREEN), KifGetSystemMetrics(SM_CYSCREEN)}, Rect{}};
  if (HasSeveralMonitors())
    KifEnumDisplayMonitors(nullptr, nullptr, CollectDisplay, reinterpret_cast<LPARAM>(&drawable));

  const auto liesOn = [&](int display) {
    return !drawable.IsPbuffer() && !ScreenRectOf(drawable).Intersection(drawable.displays[display]).Empty();
  };
  using enum MonitorConfiguration;
  // A pbuffer, or a window on neither display, also counts as kSingle. With displays side by side
  // at 0 to 1024 and 1024 to 2048, a window from 1000 to 1100 is kSpanning.
  drawable.monitors = !liesOn(1) ? kSingle : liesOn(0) ? kSpanning : kSecond;
}

// Only records what has changed; the buffers keep their old size until IcdResizeDrawable acts on
// the flags set here.
void IcdUpdateDrawableGeometry(Drawable& drawable) {
  if (!drawable.window) return;
  const std::optional<Rect> area = drawable.windowDestroyed ? std::nullopt : QueryClientArea(drawable.window);
  if (!area) {
    Hide(drawable);
    drawable.flip.fullScreen = false;
    return;
  }

  if (*area != ScreenRectOf(drawable)) {
    // Both flags accumulate, so several looks at the window before the next IcdResizeDrawable lose
    // no change.
    drawable.resized |= area->Width() != drawable.width || area->Height() != drawable.height;
    drawable.width = area->Width();
    drawable.height = area->Height();
    drawable.moved |= area->left != drawable.originX || area->top != drawable.originY;
    IcdMoveDrawableBuffers(drawable, area->left, area->top);
  }
  // Done even when the rectangle is unchanged, since another window may have covered this one.
  // CoversItsMonitor reads the result, so it has to come first.
  UpdateVisibleRegion(drawable);
  drawable.flip.fullScreen = drawable.format->doubleBuffered && CoversItsMonitor(drawable);
}

bool IcdResizeDrawable(Drawable& drawable) {
  // Reading a flag clears it, so each move or resize is reported to the contexts once.
  if (std::exchange(drawable.moved, false)) IcdMarkContexts(drawable, kDrawableBuffersChanged);
  if (!std::exchange(drawable.resized, false)) return false;

  // The screen must stop showing these buffers, and the engine must finish with them, before they
  // are replaced.
  KifUnflipPrimary(drawable);
  IcdWaitForDrawable(drawable);
  FitSupersampling(drawable);
  // A failure zeroes the size. As the client area is at least 1 by 1, the next comparison differs
  // and sets resized again.
  if (!KifResizeDrawableBuffers(drawable, drawable.width, drawable.height)) {
    // Nothing is drawn into an empty drawable, and the next look at the window tries again.
    drawable.width = drawable.height = 0;
    drawable.flip.fullScreen = false;
    Hide(drawable);
  }
  IcdMarkContexts(drawable, kDrawableResized);
  return true;
}

void IcdHandleWindowChange(Drawable& drawable) {
  if (!drawable.window || drawable.resizeInProgress) return;
  const HardwareLock lock;
  if (!lock) return;
  IcdUpdateDrawableGeometry(drawable);
  IcdResizeDrawable(drawable);
  // Page flipping is evaluated again only when its present mode disagrees with what the window now
  // allows.
  if (drawable.flip.fullScreen != drawable.flip.pageFlipMode) KifEvaluatePageFlipping(drawable);
}

void IcdRefreshAllDrawables() {
  const HardwareLock lock;
  if (!lock) return;
  for (Drawable* drawable = IcdFirstDrawable(); drawable; drawable = drawable->next) IcdNoteWindowChange(*drawable);
}

void IcdNoteWindowChange(Drawable& drawable) {
  // Buffers are replaced by the threads that draw into them. Only a flipped screen cannot wait for that.
  IcdMarkContexts(drawable, kDrawableMoved);
  if (drawable.flip.pageFlipMode) KifUnflipPrimary(drawable);
}

void IcdMarkContexts(Drawable& drawable, uint32_t changes) {
  for (ContextHandleRecord* handle = drawable.contexts; handle; handle = handle->nextOnDrawable) {
    // Bits are added, never cleared here, so a change that a context has not yet handled survives
    // later ones.
    handle->pendingChanges |= changes;
  }
}

}  // namespace zrv::gl
