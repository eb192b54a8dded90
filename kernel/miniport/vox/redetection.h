// Catching up with what changed while the BIOS had the displays or the system slept.
#pragma once

#include <cstdint>

#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

// After a full-screen text mode.
void VoxRedetectDisplays(VoxInstance& vox);

void VoxResumeDisplays(VoxInstance& vox, uint32_t viewCount);

// Takes the displays that the BIOS drives, or else the connected ones, as those lit at start. Returns them.
uint32_t VoxReadBiosDisplays(VoxInstance& vox);

}  // namespace zrv::mini
