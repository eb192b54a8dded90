// GL's eight comparisons.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace zrv::gl {

// Compares as unsigned integers with the incoming value on the left, so GL_LESS passes 3 against a
// stored 5; GL_ALWAYS and any unlisted enumerant pass.
constexpr bool SwCompare(GLenum function, uint32_t value, uint32_t stored) {
  switch (function) {
    case GL_NEVER: return false;
    case GL_LESS: return value < stored;
    case GL_EQUAL: return value == stored;
    case GL_LEQUAL: return value <= stored;
    case GL_GREATER: return value > stored;
    case GL_NOTEQUAL: return value != stored;
    case GL_GEQUAL: return value >= stored;
    default: return true;
  }
}

}  // namespace zrv::gl
