// How fragments are blended and written into the colour buffers, and the colour they are cleared to.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>

#include "opengl/base/vector.h"

namespace zrv::gl {

using ColorMask = std::array<GLboolean, 4>;

struct BlendFactors {
  GLenum sourceRgb = GL_ONE;
  GLenum destinationRgb = GL_ZERO;
  GLenum sourceAlpha = GL_ONE;
  GLenum destinationAlpha = GL_ZERO;

  bool operator==(const BlendFactors&) const = default;
};

struct ColorBufferState {
  GLenum alphaFunction = GL_ALWAYS;
  float alphaReference = 0.0f;

  BlendFactors blendFactors;
  GLenum blendEquation = GL_FUNC_ADD;
  Color blendColor{};
  uint32_t blendColorPacked = 0;  // A8 R8 G8 B8
  GLenum logicOp = GL_COPY;

  // savedColorMask is always the application's mask. The active one follows it, but is all off without a draw buffer.
  ColorMask colorMask{GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  ColorMask savedColorMask{GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  uint32_t indexMask = 0;

  Color clearColor{};
  Color unclampedClearColor{};
  float clearIndex = 0.0f;
};

}  // namespace zrv::gl
