#include "kernel/display/window_tracker.h"

#include "kernel/display/qbx/ring.h"

namespace zrv::disp {
namespace {

void ReadState(TrackedWindow& window, WNDOBJ& object) {
  constexpr ULONG kMaxRectangles = 4096;
  window.area = object.rclClient;
  const ULONG count = WNDOBJ_cEnumStart(&object, CT_RECTANGLES, CD_ANY, kMaxRectangles);
  if (!window.visible.Reset(count <= kMaxRectangles ? count : 0)) return;

  for (RECT& rectangle : window.visible.Elements()) {
    ENUMRECTS one{};
    WNDOBJ_bEnum(&object, sizeof one, &one.c);
    rectangle = one.arcl[0];
  }
}

}  // namespace

bool WindowTracker::Track(SURFOBJ& surface, uint32_t id) {
  if (Find(id) != nullptr) return true;
  TrackedWindow* window = windows_.Add(*this, id);
  if (window == nullptr) return false;

  WNDOBJ* object = EngCreateWnd(&surface, reinterpret_cast<HWND>(uintptr_t{id}), OnChange, WO_RGN_CLIENT, 0);
  if (object == nullptr || reinterpret_cast<intptr_t>(object) == -1) {
    windows_.Remove(*window);
    return false;
  }
  WNDOBJ_vSetConsumer(object, window);
  ReadState(*window, *object);
  return true;
}

void WindowTracker::OnChange(WNDOBJ* object, FLONG change) {
  auto* window = object != nullptr ? static_cast<TrackedWindow*>(object->pvConsumer) : nullptr;
  if (window == nullptr) return;

  WindowTracker& tracker = window->tracker;
  tracker.ring_.Recall();
  if (change == WOC_DELETE) {
    tracker.windows_.Remove(*window);
  } else {
    ReadState(*window, *object);
  }
}

}  // namespace zrv::disp
