// Timings that the registry holds for single modes, one for the CRT and one for the flat panel.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

// Straight from the registry. The CRT's timing wins when `types` has both.
std::optional<ControllerTiming> VoxReadModeTiming(VoxInstance& vox, uint32_t types, const VoxModeRecord& mode);

// For a mode of the table, whose row remembers when there is none.
std::optional<ControllerTiming> VoxGetDetailedTiming(VoxInstance& vox, uint32_t types, const VoxModeRecord& mode);

}  // namespace zrv::mini
