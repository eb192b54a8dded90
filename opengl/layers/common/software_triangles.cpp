/*
 * Finishes the corners of software-transformed triangles before they are filled, and works out
 * from clip coordinates whether a triangle shows the culled face.
 */
#include "opengl/layers/common/software_triangles.h"

#include "opengl/state/lighting_state.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/vertex_needs.h"
#include "opengl/state/window_mapping.h"
#include "opengl/swrast/raster/triangle.h"
#include "opengl/swrast/vertex/finish.h"
#include "opengl/swrast/vertex/finish_vertex.h"

namespace zrv::gl {

void HwCompleteTriangle(GlContext& ctx, SwVertex& a, SwVertex& b, SwVertex& c) {
  uint32_t needs = SwFrontNeeds(ctx);
  if (ctx.lighting->shadeModel == GL_FLAT) {
    // The provoking vertex gets the full front needs; the corners then get only the plain vertex
    // needs, which spares them the lighting.
    SwFinishVertex(ctx, *ctx.pipeline->provokingVertex, needs);
    needs = ctx.needs->VertexNeeds;
  }
  for (SwVertex* corner : {&a, &b, &c}) SwFinishVertex(ctx, *corner, needs);
}

void HwCompleteAndFillTriangle(GlContext& ctx, SwVertex& a, SwVertex& b, SwVertex& c) {
  HwCompleteTriangle(ctx, a, b, c);
  ctx.pipeline->FillTriangle(ctx, a, b, c);
}

bool HwIsTriangleCulled(const GlContext& ctx, const SwVertex& a, const SwVertex& b, const SwVertex& c) {
  if (!ctx.pipeline->CulledFace) return false;
  // Measuring from c cancels the viewport's translation, so the scale is enough.
  const auto fromC = [&](const SwVertex& vertex, Axis axis) {
    const double offset = double{vertex.clip[axis]} / vertex.clip[kW] - double{c.clip[axis]} / c.clip[kW];
    return offset * ctx.mapping->ViewportScale[axis];
  };
  // Twice the signed area: offsets (2, 0) for a and (0, 3) for b give 6, and swapping a and b
  // gives -6.
  const double area = fromC(a, kX) * fromC(b, kY) - fromC(a, kY) * fromC(b, kX);
  return SwFaceOfArea(ctx, static_cast<float>(area)) == ctx.pipeline->CulledFace;
}

}  // namespace zrv::gl
