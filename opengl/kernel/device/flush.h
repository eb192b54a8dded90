// The flush of a context's command buffer, which every emitter calls when the stream runs out of room.
#pragma once

namespace zrv::gl {

struct GlContext;

// Submits what was written and continues in a fresh buffer that begins with the layer's full state. It cannot fail.
void KifFlushCommandBuffer(GlContext& ctx);

}  // namespace zrv::gl
