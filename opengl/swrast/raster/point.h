// Points in software.
#pragma once

#include "opengl/state/vertex_buffer.h"

namespace zrv::gl {

// The default PickPointProcs.
void SwPickPointProcs(GlContext& ctx);

// Whether a point smaller than the fade threshold is drawn at that size and faded: only under multisampling.
bool SwFadesPoints(const GlContext& ctx);

// The size after distance attenuation, within its bounds. Gives the vertex its eye position if it has none.
float SwComputePointSize(GlContext& ctx, SwVertex& vertex);

// The primitive procedure for anti-aliased points that have been turned into quads: a disc for every four vertices.
void SwRenderPointQuads(GlContext& ctx, SwVertexBuffer& buffer);

}  // namespace zrv::gl
