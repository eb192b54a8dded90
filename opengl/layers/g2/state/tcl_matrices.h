// The matrices of the vertex engine's fixed-function transform, which it reads from the first vectors of its memory.
#pragma once

namespace zrv::gl {

struct GlContext;

// Sends the combined modelview and projection, the modelview, the normal matrix and the first unit's texture matrix,
// row by row.
void G2EmitTransformMatrices(GlContext& ctx);

}  // namespace zrv::gl
