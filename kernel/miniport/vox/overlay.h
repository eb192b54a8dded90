// The video overlay's claim on a controller and on the display bandwidth.
#pragma once

#include <cstdint>

#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

// `width` is in bytes. A refusal changes nothing.
bool VoxAllocateOverlay(VoxInstance& vox, uint32_t controller, uint32_t width, uint32_t height, uint32_t format);
void VoxFreeOverlay(VoxInstance& vox, uint32_t controller);

}  // namespace zrv::mini
