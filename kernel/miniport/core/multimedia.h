// Starts the MM library, finds it memory, and passes events on to it.
#pragma once

#include "kernel/miniport/core/device_extension.h"

namespace zrv::mini {

// At discovery and at initialisation. A failure of either switches the library off for good.
void MpReserveMultimediaBuffers(MiniportDeviceExtension& ext);
void MpStartMultimedia(MiniportDeviceExtension& ext);
void MpStopMultimedia(MiniportDeviceExtension& ext);

// Takes the bases of the pools that the display driver has set aside, and grants the library's requests from them.
void MpAcceptMultimediaPools(MiniportDeviceExtension& ext, const MultimediaPoolsRecord& offer);

// Does nothing unless the library runs.
void MpNotifyMultimedia(const MiniportDeviceExtension& ext, MmEvent event);

}  // namespace zrv::mini
