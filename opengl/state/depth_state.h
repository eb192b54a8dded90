// The depth test, the depth write mask and the depth clear value.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct DepthState {
  GLenum function = GL_LESS;
  GLboolean writeMask = GL_TRUE;
  double clearValue = 1.0;
};

}  // namespace zrv::gl
