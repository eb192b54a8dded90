// The user clip planes of the vertex engine: six eye-space planes in its constant memory, and a bit for each in its
// control word.
#pragma once

namespace zrv::gl {

struct GlContext;

// The UpdateClipPlanes hook of the hardware transform: sends the planes that changed, and the enables.
void G2UpdateClipPlanes(GlContext& ctx);
// Every enabled plane, for a stream that begins with the whole state.
void G2EmitClipPlanes(GlContext& ctx);

}  // namespace zrv::gl
