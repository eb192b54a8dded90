// The values of commands that come in a float, a double and an integer form.
#pragma once

#include <GL/gl.h>

#include <concepts>

#include "common/numeric.h"
#include "opengl/core/transform/color.h"

namespace zrv::gl {

inline GLint AsInteger(GLint value) { return value; }
template <std::floating_point Float>
GLint AsInteger(Float value) {
  return SaturatingCast<GLint>(value);
}

template <typename T>
GLenum AsEnum(T value) {
  return static_cast<GLenum>(AsInteger(value));
}

// The whole range of an integer stands for [-1, 1].
inline float AsFraction(GLint value) { return NormalizeInt(value); }
inline float AsFraction(float value) { return value; }

}  // namespace zrv::gl
