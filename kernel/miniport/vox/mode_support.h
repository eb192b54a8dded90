// Which displays can show each mode of the table, and the largest mode that each of them can.
#pragma once

#include <cstdint>

#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

// Both grow the MaxMode of a display that supports the mode. No output's answer depends on the controller.
bool VoxIsModeSupportedByDisplay(VoxInstance& vox, VoxDisplayRecord& display, const VoxModeRecord& mode);
uint32_t VoxGetModeDisplayVector(VoxInstance& vox, const VoxModeRecord& mode);

void VoxBuildModeDisplayVectors(VoxInstance& vox);

// Starts afresh and tells the controllers the panels' sizes, but only after VoxState::kDisplaysChanged.
void VoxRebuildModeSupport(VoxInstance& vox);

VoxModeRecord VoxGetCvFallbackMode(const VoxDisplayRecord& display);

}  // namespace zrv::mini
