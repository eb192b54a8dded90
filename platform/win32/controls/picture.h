// A plain picture of a window and everything in it, as the system's controls show their state: layout, texts and
// values, without a theme. A window of a class that is not the system's shows only its children.
#pragma once

#include <windows.h>

#include "platform/adapter/image.h"

namespace sim {

// A top-level window with a caption gets a title bar above its client area.
Image PictureOf(HWND window);

}  // namespace sim
