// A controller's own adjustments: the text cursor's blink rate, and whether smaller modes are stretched over a panel.
#pragma once

#include "kernel/miniport/vox/instance.h"
#include "kernel/miniport/vox/registry.h"

namespace zrv::mini {

ValueName VoxControllerAdjustName(const VoxControllerRecord& controller);

void VoxReadControllerAdjustRanges(VoxControllerRecord& controller);

// Applies the stored values, or else the defaults.
void VoxSetupControllerAdjustments(VoxInstance& vox, VoxControllerRecord& controller);

// Values are brought into range. Expansion takes effect with the next mode set.
void VoxApplyControllerAdjustments(VoxControllerRecord& controller, const ControllerAdjustValues& values);

}  // namespace zrv::mini
