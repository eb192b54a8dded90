// What the rasterisers take from a software vertex: whether it can be drawn at all, its colours and its texture.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/vertex.h"
#include "opengl/swrast/float4.h"
#include "opengl/swrast/raster/shading.h"
#include "opengl/swrast/texturing.h"

namespace zrv::gl {

// Nothing is drawn of a primitive with a vertex that is not a number, or so far away that the rasterisers' integers
// could overflow.
inline bool IsWithinReach(const SwVertex& vertex) {
  constexpr float kReach = 0x1p20f;
  return std::fabs(vertex.win[kX]) < kReach && std::fabs(vertex.win[kY]) < kReach;
}

// These two are in frame-buffer units. A secondary colour has no alpha.
inline Float4 PrimaryColorOf(const GlContext& ctx, const SwVertex& vertex) {
  return ToFloat4(vertex.Primary(vertex.colorSet)) * ToFloat4(ctx.scaling->bufferScale);
}

inline Float4 SecondaryColorOf(const GlContext& ctx, const SwVertex& vertex) {
  return WithAlpha(ToFloat4(vertex.Secondary(vertex.colorSet)) * ToFloat4(ctx.scaling->bufferScale), 0.0f);
}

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

}  // namespace zrv::gl
