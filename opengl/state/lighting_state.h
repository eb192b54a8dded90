// The shading model and the light model.
#pragma once

#include <GL/gl.h>

#include "opengl/base/vector.h"

namespace zrv::gl {

// Part of the GL_LIGHTING_BIT attribute group; the lights are in LightSources and the materials in FaceMaterials, and
// the attribute stack carries the three together.
struct LightingState {
  GLenum shadeModel = GL_SMOOTH;
  Color LightModelAmbient{0.2f, 0.2f, 0.2f, 1.0f};  // scaled
  bool LocalViewer = false;
  bool TwoSidedLighting = false;
  bool SeparateSpecular = false;
};

}  // namespace zrv::gl
