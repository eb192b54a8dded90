// The selection scheme of a notebook, where an external display may share the panel's controller if it is as wide.
#pragma once

#include <cstdint>

#include "kernel/miniport/vox/selection.h"

namespace zrv::mini {

VoxSelectionRecord VoxSelectForMobile(const VoxInstance& vox, uint32_t viewCount, uint32_t types,
                                      SelectionScheme scheme);

}  // namespace zrv::mini
