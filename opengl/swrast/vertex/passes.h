// The passes that process a batch, one kind of work at a time. Each leaves alone a vertex that has its value already.
#pragma once

#include "opengl/state/vertex_buffer.h"

namespace zrv::gl {

// Fills in every procedure of the path but the attribute copy, for the current state.
void SwChooseBatchProcs(const GlContext& ctx, SwVertexPath& path, bool blended);

// What the fog pass does, for one vertex.
void SwComputeVertexFog(GlContext& ctx, SwVertex& vertex);

}  // namespace zrv::gl
