// The derived values of a single vertex, which are computed when someone first needs them.
#pragma once

#include <cstdint>

#include "opengl/context/context.h"
#include "opengl/state/vertex_needs.h"

#include "opengl/state/vertex.h"
#include "opengl/state/vertex_proc_slots.h"

namespace zrv::gl {

// Makes present every SW_VTX_* value of `needs`.
inline void SwFinishVertex(GlContext& ctx, SwVertex& vertex, uint32_t needs) {
  if (needs & ~vertex.flags) ctx.vertexProcs->FinishVertexProcs[vertex.SizeClass()](ctx, vertex, needs);
}

// What a point, or an end of a line, needs before it is drawn.
inline uint32_t SwFrontNeeds(const GlContext& ctx) {
  return ctx.needs->VertexNeeds | ctx.needs->faceLitBit[kFrontFace];
}

// Leaves a vertex that has a clip code to the clipper.
void SwProjectVertex(GlContext& ctx, SwVertex& vertex);

// For ClipCodeProcs. Both also add the codes to the vertex's flags. A position that is not a number has codes.
uint32_t SwComputeClipCodes(GlContext& ctx, SwVertex& vertex);
uint32_t SwComputeUserClipCodes(GlContext& ctx, SwVertex& vertex);

void SwTransformVertexNormal(GlContext& ctx, SwVertex& vertex);
void SwBlendVertexNormal(GlContext& ctx, SwVertex& vertex);
void SwComputeTexCoords(GlContext& ctx, SwVertex& vertex);

// Fills ClipCodeProcs and FinishVertexProcs.
void SwPickFinishProcs(GlContext& ctx);

// The default InPrimitiveMaterialFlush: lights the buffered vertices while their material is still current.
void SwFinishVertices(GlContext& ctx);

}  // namespace zrv::gl
