// The EDID that the system is given for a display: its own, or one made up from the modes that it shows.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

// Copies as much of the EDID as fits, extension blocks included, and answers how many bytes that is: 0 when there is no
// EDID. The display's record then holds all of it, with its size.
uint32_t VoxReadDisplayEdid(VoxInstance& vox, uint32_t display, std::span<uint8_t> buffer);

// Only for a selected display whose type has its rule on.
bool VoxGetFakeEdid(const VoxInstance& vox, const VoxDisplayRecord& display, EdidBuffer& edid);

}  // namespace zrv::mini
