// Two desktops on one board. The second view is another PCI function or a dual-view secondary display; it has an
// extension of its own, but uses the primary's libraries.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel/miniport/core/device_extension.h"

namespace zrv::mini {

// At the primary's initialisation.
void MpPrepareSecondaryView(MiniportDeviceExtension& primary);
// On a dual-function board the system asks each function for its displays before either has a mode, so both views
// are switched on once to find out, and off again until their first mode sets.
void MpLearnDisplaysOfBothViews(MiniportDeviceExtension& primary);

// Takes displays or a controller from the other view when there is no other way.
VP_STATUS MpEnableViewPair(MiniportDeviceExtension& ext);
// The same, and then makes the new configuration the one for the next start.
VP_STATUS MpEnableSecondaryView(MiniportDeviceExtension& ext);
void MpDisableView(MiniportDeviceExtension& ext);

// Gives the controllers the displays that the system has asked for. Returns the view's controllers afterwards.
std::optional<uint32_t> MpReapplyControllerConfig(MiniportDeviceExtension& ext);

// Writes the settings that VOX has changed since the last time.
void MpFlushRegistrySettings(MiniportDeviceExtension& ext);

void MpUpdateSharedRotationFlag(MiniportDeviceExtension& ext);

}  // namespace zrv::mini
