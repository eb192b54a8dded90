/*
 * Decides what happens to a triangle between its vertices and its pixels. SwPickTriangleProcs
 * reads the render mode, polygon modes, smoothing and offset state and stores its choices as
 * procedures in the pipeline state. The filled and polygon-mode procedures here then work out the
 * signed area, take the face from its sign, drop a culled face and set up colours and stencil for
 * the other, before they hand on to FillTriangle or to the line and point procedures. CulledFace
 * and FaceBySign are read for such a triangle, so they must be filled before the first one is
 * drawn.
 */
#include "opengl/swrast/raster/triangle.h"

#include <cmath>
#include <utility>

#include "opengl/base/empty_proc.h"
#include "opengl/context/context.h"
#include "opengl/core/query/feedback.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/state/command_proc_slots.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_edge_flag.h"
#include "opengl/state/vertex_flags.h"
#include "opengl/state/vertex_needs.h"
#include "opengl/swrast/buffers/stencil.h"
#include "opengl/swrast/prim/assemble.h"
#include "opengl/swrast/prim/select.h"
#include "opengl/swrast/raster/face_colors.h"
#include "opengl/swrast/raster/offset.h"
#include "opengl/swrast/vertex/finish.h"

namespace zrv::gl {
namespace {

template <bool kSmooth>
void RenderFilled(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r) {
  const float area = SwTriangleArea(p, q, r);
  const Face face = SwFaceOfArea(ctx, area);
  // CulledFace is empty while culling is off, and an empty optional equals no face, so the
  // comparison then lets both faces through.
  if (area == 0.0f || face == ctx.pipeline->CulledFace) return;
  // This object and the next are not used by name, but they have to be named locals: a temporary
  // would be destroyed at the end of its own statement, before FillTriangle runs.
  const FaceColors colors(ctx, {&p, &q, &r}, face, kSmooth);
  const SwStencilFace stencilFace(ctx, face);
  ctx.pipeline->FillTriangle(ctx, p, q, r);
}

// Lines and points know no provoking vertex, so a flat-shaded outline is drawn from copies that all have its colour.
void DrawInProvokingColor(GlContext& ctx, SwTriangleProc draw, std::array<SwVertex, 3> copies) {
  // The colour comes from whichever set the provoking vertex uses and goes into the front set of
  // each copy, with colorSet pointed there to match. The copies are taken by value, so the
  // caller's vertices keep their own colours.
  const SwVertex& provoking = *ctx.pipeline->provokingVertex;
  for (SwVertex& vertex : copies) {
    vertex.colorSet = kFrontFace;
    vertex.frontColor = provoking.Primary(provoking.colorSet);
    vertex.frontSecondary = provoking.Secondary(provoking.colorSet);
    vertex.flags |= SW_VTX_FRONT_LIT;
  }
  draw(ctx, copies[0], copies[1], copies[2]);
}

SwTriangleProc ChooseTriangleProc(const GlContext& ctx) {
  if (ctx.feedback->RenderMode == GL_FEEDBACK) return CoreFeedbackTriangle;
  if (ctx.feedback->RenderMode == GL_SELECT) return SwSelectTriangle;
  // One face that is not filled is enough to need the general procedure, which looks up the mode
  // for each triangle's own face.
  if (ctx.polygon->mode != PerFace<GLenum>{GL_FILL, GL_FILL}) return SwRenderPolygonModes;
  return ctx.pipeline->Has(RASTER_SMOOTH_SHADE) ? SwRenderFilledSmooth : SwRenderFilledFlat;
}

SwTriangleProc ChooseFillProc(const GlContext& ctx) {
  const bool offset = SwPolygonOffsetApplies(ctx, RasterEnable::kPolygonOffsetFill);
  if (ctx.rasterEnables->Has(RasterEnable::kPolygonSmooth))
    return offset ? SwFillSmoothPolygonOffset : SwFillSmoothPolygon;
  return offset ? SwFillTriangleOffset : SwFillTriangle;
}

bool StartsEdge(const SwVertex& vertex) { return (vertex.flags & SW_VTX_EDGE) != 0; }

}  // namespace

bool SwSetupPolygonFaces(GlContext& ctx) {
  SwPipelineState& pipeline = *ctx.pipeline;
  pipeline.CulledFace.reset();
  if (pipeline.Has(RASTER_CULL)) {
    // CulledFace stays empty and FaceBySign keeps its old values here, so the caller must heed the
    // result and draw no polygons.
    if (ctx.polygon->cullFace == GL_FRONT_AND_BACK) return false;
    pipeline.CulledFace = ctx.polygon->cullFace == GL_FRONT ? kFrontFace : kBackFace;
  }
  // Entry 0 is for a negative area and entry 1 for a positive one, which means counter-clockwise
  // where y grows upwards. With GL_CCW and an upright drawable, positive is the front; either
  // GL_CW or an inverted y swaps the two, and both together cancel out.
  pipeline.FaceBySign = {kBackFace, kFrontFace};
  if ((ctx.polygon->frontFace == GL_CCW) == ctx.drawable->yInverted) pipeline.FaceBySign = {kFrontFace, kBackFace};
  return true;
}

// Doubles hold the products exactly, so a sliver gets the right sign whichever vertex comes first.
float SwTriangleArea(const SwVertex& p, const SwVertex& q, const SwVertex& r) {
  const auto fromR = [&](const SwVertex& vertex, Axis axis) { return double{vertex.win[axis]} - r.win[axis]; };
  // For p (0,0), q (4,0) and r (0,3) this is 0 * -3 - (-3 * 4) = 12, twice the area of 6.
  // Exchanging p and q gives -12.
  return static_cast<float>(fromR(p, kX) * fromR(q, kY) - fromR(p, kY) * fromR(q, kX));
}

// Reads the sign bit, so a triangle without area gets a face too, which its outline needs in
// SwRenderPolygonModes.
Face SwFaceOfArea(const GlContext& ctx, float area) { return ctx.pipeline->FaceBySign[std::signbit(area) ? 0 : 1]; }

void SwPickTriangleProcs(GlContext& ctx) {
  SwPipelineState& pipeline = *ctx.pipeline;
  ctx.needs->VertexNeeds |= SW_VTX_WINDOW;
  // Has to come before the choices below, which depend on whether a face is left to draw.
  const bool anyFace = SwSetupPolygonFaces(ctx);
  pipeline.TriangleProc = CoreEmptyProc;
  if (anyFace) pipeline.TriangleProc = ChooseTriangleProc(ctx);
  // Null in feedback and selection, where TriangleProc is not one of the procedures here that call
  // it.
  pipeline.FillTriangle = anyFace && ctx.feedback->RenderMode == GL_RENDER ? ChooseFillProc(ctx) : nullptr;
  pipeline.RenderTriangle = pipeline.RenderTriangleEntry = SwPrepareAndRenderTriangle;

  // These follow the polygon state, a change of which leaves lines and points unpicked.
  pipeline.PolygonModeLineProc =
      SwPolygonOffsetApplies(ctx, RasterEnable::kPolygonOffsetLine) ? SwDrawPolygonEdgesOffset : SwDrawPolygonEdges;
  pipeline.PolygonModePointProc = SwPolygonOffsetApplies(ctx, RasterEnable::kPolygonOffsetPoint)
                                      ? SwDrawPolygonVerticesOffset
                                      : SwDrawPolygonVertices;

  ctx.commandProcs->BitmapProc = ctx.commandProcs->RasterizeBitmap;
  ctx.commandProcs->ActiveDrawBitmap = ctx.commandProcs->DrawBitmap;
}

void SwRenderFilledFlat(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r) { RenderFilled<false>(ctx, p, q, r); }
void SwRenderFilledSmooth(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r) { RenderFilled<true>(ctx, p, q, r); }

void SwRenderPolygonModes(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r) {
  const SwPipelineState& pipeline = *ctx.pipeline;
  const float area = SwTriangleArea(p, q, r);
  const Face face = SwFaceOfArea(ctx, area);
  // Unlike RenderFilled, this keeps a triangle of zero area, since one seen edge-on still has
  // edges and corners to show. Only the fill below leaves it out.
  if (face == pipeline.CulledFace) return;
  const bool smooth = pipeline.Has(RASTER_SMOOTH_SHADE);
  const FaceColors colors(ctx, {&p, &q, &r}, face, smooth);
  const SwStencilFace stencilFace(ctx, face);

  const GLenum mode = ctx.polygon->mode[face];
  if (mode == GL_FILL) {
    if (area != 0.0f) pipeline.FillTriangle(ctx, p, q, r);
    return;
  }
  const SwTriangleProc draw = mode == GL_LINE ? pipeline.PolygonModeLineProc : pipeline.PolygonModePointProc;
  smooth ? draw(ctx, p, q, r) : DrawInProvokingColor(ctx, draw, {p, q, r});
}

void SwDrawPolygonEdges(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r) {
  // The flag of a vertex speaks for the edge that starts there: p for p to q, q for q to r, r for
  // r to p. Inner edges of a split polygon can so be left undrawn.
  if (StartsEdge(p)) ctx.pipeline->RenderLine(ctx, p, q);
  if (StartsEdge(q)) ctx.pipeline->RenderLine(ctx, q, r);
  if (StartsEdge(r)) ctx.pipeline->RenderLine(ctx, r, p);
}

void SwDrawPolygonVertices(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r) {
  for (SwVertex* vertex : {&p, &q, &r}) {
    if (StartsEdge(*vertex)) ctx.pipeline->RenderPoint(ctx, *vertex);
  }
}

}  // namespace zrv::gl
