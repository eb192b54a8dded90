// What the miniport publishes in the registry for the control panel.
#pragma once

#include "kernel/miniport/core/device_extension.h"

namespace zrv::mini {

// Into the keys of both views.
void MpWriteHardwareInformation(MiniportDeviceExtension& ext);
void MpWriteDefaultMode(MiniportDeviceExtension& ext);

}  // namespace zrv::mini
