// A one-shot timer that shifts the overlay's picture at the start of a frame, for showing interlaced video.
#pragma once

#include <cstdint>

#include "kernel/miniport/core/device_extension.h"

namespace zrv::mini {

// False while an earlier update is still armed.
bool MpStartTimedUpdate(MiniportDeviceExtension& ext, const TimedUpdateRequest& request);
void MpCancelTimedUpdate(MiniportDeviceExtension& ext);

// The timer_status bits, and the frame at which the last update ran.
uint32_t MpGetTimedUpdateStatus(const MiniportDeviceExtension& ext);

}  // namespace zrv::mini
