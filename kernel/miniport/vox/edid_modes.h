// Whether a monitor's EDID allows a mode.
#pragma once

#include <cstdint>

#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

bool VoxEdidListsMode(VoxInstance& vox, const EdidBuffer& buffer, const EdidInfo& info, uint32_t type,
                      const VoxModeRecord& mode);

// The display_request bits that the display adds to a mode set.
uint32_t VoxGetEdidModeFlags(VoxInstance& vox, const VoxModeRecord& mode, const VoxDisplayRecord& display);

enum class RangeVerdict : uint32_t { kUndecided = 1, kInside = 2, kOutside = 3 };

RangeVerdict VoxCheckMonitorRange(VoxInstance& vox, uint32_t type, const EdidInfo& info, const VoxModeRecord& mode);

// True also when the mode's line rate is not known. A limit of 0 is none.
bool VoxCheckHorizontalRate(VoxInstance& vox, uint32_t type, uint32_t minHertz, uint32_t maxHertz,
                            const VoxModeRecord& mode);

}  // namespace zrv::mini
