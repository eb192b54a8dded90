// The part of the mode table that a view offers to the system.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

// Lists the modes, the smallest first, and returns their number; 0 unless there is room for the whole table.
uint32_t VoxEnumerateViewModes(VoxInstance& vox, uint32_t view, std::span<VoxModeRecord> modes);

}  // namespace zrv::mini
