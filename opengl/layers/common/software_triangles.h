// Triangles that the software pipeline transforms and an engine rasterises.
#pragma once

namespace zrv::gl {

struct GlContext;
struct SwVertex;

// Gives the corners all that their front face needs. A flat triangle has only its provoking vertex lit.
void HwCompleteTriangle(GlContext& ctx, SwVertex& a, SwVertex& b, SwVertex& c);

// The TriangleProc of one-sided filled polygons. Culling is left to the engine.
void HwCompleteAndFillTriangle(GlContext& ctx, SwVertex& a, SwVertex& b, SwVertex& c);

// Whether the triangle shows the culled face. It needs no window positions, but every w must be positive.
bool HwIsTriangleCulled(const GlContext& ctx, const SwVertex& a, const SwVertex& b, const SwVertex& c);

}  // namespace zrv::gl
