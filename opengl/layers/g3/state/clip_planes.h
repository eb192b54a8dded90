// The user clip planes that the third generation's vertex engine reads from its constant memory. Points are sized by
// the engine's programs, from constants of their own.
#pragma once

namespace zrv::gl {

struct GlContext;

// The UpdateClipPlanes hook: the chip form of the enabled planes, the clip-enable bits and the clip-code procedures.
void G3UpdateClipPlanes(GlContext& ctx);
// While the processor transforms, it also clips by the user's planes: the engine's, in the clip space of the last
// projection that could be inverted, would cut again. Switching back marks every plane, which enables them again.
void G3LeaveClipPlanesToProcessor(GlContext& ctx);
// Called by the state emission.
void G3EmitClipPlanes(GlContext& ctx);

}  // namespace zrv::gl
