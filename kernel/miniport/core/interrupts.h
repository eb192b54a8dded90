// Turns chip interrupts into events. While the MM library runs it owns the interrupt registers and calls us back; the
// miniport's own handler serves the timestamp interrupt without it.
#pragma once

#include <cstdint>

#include "kernel/miniport/core/device_extension.h"

namespace zrv::mini {

// For the timestamp interrupt, which signals InterruptEvent.
[[nodiscard]] bool MpEnableInterruptSource(MiniportDeviceExtension& ext, uint32_t source);
bool MpDisableInterruptSource(MiniportDeviceExtension& ext, uint32_t source);
// After a pause or a sleep MM enables only the sources that it serves; this enables that of our own handler again.
void MpRestoreOwnInterrupt(const MiniportDeviceExtension& ext);

// For the software and hot-plug interrupts, which need the MM library. A known source gets the new event.
[[nodiscard]] bool MpRegisterInterruptEvent(MiniportDeviceExtension& ext, void* handle, uint32_t source);

void MpReleaseInterrupts(MiniportDeviceExtension& ext);

}  // namespace zrv::mini
