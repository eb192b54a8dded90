// The colour of a fragment: what a vertex contributes, and the steps that a single fragment takes one at a time.
#pragma once

#include <bit>
#include <cmath>

#include "opengl/context/context.h"
#include "opengl/core/query/fog.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/hint_state.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/vertex.h"
#include "opengl/swrast/float4.h"
#include "opengl/swrast/texturing.h"

namespace zrv::gl {

inline float ReciprocalOrZero(float value) { return value != 0.0f ? 1.0f / value : 0.0f; }

// Nothing is drawn of a primitive with a vertex that is not a number, or so far away that the rasterisers' integers
// could overflow.
inline bool IsWithinReach(const SwVertex& vertex) {
  constexpr float kReach = 0x1p20f;
  return std::fabs(vertex.win[kX]) < kReach && std::fabs(vertex.win[kY]) < kReach;
}

template <typename Visitor>
void ForEachTexturedUnit(const GlContext& ctx, Visitor visit) {
  for (uint32_t units = ctx.pipeline->texturedUnits; units != 0; units &= units - 1) visit(std::countr_zero(units));
}

// The textured units and the sets that a fragment program reads.
template <typename Visitor>
void ForEachInterpolatedSet(const GlContext& ctx, Visitor visit) {
  for (uint32_t sets = ctx.pipeline->texturedUnits | ctx.pipeline->programCoordSets; sets != 0; sets &= sets - 1) {
    visit(std::countr_zero(sets));
  }
}

// These two are in frame-buffer units. A secondary colour has no alpha.
inline Float4 PrimaryColorOf(const GlContext& ctx, const SwVertex& vertex) {
  return ToFloat4(vertex.Primary(vertex.colorSet)) * ToFloat4(ctx.scaling->bufferScale);
}

inline Float4 SecondaryColorOf(const GlContext& ctx, const SwVertex& vertex) {
  return WithAlpha(ToFloat4(vertex.Secondary(vertex.colorSet)) * ToFloat4(ctx.scaling->bufferScale), 0.0f);
}

// Whether lines and polygons interpolate the distance rather than the factor.
inline bool FogsByDistance(const GlContext& ctx) { return ctx.hints->fog == GL_NICEST; }

// For what has one set of coordinates throughout, and so no scale factor of its own.
inline SamplePoint SamplePointOf(const SwVertex& vertex, uint32_t unit) {
  const auto [s, t, r, q] = vertex.texCoord[unit];
  const float inverse = ReciprocalOrZero(q);
  return {s * inverse, t * inverse, r * inverse, 1.0f};
}

inline void TextureAtVertex(const GlContext& ctx, Color& color, const SwVertex& vertex) {
  std::array<SamplePoint, kTextureCoordSlots> points;
  ForEachTexturedUnit(ctx, [&](uint32_t unit) { points[unit] = SamplePointOf(vertex, unit); });
  SwTextureFragment(ctx, color, Color(color), points);
}

inline void AddSecondaryColor(const GlContext& ctx, Color& color, Float4 secondary) {
  color = ToVec4(Min(ToFloat4(color) + secondary, ToFloat4(ctx.scaling->bufferScale)));
}

inline void DeliverFragment(GlContext& ctx, const SwFragment& fragment) {
  ctx.pipeline->FragmentProc(*ctx.surfaces->ActiveColorBuffer, fragment);
}

}  // namespace zrv::gl
