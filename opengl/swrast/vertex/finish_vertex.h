// Computes a vertex's missing derived values where a drawing loop first needs them. Inline, since every vertex that
// the software pipeline draws passes through it.
#pragma once

#include <cstdint>

#include "opengl/context/context.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/state/vertex_size_bits.h"

namespace zrv::gl {

// Makes present every SW_VTX_* value of `needs`.
inline void SwFinishVertex(GlContext& ctx, SwVertex& vertex, uint32_t needs) {
  if (needs & ~vertex.flags) ctx.vertexProcs->FinishVertexProcs[VertexSizeClass(vertex.flags)](ctx, vertex, needs);
}

}  // namespace zrv::gl
