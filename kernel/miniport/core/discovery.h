// Finding an adapter, and letting go of it again.
#pragma once

#include "kernel/miniport/core/device_extension.h"

namespace zrv::mini {

// True while the second function of some device has been found but no pair has been linked.
bool MpAwaitsFirstFunction();

// Undoes as much of discovery and initialisation as has happened. The extension is unusable afterwards.
void MpReleaseAdapterResources(MiniportDeviceExtension& ext);

}  // namespace zrv::mini
