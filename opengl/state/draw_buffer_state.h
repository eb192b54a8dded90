// The buffers that glDrawBuffer and glDrawBuffers name.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>

#include "opengl/base/limits.h"

namespace zrv::gl {

struct DrawBufferState {
  std::array<GLenum, kDrawBufferSlots> requested{};  // as the application named them
  std::array<GLenum, kDrawBufferSlots> resolved{};   // what they mean on this pixel format
  uint32_t DrawBufferMask = 0;                       // the draw buffers that are not GL_NONE
};

}  // namespace zrv::gl
