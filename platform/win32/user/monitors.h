// Which monitor a part of the screen belongs to.
#pragma once

#include <optional>

#include "platform/win32/engine/graphics_engine.h"

namespace sim {

// The monitor that shows most of the rectangle; if none shows any, the one that the MONITOR_DEFAULTTO flag names.
std::optional<DesktopMonitor> FindMonitor(const RECT& rect, DWORD fallback);

}  // namespace sim
