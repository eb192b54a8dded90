#include "opengl/layers/common/software_triangles.h"
#include "opengl/layers/g1/software/primitives.h"
#include "opengl/layers/g1/software/window_packet.h"
#include "opengl/layers/g1/state/emit.h"
#include "opengl/layers/g1/state/shadow_writes.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_edge_flag.h"

namespace zrv::gl {
namespace {

using g1::PrimitiveCode;
using Corners = std::array<const SwVertex*, 3>;

void AddCorner(const GlContext& ctx, const G1WindowPacket& packet, const SwVertex& corner) {
  packet.Add(corner, ctx.lighting->shadeModel == GL_SMOOTH ? corner : *ctx.pipeline->provokingVertex);
}

bool StartsEdge(const SwVertex* corner) { return (corner->flags & SW_VTX_EDGE) != 0; }

// Sends `length` corners, in cyclic order, from each one that starts an edge. From all three the engine can work out
// the triangle's face and polygon offset.
void DrawFlaggedCorners(GlContext& ctx, PrimitiveCode primitive, const Corners& corners, uint32_t length) {
  const auto flagged = static_cast<uint32_t>(std::ranges::count_if(corners, StartsEdge));
  if (flagged == 0) return;

  const G1WindowPacket packet(ctx, primitive, flagged * length);
  for (size_t first = 0; first < corners.size(); ++first) {
    if (!StartsEdge(corners[first])) continue;
    for (size_t k = first; k < first + length; ++k) AddCorner(ctx, packet, *corners[k % corners.size()]);
  }
}

}  // namespace

void G1DrawPoint(GlContext& ctx, SwVertex& vertex) { G1WindowPacket(ctx, PrimitiveCode::kPoints, 1).Add(vertex); }

void G1DrawLine(GlContext& ctx, SwVertex& a, SwVertex& b) {
  const auto unstippled = G1WithoutPolygonStipple(ctx);
  if (!std::exchange(ctx.feedback->LineStippleContinues, true)) G1SetLineStippleMode(ctx, StippledLineKind::kStrip);

  const G1WindowPacket packet(ctx, PrimitiveCode::kLines, 2);
  packet.Add(a);
  packet.Add(b);
}

void G1DrawTriangle(GlContext& ctx, SwVertex& a, SwVertex& b, SwVertex& c) {
  const G1WindowPacket packet(ctx, PrimitiveCode::kTriangles, 3);
  for (const SwVertex* corner : {&a, &b, &c}) AddCorner(ctx, packet, *corner);
}

void G1DrawTriangleByFaceMode(GlContext& ctx, SwVertex& a, SwVertex& b, SwVertex& c) {
  // The engine cannot cull what reaches it as ordinary lines or as wide points.
  if (HwIsTriangleCulled(ctx, a, b, c)) return;
  HwCompleteTriangle(ctx, a, b, c);

  const SwPipelineState& pipeline = *ctx.pipeline;
  switch (ctx.polygon->mode[pipeline.CulledFace == kBackFace ? kFrontFace : kBackFace]) {
    case GL_POINT: return pipeline.PolygonModePointProc(ctx, a, b, c);
    case GL_LINE: return pipeline.PolygonModeLineProc(ctx, a, b, c);
    default: return pipeline.FillTriangle(ctx, a, b, c);
  }
}

void G1DrawTriangleAsPoints(GlContext& ctx, SwVertex& a, SwVertex& b, SwVertex& c) {
  DrawFlaggedCorners(ctx, PrimitiveCode::kTrianglePoints, {&a, &b, &c}, 3);
}

void G1DrawTriangleAsLines(GlContext& ctx, SwVertex& a, SwVertex& b, SwVertex& c) {
  using namespace g1::enables;
  // To the engine these lines are still a polygon, so it smooths them only if it smooths those.
  const bool smooth = ctx.rasterEnables->Has(RasterEnable::kLineSmooth);
  const G1EnablesOverride asLines(ctx, PolygonStipple::kMask, smooth ? SmoothLines::kMask | SmoothPolygons::kMask : 0);
  DrawFlaggedCorners(ctx, PrimitiveCode::kTriangleLines, {&a, &b, &c}, 3);
}

// The pipeline says where a polygon's outline starts: from there the pattern goes on from edge to edge.
void G1DrawTriangleAsPlainLines(GlContext& ctx, SwVertex& a, SwVertex& b, SwVertex& c) {
  if (!std::exchange(ctx.feedback->LineStippleContinues, true)) G1SetLineStippleMode(ctx, StippledLineKind::kStrip);
  DrawFlaggedCorners(ctx, PrimitiveCode::kLines, {&a, &b, &c}, 2);
}

}  // namespace zrv::gl
