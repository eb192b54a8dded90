#include "kernel/display/window_tracker.h"

#include "kernel/display/qbx/ring.h"

namespace zrv::disp {
namespace {

bool ReadState(TrackedWindow& window) {
  constexpr ULONG kMaxRectangles = 4096;
  window.area = window.object->rclClient;
  const ULONG count = WNDOBJ_cEnumStart(window.object, CT_RECTANGLES, CD_ANY, kMaxRectangles);
  window.regionRead = window.visible.Reset(count <= kMaxRectangles ? count : 0);
  if (!window.regionRead) return false;

  for (RECT& rectangle : window.visible.Elements()) {
    ENUMRECTS one{};
    WNDOBJ_bEnum(window.object, sizeof one, &one.c);
    rectangle = one.arcl[0];
  }
  return true;
}

}  // namespace

bool WindowTracker::Track(SURFOBJ& surface, uint32_t id) {
  if (TrackedWindow* known = windows_.Find(&TrackedWindow::id, id)) return known->regionRead || ReadState(*known);
  TrackedWindow* window = windows_.Add(*this, id);
  if (window == nullptr) return false;

  WNDOBJ* object = EngCreateWnd(&surface, reinterpret_cast<HWND>(uintptr_t{id}), OnChange, WO_RGN_CLIENT, 0);
  if (object == nullptr || reinterpret_cast<intptr_t>(object) == -1) {
    windows_.Remove(*window);
    return false;
  }
  WNDOBJ_vSetConsumer(object, window);
  window->object = object;
  return ReadState(*window);
}

void WindowTracker::OnChange(WNDOBJ* object, FLONG change) {
  auto* window = object != nullptr ? static_cast<TrackedWindow*>(object->pvConsumer) : nullptr;
  if (window == nullptr) return;

  WindowTracker& tracker = window->tracker;
  tracker.ring_.Recall();
  if (change == WOC_DELETE) {
    tracker.windows_.Remove(*window);
  } else {
    ReadState(*window);
  }
}

}  // namespace zrv::disp
