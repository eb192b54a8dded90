// The materials of the two faces, as glMaterial sets them, and which of their colours follow the current colour.
#pragma once

#include <GL/gl.h>

#include "opengl/base/vector.h"
#include "opengl/state/material_record.h"

namespace zrv::gl {

// Part of the GL_LIGHTING_BIT attribute group, with LightingState and LightSources.
struct FaceMaterials {
  GLenum ColorMaterialFace = GL_FRONT_AND_BACK;
  GLenum ColorMaterialMode = GL_AMBIENT_AND_DIFFUSE;
  PerFace<MaterialRecord> materials{};
};

}  // namespace zrv::gl
