// What passes between the miniport and BRAN, the library that brings the chip up.
#pragma once

#include "kernel/miniport/bran/bran.h"
#include "kernel/miniport/core/device_extension.h"

namespace zrv::mini {

// At discovery: hands BRAN its callbacks and has it describe the chip.
BranStatus MpBuildBranParameters(MiniportDeviceExtension& ext);
[[nodiscard]] bool MpQueryBiosChipInfo(MiniportDeviceExtension& ext);
[[nodiscard]] bool MpQueryChipsetInfo(MiniportDeviceExtension& ext);
void MpQueryBranBusInfo(MiniportDeviceExtension& ext);

// Before and after BRAN initialises the chip.
void MpPrepareBranInit(MiniportDeviceExtension& ext);
void MpReadBranResults(MiniportDeviceExtension& ext);

BranPowerState MpPowerStateToBranLevel(VIDEO_POWER_STATE state);

}  // namespace zrv::mini
