// The timing with which a mode would reach a display, or a set of displays on one controller.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

// From the display's object.
std::optional<ControllerTiming> VoxGetNativeTiming(const VoxDisplayRecord& display, const VoxModeRecord& mode);

// From the registry, the EDID or the object. Nothing means that the controller's built-in timing will do.
std::optional<ControllerTiming> VoxGetDisplayTiming(VoxInstance& vox, const VoxDisplayRecord& display,
                                                    const VoxModeRecord& mode);

// That of the most exacting display among `types`.
std::optional<ControllerTiming> VoxFindDisplayTiming(VoxInstance& vox, uint32_t types, const VoxModeRecord& mode);

// The same, or else the built-in one.
std::optional<ControllerTiming> VoxGetModeTiming(VoxInstance& vox, uint32_t types, const VoxModeRecord& mode);

constexpr DisplayTimingRecord VoxMakeTimingRecord(uint32_t type, const ControllerTiming& timing) {
  return {.displayType = type, .panelWidth = timing.hDisplay, .panelHeight = timing.vDisplay, .timing = timing};
}

inline const ControllerTiming* TimingOrNull(const std::optional<ControllerTiming>& timing) {
  return timing ? &*timing : nullptr;
}

}  // namespace zrv::mini
