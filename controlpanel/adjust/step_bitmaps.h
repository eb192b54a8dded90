// The pictures of the adjustment page's step buttons, for zrvpadj's own resource table.
#pragma once

#include <windows.h>

#include <restable.h>

#include <vector>

namespace zrv::page {

std::vector<ResourceBitmap> StepBitmaps();

}  // namespace zrv::page
