#include "setup/zrvhook/placement.h"

#include <array>
#include <cstring>

namespace zrv::hook {
namespace {

// The widest or tallest single display; a larger desktop is a double one.
constexpr int kLargestSingle = 2048;
// Maximised windows lie at or off the corner of the half they were maximised in.
constexpr int kMaximizedInset = 100;

struct SpannedMode {
  int width;
  int height;  // 0: any height.
  bool sideBySide;
};

constexpr std::array kSpannedModes = {
    SpannedMode{640, 960, false},   SpannedMode{800, 1200, false},  SpannedMode{1024, 1536, false},
    SpannedMode{1152, 1728, false}, SpannedMode{1280, 1920, false}, SpannedMode{1280, 2048, false},
    SpannedMode{1280, 480, true},   SpannedMode{1600, 2000, false}, SpannedMode{1600, 2048, false},
    SpannedMode{1600, 2400, false}, SpannedMode{1600, 600, true},   SpannedMode{1792, 2688, false},
    SpannedMode{1920, 2160, false}, SpannedMode{1920, 2400, false}, SpannedMode{2048, 768, true},
    SpannedMode{2304, 0, true},     SpannedMode{2560, 0, true},     SpannedMode{3200, 0, true},
    SpannedMode{3584, 0, true},     SpannedMode{3840, 0, true},
};

int Width(const RECT& rect) { return rect.right - rect.left; }
int Height(const RECT& rect) { return rect.bottom - rect.top; }

bool AllSettingsOff(const HookSharedState& shared) {
  return shared.reports == 0 && shared.fullScreen == 0 && shared.windows == 0 && shared.swapScreens == 0;
}

bool SiblingIsLoaded(const HookSharedState& shared) {
  return shared.siblingModule[0] != '\0' && GetModuleHandleA(shared.siblingModule) != nullptr;
}

// Keeps the task bar in view: an edge of the half that lies on the display's edge becomes the work area's.
RECT WithinWorkArea(RECT half, const HookSharedState& shared) {
  const RECT& display = shared.monitorRect;
  const RECT& work = shared.workRect;
  if (half.left == display.left) half.left = work.left;
  if (half.top == display.top) half.top = work.top;
  if (half.right == display.right) half.right = work.right;
  if (half.bottom == display.bottom) half.bottom = work.bottom;
  return half;
}

bool IsClass(HWND window, const char* name, int capacity) {
  std::array<char, 1000> className{};
  GetClassNameA(window, className.data(), capacity);
  return std::strcmp(className.data(), name) == 0;
}

}  // namespace

std::optional<bool> SpannedModeIsSideBySide(int width, int height) {
  for (const SpannedMode& mode : kSpannedModes) {
    if (mode.width == width && (mode.height == 0 || mode.height == height)) return mode.sideBySide;
  }
  return std::nullopt;
}

bool HookIsSpannedDesktop() {
  HookSharedState& shared = Shared();
  const RECT& display = shared.monitorRect;
  const int width = Width(display);
  const int height = Height(display);
  if (display.left == 0 && display.right == 0) return false;
  const bool single = width <= kLargestSingle && height <= kLargestSingle;
  if (AllSettingsOff(shared) && single) return false;
  if (SiblingIsLoaded(shared)) {
    if (single) return false;
    shared.reports = shared.fullScreen = shared.windows = shared.swapScreens = 0;
    return true;
  }
  const std::optional<bool> sideBySide = SpannedModeIsSideBySide(width, height);
  if (!sideBySide) return false;
  shared.spanSideBySide = *sideBySide ? 1 : 0;
  return true;
}

bool HookIsInSecondHalf(POINT point) {
  const HookSharedState& shared = Shared();
  const RECT& display = shared.monitorRect;
  if (shared.spanSideBySide == 1) return point.x >= display.left + Width(display) / 2;
  return point.y >= display.top + Height(display) / 2;
}

std::optional<RECT> HookComputeMaximizedRect(HWND window, std::optional<POINT> point) {
  const HookSharedState& shared = Shared();
  if (shared.fullScreen == 0) return std::nullopt;
  if (!point) {
    WINDOWPLACEMENT placement = {.length = sizeof placement};
    GetWindowPlacement(window, &placement);
    point = POINT{placement.ptMaxPosition.x + kMaximizedInset, placement.ptMaxPosition.y + kMaximizedInset};
  }

  const auto [left, top, right, bottom] = shared.monitorRect;
  const int halfWidth = Width(shared.monitorRect) / 2;
  const int halfHeight = Height(shared.monitorRect) / 2;
  const bool sideBySide = shared.spanSideBySide == 1;
  RECT half;
  if (HookIsInSecondHalf(*point)) {
    half = sideBySide ? RECT{left + halfWidth, top, right, bottom} : RECT{left, top + halfHeight, right, bottom};
  } else {
    half = sideBySide ? RECT{left, top, right - halfWidth, bottom} : RECT{left, top, right, bottom - halfHeight};
  }
  return WithinWorkArea(half, shared);
}

std::optional<RECT> HookComputePlacement(const RECT& rect) {
  const HookSharedState& shared = Shared();
  if (rect.right < 0 || rect.bottom < 0 || shared.windows == 0) return std::nullopt;

  const auto [left, top, right, bottom] = shared.monitorRect;
  const int width = Width(shared.monitorRect);
  const int height = Height(shared.monitorRect);
  int w = Width(rect);
  int h = Height(rect);
  POINT corner = {std::max(rect.left, left), std::max(rect.top, top)};
  const int s = HookIsInSecondHalf(corner) ? 1 : 0;

  if (shared.spanSideBySide == 1) {
    const int halfWidth = width / 2;
    if (w > halfWidth) {
      w = halfWidth;
      corner.x = left + s * halfWidth;
    }
    if (h > height) {
      h = height;
      corner.y = top;
    }
    // The window's right edge goes onto the right edge of its half.
    if (corner.x + w > left + (s + 1) * halfWidth) corner.x = right - w - (s == 0 ? width / 2 : 0);
    if (corner.y + h > bottom) corner.y = bottom - h;
  } else {
    const int halfHeight = height / 2;
    if (w > width) {
      w = width;
      corner.x = left;
    }
    if (h > halfHeight) {
      h = halfHeight;
      corner.y = top + s * halfHeight;
    }
    if (corner.y + h > top + (s + 1) * halfHeight) corner.y = bottom - h - (s == 0 ? height / 2 : 0);
    if (corner.x + w > right) corner.x = right - w;
  }

  const RECT placed = {corner.x, corner.y, corner.x + w, corner.y + h};
  const bool changed =
      placed.left != rect.left || placed.top != rect.top || placed.right != rect.right || placed.bottom != rect.bottom;
  return changed ? std::optional(placed) : std::nullopt;
}

std::optional<RECT> HookCenterInChosenHalf(HWND window, const RECT& rect) {
  const HookSharedState& shared = Shared();
  // "Reports" names the first half with 1 and the second with 2; any other value that the registry holds names neither.
  if (shared.reports != 1 && shared.reports != 2) return std::nullopt;
  if (IsClass(window, "PEX Class", 1000)) return std::nullopt;
  if (HookIsInSecondHalf({rect.right, rect.bottom}) == HookIsInSecondHalf({rect.left, rect.top})) return std::nullopt;

  const auto [left, top, right, bottom] = shared.monitorRect;
  const int k = shared.reports - 1;
  const int halfWidth = Width(shared.monitorRect) / 2;
  const int halfHeight = Height(shared.monitorRect) / 2;
  const RECT area = shared.spanSideBySide == 1
                        ? RECT{left + k * halfWidth, top, left + k * halfWidth + halfWidth, bottom}
                        : RECT{left, top + k * halfHeight, right, top + k * halfHeight + halfHeight};

  const int w = Width(rect);
  const int h = Height(rect);
  RECT centred;
  centred.left = area.left + (Width(area) - w) / 2;
  centred.top = area.top + (Height(area) - h) / 2;
  centred.right = centred.left + w;
  centred.bottom = centred.top + h;
  if (centred.right > right) centred = {right - w, centred.top, right, centred.bottom};
  if (centred.bottom > bottom) centred = {centred.left, bottom - h, centred.right, bottom};
  if (centred.left < left) centred = {left, centred.top, left + w, centred.bottom};
  if (centred.top < top) centred = {centred.left, top, centred.right, top + h};
  return centred;
}

}  // namespace zrv::hook
