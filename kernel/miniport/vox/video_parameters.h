// The system's request to switch the TV output between desktop graphics and video playback.
#pragma once

#include <ntddvdeo.h>

#include <cstdint>

#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

enum class VideoParametersResult : int32_t { kBadRecord = -1, kDone = 1, kUnsupported = 255 };

VideoParametersResult VoxHandleVideoParameters(VoxInstance& vox, uint32_t view, VIDEOPARAMETERS* parameters);

}  // namespace zrv::mini
