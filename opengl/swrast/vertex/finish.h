// The procedures that compute the derived values of a single vertex, when someone first needs them. The check that
// calls them is SwFinishVertex, in finish_vertex.h.
#pragma once

#include <cstdint>

#include "opengl/context/context.h"
#include "opengl/state/vertex_needs.h"

namespace zrv::gl {

struct SwVertex;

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
