// What is measured of an image while it is compressed, to judge whether the result is good enough to keep.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct CompressionStats {
  int32_t offAxisBlocks = 0;   // colour blocks whose colours lie far from the line fitted to them
  int32_t gradientBlocks = 0;  // colour blocks that are a monotone ramp
  int32_t distinctBlocks = 0;  // colour blocks with two different end points
  int32_t smoothPercent = 0;   // of the 8 x 8 blocks, those that are a gentle slope
};

}  // namespace zrv::gl
