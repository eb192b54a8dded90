/*
 * Shifts a triangle's three window depths by one common amount for the length of a single draw.
 * The amount joins a constant part, scaled to the depth buffer's bits, with a part that grows with
 * the triangle's tilt. The four drawing entry points differ only in the routine they hand to one
 * shared template, which saves the depths, shifts them, draws and puts them back.
 */
#include "opengl/swrast/raster/offset.h"

#include <algorithm>
#include <cmath>

#include "opengl/context/context.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/vertex.h"

namespace zrv::gl {
namespace {

// What one unit of offset is worth.
float DepthResolution(int32_t bits) {
  switch (bits) {
    case 16: return 1.5259022e-5f;
    case 24: return 5.9604652e-8f;
    case 32: return 0x1p-27f;
    // Any other depth size, such as 0 bits, drops the units term and leaves only the slope term.
    default: return 0.0f;
  }
}

// With p (4, 0), q (0, 4), r (0, 0) and depths 0.4, 0, 0, the two numerators are 0 and 1.6, and
// the larger quotient counts. An edge-on triangle has no slope to divide out and gets 0.
float SteepestDepthSlope(const SwVertex& p, const SwVertex& q, const SwVertex& r) {
  const float area = SwTriangleArea(p, q, r);
  if (area == 0.0f) return 0.0f;
  const auto fromR = [&](const SwVertex& vertex, Axis axis) { return vertex.win[axis] - r.win[axis]; };
  const auto slopeAcross = [&](Axis axis) {
    return std::fabs((fromR(q, axis) * fromR(p, kZ) - fromR(p, axis) * fromR(q, kZ)) / area);
  };
  return std::max(slopeAcross(kX), slopeAcross(kY));
}

template <auto Draw>
void WithPolygonOffset(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r) {
  // Saved before the shift, so two references to one vertex hold the same depth and the write-back
  // order does not matter.
  const Vec3 depths{p.win[kZ], q.win[kZ], r.win[kZ]};
  SwApplyPolygonOffset(ctx, p, q, r);
  Draw(ctx, p, q, r);
  p.win[kZ] = depths[0];
  q.win[kZ] = depths[1];
  r.win[kZ] = depths[2];
}

}  // namespace

bool SwPolygonOffsetApplies(const GlContext& ctx, RasterEnable mode) {
  return ctx.rasterEnables->Has(mode) && (ctx.polygon->offsetFactor != 0.0f || ctx.polygon->offsetUnits != 0.0f);
}

void SwApplyPolygonOffset(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r) {
  const float offset = DepthResolution(ctx.ancillaryFormat->depthBits) * ctx.polygon->offsetUnits +
                       SteepestDepthSlope(p, q, r) * ctx.polygon->offsetFactor;

  // An index list may name one vertex twice, which must not be moved twice.
  const Vec3 depths{p.win[kZ] + offset, q.win[kZ] + offset, r.win[kZ] + offset};
  p.win[kZ] = depths[0];
  q.win[kZ] = depths[1];
  r.win[kZ] = depths[2];
}

void SwFillTriangleOffset(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r) {
  WithPolygonOffset<SwFillTriangle>(ctx, p, q, r);
}

void SwFillSmoothPolygonOffset(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r) {
  WithPolygonOffset<SwFillSmoothPolygon>(ctx, p, q, r);
}

void SwDrawPolygonEdgesOffset(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r) {
  WithPolygonOffset<SwDrawPolygonEdges>(ctx, p, q, r);
}

void SwDrawPolygonVerticesOffset(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r) {
  WithPolygonOffset<SwDrawPolygonVertices>(ctx, p, q, r);
}

}  // namespace zrv::gl
