// The arithmetic that the position entries, the batch passes, the finishing procedures and the clippers have in common.
// A vertex comes out the same to the last bit whichever of them processes it, so shared edges never open.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "opengl/context/context.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_blend_state.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_flags.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/state/window_mapping.h"

namespace zrv::gl {

// The matrix times a position of which only the first kSize components are read; z is then 0 and w is 1.
template <uint32_t kSize>
inline Vec4 TransformPoint(const MatrixElements& m, const Vec4& point) {
  Vec4 result;
  for (size_t row = 0; row < 4; ++row) {
    float sum = m[row] * point[kX] + m[4 + row] * point[kY];
    if constexpr (kSize >= 3) sum += m[8 + row] * point[kZ];
    result[row] = sum + (kSize == 4 ? m[12 + row] * point[kW] : m[12 + row]);
  }
  return result;
}

inline void AddScaled(Vec4& sum, const Vec4& term, float factor) {
  for (size_t axis = 0; axis < 4; ++axis) sum[axis] += factor * term[axis];
}

// Calls `visit(modelview, weight, fromStream1)` for each vertex unit that takes part in the vertex.
template <typename Visitor>
inline void ForEachBlendUnit(const GlContext& ctx, const SwVertex& vertex, Visitor visit) {
  for (uint32_t unit = 0; unit < ctx.vertexBlend->VertexUnitCount; ++unit) {
    if (!HasBit(ctx.vertexEnables->VertexUnitMask, unit) || vertex.weights[unit] == 0.0f) continue;
    visit(ctx.transform->Modelview(unit), vertex.weights[unit], ctx.vertexBlend->VertexSources[unit] != 0);
  }
}

// kMatrix is `matrix` for eye coordinates and `combined` for clip coordinates. Stream 1 has a size of its own.
template <MatrixRecord MatrixStackEntry::*kMatrix, uint32_t kSize>
inline Vec4 BlendPosition(const GlContext& ctx, const SwVertex& vertex) {
  Vec4 sum{};
  ForEachBlendUnit(ctx, vertex, [&](const MatrixStackEntry& entry, float weight, bool fromStream1) {
    const MatrixElements& m = (entry.*kMatrix).m;
    AddScaled(sum, fromStream1 ? TransformPoint<4>(m, vertex.streamObj) : TransformPoint<kSize>(m, vertex.obj), weight);
  });
  return sum;
}

template <uint32_t kSize, bool kBlended>
inline Vec4 ClipPosition(const GlContext& ctx, const SwVertex& vertex) {
  if constexpr (kBlended) return BlendPosition<&MatrixStackEntry::combined, kSize>(ctx, vertex);
  return TransformPoint<kSize>(ctx.transform->Modelview().combined.m, vertex.obj);
}

template <uint32_t kSize, bool kBlended>
inline Vec4 EyePosition(const GlContext& ctx, const SwVertex& vertex) {
  if constexpr (kBlended) return BlendPosition<&MatrixStackEntry::matrix, kSize>(ctx, vertex);
  return TransformPoint<kSize>(ctx.transform->Modelview().matrix.m, vertex.obj);
}

// A distance that is not a number counts as outside, which keeps such a vertex away from the rasterisers.
inline uint32_t CodeIfOutside(float distance, uint32_t code) { return distance >= 0.0f ? 0 : code; }

inline uint32_t FrustumCodes(const Vec4& clip) {
  const auto [x, y, z, w] = clip;
  return CodeIfOutside(w + x, SW_CLIP_LEFT) | CodeIfOutside(w - x, SW_CLIP_RIGHT) |
         CodeIfOutside(w + y, SW_CLIP_BOTTOM) | CodeIfOutside(w - y, SW_CLIP_TOP) | CodeIfOutside(w + z, SW_CLIP_NEAR) |
         CodeIfOutside(w - z, SW_CLIP_FAR);
}

inline uint32_t UserPlaneCodes(const GlContext& ctx, const Vec4& eye) {
  uint32_t codes = 0;
  for (uint32_t planes = ctx.transformEnables->ClipPlaneEnables; planes != 0; planes &= planes - 1) {
    const int plane = std::countr_zero(planes);
    codes |= CodeIfOutside(Dot4(eye, ctx.transform->EyeClipPlanes[plane]), SW_CLIP_USER0 << plane);
  }
  return codes;
}

// Writes `win` and `invW`. A w too small to have a reciprocal lands on the centre of the viewport.
inline void ProjectToWindow(const WindowMapping& mapping, SwVertex& vertex) {
  const float w = vertex.clip[kW];
  const float invW = std::abs(w) >= std::numeric_limits<float>::min() ? 1.0f / w : 0.0f;
  for (size_t axis : {kX, kY, kZ}) {
    vertex.win[axis] = vertex.clip[axis] * invW * mapping.ViewportScale[axis] + mapping.ViewportCentre[axis];
  }
  vertex.invW = invW;
}

enum class NormalMode { kPlain, kRescale, kNormalize };

// A normal is the plane through its vertex. Only a modelview that is not affine feels the plane's constant.
inline Vec4 NormalToEyeSpace(const MatrixRecord& inverse, Vec4 normal, const Vec4& position) {
  const bool affine = inverse.type != MATRIX_TYPE_GENERAL || position[kW] == 0.0f;
  normal[kW] = affine ? 0.0f : -Dot3(normal, position) / position[kW];
  return TransformPoint<4>(inverse.m, normal);
}

// The modelview's inverse must be up to date.
inline void TransformNormal(const GlContext& ctx, const MatrixStackEntry& modelview, NormalMode mode,
                            SwVertex& vertex) {
  vertex.normal = NormalToEyeSpace(modelview.inverse, vertex.normal, vertex.obj);
  if (mode == NormalMode::kNormalize) {
    ctx.vertexProcs->NormalizeVector3(vertex.normal.data(), vertex.normal.data());
  } else if (mode == NormalMode::kRescale) {
    for (size_t axis : {kX, kY, kZ}) vertex.normal[axis] *= modelview.rescaleFactor;
  }
}

}  // namespace zrv::gl
