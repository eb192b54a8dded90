// Follows the position and visible region of the windows that clients draw into.
#pragma once

#include <winddi.h>

#include <cstdint>

#include "kernel/display/object_list.h"

namespace zrv::disp {

class Ring;
class WindowTracker;

struct TrackedWindow {
  WindowTracker& tracker;
  uint32_t id;
  RECT area{};
  // Empty, too, when there was no memory for the list: drawing nothing is the safe mistake.
  EngineArray<RECT> visible{};
  WNDOBJ* object = nullptr;
  // Until the list has been read, the window counts as changed, so that its client names it again and it is read.
  bool regionRead = false;
};

class WindowTracker {
 public:
  explicit WindowTracker(Ring& ring) : ring_(ring) {}

  // The engine ends the tracking, when the window or the surface goes. False while the window's region is unread.
  bool Track(SURFOBJ& surface, uint32_t id);
  const TrackedWindow* Find(uint32_t id) const { return windows_.Find(&TrackedWindow::id, id); }

 private:
  static void OnChange(WNDOBJ* object, FLONG change);

  Ring& ring_;
  ObjectList<TrackedWindow> windows_;
};

}  // namespace zrv::disp
