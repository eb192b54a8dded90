// The storage of a software vertex buffer, which the core's array draws and the software pipeline both grow.
#pragma once

#include <cstdint>

#include "opengl/state/vertex_buffer.h"

namespace zrv::gl {

struct GlContext;

// Makes room for `count` vertices; when it has to grow, the buffer loses its contents. On failure it is left empty.
[[nodiscard]] bool SwReserveVertexBuffer(GlContext& ctx, SwVertexBuffer& buffer, int32_t count);
// Frees the vertices with their variants, leaving the buffer empty.
void SwReleaseVertexStorage(SwVertexBuffer& buffer);

}  // namespace zrv::gl
