// A display driver of plain memory that offers whatever modes it is given, for a desktop that our own driver cannot
// show: the double modes of a desktop spanned across two screens, which the window-placement hook works on.
#pragma once

#include <string>
#include <vector>

#include "platform/machine/desktop_mode.h"

namespace sim {

class Win32;

// Starts the driver with a display for each device key, and sets the first of the modes on the first display.
void StartStandInDisplay(Win32& win32, std::vector<DesktopMode> modes, const std::vector<std::string>& registryKeys);

}  // namespace sim
