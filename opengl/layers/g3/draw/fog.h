// The layer's two ways of giving a vertex its fog coordinate: a register packet, or a store into the vertex that the
// tessellating path is gathering.
#pragma once

#include "common/bit_field.h"

namespace zrv::gl {

struct GlContext;

// Where a vertex's fog coordinate goes: the fixed functions' program reads it from an input of its own, a shader from
// the input of its packed scalars, whose other registers hold values of the shader's.
Register G3FogCoordRegister(const GlContext& ctx);

void G3EmitVertexFogCoord(GlContext& ctx, float coord);
void G3StoreVertexFogCoord(GlContext& ctx, float coord);

}  // namespace zrv::gl
