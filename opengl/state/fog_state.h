// How fragments are fogged: the mode, its parameters, the colour and where the fog coordinate comes from.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>

#include "opengl/base/vector.h"

namespace zrv::gl {

struct FogState {
  GLenum mode = GL_EXP;
  float density = 1.0f;
  float start = 0.0f;
  float end = 1.0f;
  float linearScale = 1.0f;  // 1 / (end - start), or 0; kept while the mode is GL_LINEAR
  float index = 0.0f;
  uint8_t indexByte = 0;
  Color color{};       // times ColorScale
  Vec3 bufferColor{};  // in frame-buffer units
  std::array<uint8_t, 3> colorBytes{};
  GLenum coordinateSource = GL_FRAGMENT_DEPTH_EXT;
};

}  // namespace zrv::gl
