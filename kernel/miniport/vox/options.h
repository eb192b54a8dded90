// The settings in the registry that are more than a switch. A missing or malformed one keeps its default.
#pragma once

#include "kernel/miniport/vox/instance.h"
#include "kernel/miniport/vox/registry.h"

namespace zrv::mini {

void VoxReadOptions(VoxInstance& vox);
void VoxReadPrioritySequence(VoxInstance& vox);
void VoxReadManufacturerFix(VoxInstance& vox);

// Also hands the values to the controller object.
void VoxReadDigitalOutputOptions(VoxInstance& vox);
ValueName VoxBuildOptionName(const VoxInstance& vox, const DigitalOutputOption& option);

}  // namespace zrv::mini
