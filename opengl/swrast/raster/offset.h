// Polygon offset.
#pragma once

#include "opengl/state/raster_enables.h"
#include "opengl/state/vertex.h"
#include "opengl/swrast/raster/triangle.h"

namespace zrv::gl {

// Whether the offset of one polygon mode is enabled and moves anything.
bool SwPolygonOffsetApplies(const GlContext& ctx, RasterEnable mode);

// Adds the offset to the three window depths, which may leave [0, 1].
void SwApplyPolygonOffset(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r);

// Draws with the offset, and leaves the vertices as they were: the next triangle may share them.
template <auto Draw>
void SwWithPolygonOffset(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r) {
  const Vec3 depths{p.win[kZ], q.win[kZ], r.win[kZ]};
  SwApplyPolygonOffset(ctx, p, q, r);
  Draw(ctx, p, q, r);
  p.win[kZ] = depths[0];
  q.win[kZ] = depths[1];
  r.win[kZ] = depths[2];
}

inline constexpr auto SwFillTriangleOffset = SwWithPolygonOffset<SwFillTriangle>;
inline constexpr auto SwFillSmoothPolygonOffset = SwWithPolygonOffset<SwFillSmoothPolygon>;
inline constexpr auto SwDrawPolygonEdgesOffset = SwWithPolygonOffset<SwDrawPolygonEdges>;
inline constexpr auto SwDrawPolygonVerticesOffset = SwWithPolygonOffset<SwDrawPolygonVertices>;

}  // namespace zrv::gl
