// The viewport and the depth range.
#pragma once

#include "opengl/base/vector.h"
#include "opengl/state/matrix.h"

namespace zrv::gl {

// The GL_VIEWPORT_BIT attribute group. On a supersampled drawable the rectangle is in samples.
struct ViewportState {
  WindowRect Viewport;
  double DepthRangeNear = 0.0;
  double DepthRangeFar = 1.0;

  // When the supersampled viewport has to be cut to what the engine can address, this widens the projection to match.
  bool supersampleCorrected = false;
  MatrixRecord SupersampleCorrection;
};

}  // namespace zrv::gl
