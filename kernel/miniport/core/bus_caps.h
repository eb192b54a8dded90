// Which ways of moving data over the bus the package may use. The user requests capabilities in the registry; until
// each has been tested on this machine, acceleration stays off.
#pragma once

#include "kernel/miniport/core/device_extension.h"

namespace zrv::mini {

// At discovery, and again at initialisation, when it is known what the bus can do.
void MpReadBusCaps(MiniportDeviceExtension& ext);
void MpSettleBusCaps(MiniportDeviceExtension& ext);

// Switches off the features that need a capability which `caps` lacks.
void MpRestrictFeaturesToBusCaps(MiniportDeviceExtension& ext, Flags<BusCap> caps);

// Settles the capabilities that were waiting for a test: those in `chosen` stay, the others go.
void MpChooseBusCaps(MiniportDeviceExtension& ext, Flags<BusCap> chosen);
// Puts that choice into effect without a restart.
BusCapsOutcome MpApplyBusCaps(MiniportDeviceExtension& ext);

bool MpBusAllowsAcceleration(const MiniportDeviceExtension& ext);

}  // namespace zrv::mini
