// What VOX knows of the monitor on an output: its EDID, and the limits set by the system, the installer or the user.
#pragma once

#include <optional>

#include "kernel/miniport/vox/instance.h"
#include "kernel/miniport/vox/registry.h"

namespace zrv::mini {

ValueName VoxBuildInfoKeyName(const VoxDisplayRecord& display);
ValueName VoxBuildMaxModeKeyName(const VoxDisplayRecord& display);
std::optional<ValueName> VoxBuildInfRegKeyName(const VoxDisplayRecord& display);
std::optional<ValueName> VoxBuildDeviceDataKeyName(const VoxDisplayRecord& display);

void VoxRefreshDisplayInfo(VoxInstance& vox, VoxDisplayRecord& display);

// Reads and parses the EDID into the display's record, whose flags then say whether it has one.
bool VoxLoadEdid(VoxInstance& vox, VoxDisplayRecord& display);

// Hands the EDID to an object that sets its output up by it.
void VoxInitializeDisplayDevice(const VoxDisplayRecord& display);

// True when the system's information has changed.
bool VoxCheckOsMonitorInfo(VoxInstance& vox, VoxDisplayRecord& display);

bool VoxReadDisplayLimits(VoxInstance& vox, VoxDisplayRecord& display);
bool VoxValidateInfLimits(const MonitorLimits& limits);

// The largest mode as it was last stored.
std::optional<VoxModeRecord> VoxReadMaxModeInfo(VoxInstance& vox, const VoxDisplayRecord& display);

// The connected displays whose largest size is no longer the stored one.
uint32_t VoxFindResizedDisplays(VoxInstance& vox);
void VoxMarkMaxModesForStore(VoxInstance& vox);

// Takes over what the object knows of its dongle, and gives it the formats that the user chose.
void VoxReadCvDeviceData(VoxInstance& vox, VoxDisplayRecord& display);

}  // namespace zrv::mini
