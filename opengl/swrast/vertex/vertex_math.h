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
#include "opengl/swrast/vertex/transform_math.h"

namespace zrv::gl {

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

// Writes `win` and `invW`. A w too small to have a reciprocal lands on the centre of the viewport.
inline void ProjectToWindow(const WindowMapping& mapping, SwVertex& vertex) {
  const float w = vertex.clip[kW];
  const float invW = std::abs(w) >= std::numeric_limits<float>::min() ? 1.0f / w : 0.0f;
  for (size_t axis : {kX, kY, kZ}) {
    vertex.win[axis] = vertex.clip[axis] * invW * mapping.ViewportScale[axis] + mapping.ViewportCentre[axis];
  }
  vertex.invW = invW;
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
