// The user clip planes and point constants that the third generation's vertex engine reads from its constant memory.
#pragma once

namespace zrv::gl {

struct GlContext;

// The UpdateClipPlanes hook: the chip form of the enabled planes, the clip-enable bits and the clip-code procedures.
void G3UpdateClipPlanes(GlContext& ctx);
// Called by the state emission.
void G3EmitClipPlanes(GlContext& ctx);
void G3EmitPointParameters(GlContext& ctx);

}  // namespace zrv::gl
