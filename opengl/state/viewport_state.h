// The viewport and the depth range.
#pragma once

#include "opengl/base/vector.h"

namespace zrv::gl {

// The GL_VIEWPORT_BIT attribute group, with the projection's correction in viewport_correction.h. On a supersampled
// drawable the rectangle is in samples.
struct ViewportState {
  WindowRect Viewport;
  double DepthRangeNear = 0.0;
  double DepthRangeFar = 1.0;
};

}  // namespace zrv::gl
