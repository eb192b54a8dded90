// Finding out which outputs have a display plugged in.
#pragma once

#include <cstdint>

#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

// Brings the connected vector, the monitors' information and the mode table up to date, and returns the vector.
uint32_t VoxDetectDisplays(VoxInstance& vox);

// Sets or clears the display's connected flag, and nothing else.
void VoxDetectOneDisplay(VoxInstance& vox, VoxDisplayRecord& display);

// The displays of all controllers. Marks the last selected displays for storing.
uint32_t VoxGetControllerDisplays(VoxInstance& vox);

}  // namespace zrv::mini
