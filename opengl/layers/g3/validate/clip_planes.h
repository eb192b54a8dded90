// The user clip planes that the third generation's vertex engine reads from its constant memory. Points are sized by
// the engine's programs, from constants of their own.
#pragma once

namespace zrv::gl {

struct GlContext;

// The UpdateClipPlanes hook: the chip form of the enabled planes, the clip-enable bits and the clip-code procedures.
void G3UpdateClipPlanes(GlContext& ctx);
// Called by the state emission.
void G3EmitClipPlanes(GlContext& ctx);

}  // namespace zrv::gl
