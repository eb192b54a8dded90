// How polygons are rasterised: their modes, which face is culled, and the depth offset.
#pragma once

#include <GL/gl.h>

#include "opengl/base/vector.h"

namespace zrv::gl {

struct PolygonState {
  PerFace<GLenum> mode{GL_FILL, GL_FILL};
  GLenum cullFace = GL_BACK;
  GLenum frontFace = GL_CCW;
  float offsetFactor = 0.0f;
  float offsetUnits = 0.0f;
};

}  // namespace zrv::gl
