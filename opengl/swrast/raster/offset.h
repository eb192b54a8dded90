// Polygon offset.
#pragma once

#include "opengl/state/raster_enables.h"
#include "opengl/swrast/raster/triangle.h"

namespace zrv::gl {

struct SwVertex;

// Whether the offset of one polygon mode is enabled and moves anything.
bool SwPolygonOffsetApplies(const GlContext& ctx, RasterEnable mode);

// Adds the offset to the three window depths, which may leave [0, 1].
void SwApplyPolygonOffset(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r);

// Each draws with the offset, and leaves the vertices as they were: the next triangle may share them.
void SwFillTriangleOffset(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r);
void SwFillSmoothPolygonOffset(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r);
void SwDrawPolygonEdgesOffset(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r);
void SwDrawPolygonVerticesOffset(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r);

}  // namespace zrv::gl
