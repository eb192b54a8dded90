// How the projection is widened when a supersampled viewport has been cut to what the engine can address. It belongs
// to the GL_VIEWPORT_BIT group, which the attribute stack and the copy of a context carry with the viewport.
#pragma once

#include "opengl/state/matrix.h"

namespace zrv::gl {

struct ViewportCorrection {
  bool supersampleCorrected = false;
  MatrixRecord SupersampleCorrection;
};

}  // namespace zrv::gl
