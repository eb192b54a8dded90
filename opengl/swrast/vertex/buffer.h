// The vertex buffer that the software pipeline fills between glBegin and glEnd.
#pragma once

namespace zrv::gl {

[[nodiscard]] bool SwInitVertexBuffer(GlContext& ctx);
void SwFreeVertexBuffer(GlContext& ctx);

}  // namespace zrv::gl
