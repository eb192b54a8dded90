// The layer's two ways of giving a vertex its fog coordinate: a register packet, or a store into the vertex that the
// tessellating path is gathering.
#pragma once

namespace zrv::gl {

struct GlContext;

void G3EmitVertexFogCoord(GlContext& ctx, float coord);
void G3StoreVertexFogCoord(GlContext& ctx, float coord);

}  // namespace zrv::gl
