// Changes that several escape functions make to a running desktop.
#pragma once

#include <cstdint>

#include "common/vox_escapes.h"
#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

// Sets the controller's mode with its place in its view, and tells the miniport before and after.
bool VoxShowOnController(VoxInstance& vox, VoxControllerRecord& controller, const VoxModeRecord& mode,
                         uint32_t displays);
// The same with the mode and displays that it has, for a setting that only a mode set brings into force.
bool VoxRestartController(VoxInstance& vox, VoxControllerRecord& controller);

// Sets the modes of these views (bit n for view n) again, and leaves their panning as it is.
void VoxRestartViews(VoxInstance& vox, uint32_t views);

enum class PowerRequestOrigin { kUser, kReapplied };
VoxStatus VoxSetPowerState(VoxInstance& vox, uint32_t view, PowerRequestOrigin origin, uint32_t state,
                           PowerEvent event);

inline VoxStatus VoxReapplyPowerState(VoxInstance& vox, uint32_t view) {
  return VoxSetPowerState(vox, view, PowerRequestOrigin::kReapplied, vox.ebbtide.requestedState, vox.ebbtide.lastEvent);
}

}  // namespace zrv::mini
