// The vertex buffer that the software pipeline fills between glBegin and glEnd.
#pragma once

namespace zrv::gl {

struct GlContext;

[[nodiscard]] bool SwInitVertexBuffer(GlContext& ctx);
void SwFreeVertexBuffer(GlContext& ctx);

}  // namespace zrv::gl
