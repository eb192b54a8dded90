// The matrix stacks and user clip planes: their life cycle, and what other code asks of the current matrices.
#pragma once

#include <cstdint>

#include "opengl/base/vector.h"

namespace zrv::gl {

struct GlContext;
struct MatrixStackEntry;

// Both answer false when memory runs out. CoreFreeTransformState releases whatever they did allocate.
[[nodiscard]] bool CoreInitMatrixStacks(GlContext& ctx);
[[nodiscard]] bool CoreAllocClipPlanes(GlContext& ctx);
void CoreFreeTransformState(GlContext& ctx);

// Makes current the stack that MatrixMode and the selected units name.
void CoreSelectMatrixStack(GlContext& ctx);

void CoreUpdateMatrixInverse(GlContext& ctx, MatrixStackEntry& entry);

// Brings the modelview inverses and their rescale factors up to date when a texture-coordinate generation mode reads
// eye-space normals.
void TexUpdateEyePlaneMatrix(GlContext& ctx);

// With GL_RESCALE_NORMAL on, the factor of a modelview entry, from its inverse, which must be up to date.
void CoreUpdateRescaleFactor(const GlContext& ctx, MatrixStackEntry& entry);

// Gives the combined matrix of a vertex unit its type and procedures, and re-picks the vertex procedures.
void CoreDeriveCombinedType(GlContext& ctx, uint32_t unit);

// Multiplies the combined matrix of a vertex unit out, then derives its type.
void CoreUpdateCombinedMatrix(GlContext& ctx, uint32_t unit);

// Object space to eye space, through the modelview or, while vertex blending is on, the blend of all of them.
Vec4 CorePointToEyeSpace(GlContext& ctx, const Vec4& point);
Vec4 CorePlaneToEyeSpace(GlContext& ctx, const Vec4& plane);

// Sums over the vertex units, weighted by the current weights.
void CoreBlendTransform4(GlContext& ctx, Vec4& result, const float* point);      // by the modelviews
void CoreBlendVertexPosition(GlContext& ctx, Vec4& result, const float* plane);  // by their inverses
void CoreBlendCombined2(GlContext& ctx, Vec4& result, const float* point);
void CoreBlendCombined3(GlContext& ctx, Vec4& result, const float* point);
void CoreBlendCombined4(GlContext& ctx, Vec4& result, const float* point);

}  // namespace zrv::gl
