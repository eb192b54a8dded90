// The miniport's own registry settings: feature switches, start-up values and the parameter table.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/miniport/core/device_extension.h"

namespace zrv::mini {

// Reads all of them into the extension. False when the parameter table has no storage, and so reads as its defaults.
bool MpReadStartupValues(MiniportDeviceExtension& ext);

// The switches as the registry has them now, without what the miniport has switched off since.
FeatureDisableWords MpReadAccelerationSwitches(MiniportDeviceExtension& ext);
// Takes back what was switched off while the bus was untested, as far as the registry and `caps` allow.
void MpRereadFeatureSwitches(MiniportDeviceExtension& ext, Flags<BusCap> caps);

bool MpReadParameterTable(MiniportDeviceExtension& ext);
uint32_t MpGetParameterValue(const MiniportDeviceExtension& ext, Parameter parameter);

// Values that are read anew whenever the display driver asks; there are none at present. The rest of `values` is
// zeroed.
void MpReadDriverParameters(MiniportDeviceExtension& ext, std::span<uint32_t> values);

}  // namespace zrv::mini
