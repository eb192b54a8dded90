// A plain picture of a window and everything in it, as the system's controls show their state: layout, texts and
// values, without a theme. A window of a class that is not the system's shows only its children.
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "platform/adapter/image.h"

namespace sim {

// A top-level window with a caption gets a title bar above its client area.
Image PictureOf(HWND window);

// Where a tab control shows its tabs, in its client coordinates: a rectangle for each tab, empty for one scrolled out
// of the row, and the two scroll arrows when the tabs do not all fit. The row starts on the right of a control laid
// out from right to left.
struct TabRow {
  std::vector<RECT> tabs;
  std::optional<RECT> back, forward;
};
TabRow TabRowOf(HWND tabs);

}  // namespace sim
