// The stencil test and its operations for each face, the masks and the stencil clear value.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "opengl/base/vector.h"

namespace zrv::gl {

struct StencilFaceState {
  GLenum function = GL_ALWAYS;
  GLenum failOp = GL_KEEP;
  GLenum depthFailOp = GL_KEEP;
  GLenum depthPassOp = GL_KEEP;
};

struct StencilState {
  PerFace<StencilFaceState> faces{};
  int16_t reference = 0;
  int16_t valueMask = 0;
  int16_t writeMask = 0;
  int16_t clearValue = 0;
};

}  // namespace zrv::gl
