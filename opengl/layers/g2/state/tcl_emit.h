// The vertex engine's block of registers, written whole when a stream begins or the vertex path changes.
#pragma once

namespace zrv::gl {

struct GlContext;

// The EmitPerDrawState slot.
void G2EmitPerDrawState(GlContext& ctx);

}  // namespace zrv::gl
