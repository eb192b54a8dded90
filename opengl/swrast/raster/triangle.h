// What becomes of a triangle in software: its face, its colours, and the way it is drawn.
#pragma once

#include "opengl/base/vector.h"

namespace zrv::gl {

struct SwVertex;
struct GlContext;

// Fills CulledFace and FaceBySign. False when both faces are culled.
bool SwSetupPolygonFaces(GlContext& ctx);

// Twice the signed area in the window, and the face that its sign stands for.
float SwTriangleArea(const SwVertex& p, const SwVertex& q, const SwVertex& r);
Face SwFaceOfArea(const GlContext& ctx, float area);

// The default PickTriangleProcs.
void SwPickTriangleProcs(GlContext& ctx);

// Values of TriangleProc.
void SwRenderFilledFlat(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r);
void SwRenderFilledSmooth(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r);
void SwRenderPolygonModes(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r);

// Values of FillTriangle, PolygonModeLineProc and PolygonModePointProc.
void SwFillTriangle(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r);
void SwFillSmoothPolygon(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r);
void SwDrawPolygonEdges(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r);
void SwDrawPolygonVertices(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r);

}  // namespace zrv::gl
