// Where the modes of the table come from: the controllers, the panels, the monitors and the registry.
#pragma once

#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

void VoxBuildModeTable(VoxInstance& vox);

}  // namespace zrv::mini
