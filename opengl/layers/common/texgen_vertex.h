// Texture-coordinate generation for one vertex in object space, for the modes that an engine cannot do itself.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>

#include "opengl/base/vector.h"

namespace zrv::gl {

struct GlContext;

struct TexGenVertex {
  const Vec4& position;
  const Vec4& normal;
};

// Writes those of the unit's s, t, r and q whose bit is in the mask.
using TexGenVertexProc = void (*)(GlContext&, uint32_t unit, TexGenVertex, uint32_t mask, Vec4& out);

void HwTexGenEyeLinearVertex(GlContext& ctx, uint32_t unit, TexGenVertex vertex, uint32_t mask, Vec4& out);
void HwTexGenObjectLinearVertex(GlContext& ctx, uint32_t unit, TexGenVertex vertex, uint32_t mask, Vec4& out);
void HwTexGenSphereMapVertex(GlContext& ctx, uint32_t unit, TexGenVertex vertex, uint32_t mask, Vec4& out);
void HwTexGenNormalMapVertex(GlContext& ctx, uint32_t unit, TexGenVertex vertex, uint32_t mask, Vec4& out);
void HwTexGenReflectionVertex(GlContext& ctx, uint32_t unit, TexGenVertex vertex, uint32_t mask, Vec4& out);

constexpr TexGenVertexProc HwVertexGeneratorOf(GLenum mode) {
  switch (mode) {
    case GL_EYE_LINEAR: return HwTexGenEyeLinearVertex;
    case GL_OBJECT_LINEAR: return HwTexGenObjectLinearVertex;
    case GL_SPHERE_MAP: return HwTexGenSphereMapVertex;
    case GL_NORMAL_MAP: return HwTexGenNormalMapVertex;
    default: return HwTexGenReflectionVertex;
  }
}

}  // namespace zrv::gl
