// Boards with two chips: finding the second one, and keeping the two in step.
#pragma once

#include "kernel/miniport/core/device_extension.h"

namespace zrv::mini {

// Finds and maps the second chip, or marks it as not in use.
void MpSetUpSecondChip(MiniportDeviceExtension& ext);
// Runs BRAN's initialisation on it.
bool MpInitializeSecondChip(MiniportDeviceExtension& ext);

// The chip that is on AGP, and whose ranges the display driver gets first.
uint32_t MpLeadingChip(const MiniportDeviceExtension& ext);

void MpSetupChipPairRegisters(RegisterAperture leader, RegisterAperture follower);
void MpJoinChipsAfterModeSet(MiniportDeviceExtension& ext);

}  // namespace zrv::mini
