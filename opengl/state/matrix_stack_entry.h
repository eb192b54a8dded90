// One entry of a matrix stack: the matrix with what is derived from it.
#pragma once

#include "opengl/base/vector.h"
#include "opengl/state/matrix.h"

namespace zrv::gl {

struct MatrixStackEntry {
  MatrixRecord matrix;
  MatrixRecord inverse;   // transposed; call CoreUpdateMatrixInverse before use
  MatrixRecord combined;  // modelview entries: projection x modelview, kept by validation
  bool inverseDirty = false;
  float rescaleFactor = 1.0f;     // GL_RESCALE_NORMAL
  Vec3 viewer{0.0f, 0.0f, 1.0f};  // in object space
};

}  // namespace zrv::gl
