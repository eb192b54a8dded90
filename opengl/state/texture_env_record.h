// The texture environment of one unit, as glTexEnv sets it.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>

#include "opengl/base/vector.h"

namespace zrv::gl {

struct TextureEnvRecord {
  GLenum mode = GL_MODULATE;
  GLenum combineRgb = GL_MODULATE;
  GLenum combineAlpha = GL_MODULATE;
  std::array<GLenum, 3> sourceRgb{GL_TEXTURE, GL_PREVIOUS, GL_CONSTANT};
  std::array<GLenum, 3> sourceAlpha{GL_TEXTURE, GL_PREVIOUS, GL_CONSTANT};
  std::array<GLenum, 3> operandRgb{GL_SRC_COLOR, GL_SRC_COLOR, GL_SRC_ALPHA};
  std::array<GLenum, 3> operandAlpha{GL_SRC_ALPHA, GL_SRC_ALPHA, GL_SRC_ALPHA};
  float rgbScale = 1.0f;
  float alphaScale = 1.0f;
  GLenum outputRgbUnit = 0;
  GLenum outputAlphaUnit = 0;
  GLenum bumpTarget = GL_TEXTURE0;
  float lodBias = 0.0f;
  uint32_t lodBiasWord = 0;  // the layer's form of it
  bool coordReplace = false;
  bool envColorSet = false;
  uint32_t envColorPacked = 0;  // A8 R8 G8 B8
  Color envColor{};             // in frame-buffer units
};

}  // namespace zrv::gl
