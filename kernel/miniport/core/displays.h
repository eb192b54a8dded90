// The core's picture of the displays: their classes, which are connected, and which view shows on which.
#pragma once

#include <cstdint>

#include "kernel/miniport/core/device_extension.h"

namespace zrv::mini {

bool MpReadDisplayClasses(MiniportDeviceExtension& ext, uint32_t displayCount);

// Both refresh BiosConnectedDisplays: the first through VOX, the second for the time when the video BIOS has the chip.
bool MpReadConnectedDisplays(MiniportDeviceExtension& ext);
bool MpQueryBiosConnectedDisplays(MiniportDeviceExtension& ext);
// Has the video BIOS light the outputs of these displays' classes.
void MpSwitchBiosDisplays(MiniportDeviceExtension& ext, uint32_t displays);

}  // namespace zrv::mini
