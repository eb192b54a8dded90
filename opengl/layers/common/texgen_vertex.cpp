/*
 * Generates texture coordinates for single vertices on the CPU. Each generator computes an
 * eye-space or object-space vector, and Store writes only the coordinates that the mask selects,
 * leaving the others in `out` untouched. The sphere and reflection modes share ReflectionOf, which
 * builds on the same eye normal as the normal-map mode.
 */
#include "opengl/layers/common/texgen_vertex.h"

#include <cmath>

#include "opengl/core/transform/stacks.h"
#include "opengl/core/transform/vector_math.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/swrast/vertex/normal_mode.h"
#include "opengl/swrast/vertex/transform_math.h"

namespace zrv::gl {
namespace {

template <typename Value>
void Store(uint32_t mask, Vec4& out, Value value) {
  for (const Axis axis : {kX, kY, kZ, kW}) {
    if (HasBit(mask, axis)) out[axis] = value(axis);
  }
}

void StoreVector(uint32_t mask, Vec4& out, const Vec4& vector) {
  Store(mask, out, [&](Axis axis) { return vector[axis]; });
}

Vec4 EyePositionOf(const GlContext& ctx, TexGenVertex vertex) {
  return TransformPoint<4>(ctx.transform->Modelview().matrix.m, vertex.position);
}

Vec4 EyeNormalOf(GlContext& ctx, TexGenVertex vertex) {
  MatrixStackEntry& modelview = ctx.transform->Modelview();
  // The inverse must be brought up to date before the normal is transformed with it.
  CoreUpdateMatrixInverse(ctx, modelview);
  Vec4 normal = NormalToEyeSpace(modelview.inverse, vertex.normal, vertex.position);
  const NormalMode mode = CurrentNormalMode(*ctx.transformEnables);
  if (mode == NormalMode::kNormalize) ctx.vertexProcs->NormalizeVector3(normal.data(), normal.data());
  if (mode == NormalMode::kRescale) CoreScaleVector3(normal.data(), normal.data(), modelview.rescaleFactor);
  return normal;
}

Vec4 ReflectionOf(GlContext& ctx, TexGenVertex vertex) {
  const Vec4 normal = EyeNormalOf(ctx, vertex);
  Vec4 ray = EyePositionOf(ctx, vertex);
  ctx.vertexProcs->NormalizeVector3(ray.data(), ray.data());
  // Reflects the unit ray from the eye about the normal. Normal (0, 0, 1) and ray (0, 0, -1) make
  // `along` -2, and the result (0, 0, 1).
  const float along = 2.0f * Dot3(normal, ray);
  for (const Axis axis : {kX, kY, kZ}) ray[axis] -= along * normal[axis];
  return ray;
}

}  // namespace

void HwTexGenEyeLinearVertex(GlContext& ctx, uint32_t unit, TexGenVertex vertex, uint32_t mask, Vec4& out) {
  const Vec4 eye = EyePositionOf(ctx, vertex);
  Store(mask, out, [&](Axis axis) { return Dot4(ctx.textureUnits->units[unit].texGen[axis].eyePlane, eye); });
}

void HwTexGenObjectLinearVertex(GlContext& ctx, uint32_t unit, TexGenVertex vertex, uint32_t mask, Vec4& out) {
  // The position is read again for each coordinate, so `out` must not be the same vector.
  Store(mask, out,
        [&](Axis axis) { return Dot4(ctx.textureUnits->units[unit].texGen[axis].objectPlane, vertex.position); });
}

void HwTexGenSphereMapVertex(GlContext& ctx, uint32_t, TexGenVertex vertex, uint32_t mask, Vec4& out) {
  Vec4 halfway = ReflectionOf(ctx, vertex);
  halfway[kZ] += 1.0f;
  const float length = std::sqrt(Dot3(halfway, halfway));
  // A reflection of (0, 0, 1) becomes (0, 0, 2), of length 2 and divisor 4, so s and t are both
  // 0.5. A reflection of (0, 0, -1) has length 0, and the divisor 1 avoids dividing by zero.
  const float divisor = length != 0.0f ? 2.0f * length : 1.0f;
  Store(mask, out, [&](Axis axis) { return halfway[axis] / divisor + 0.5f; });
}

void HwTexGenNormalMapVertex(GlContext& ctx, uint32_t, TexGenVertex vertex, uint32_t mask, Vec4& out) {
  StoreVector(mask, out, EyeNormalOf(ctx, vertex));
}

void HwTexGenReflectionVertex(GlContext& ctx, uint32_t, TexGenVertex vertex, uint32_t mask, Vec4& out) {
  StoreVector(mask, out, ReflectionOf(ctx, vertex));
}

}  // namespace zrv::gl
