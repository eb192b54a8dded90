// Leaving a packet stream that the engine would never execute, for the code that checks its stream before it draws
// without writing into it.
#pragma once

namespace zrv::gl {

struct GlContext;

// Leaves a stream whose packets would never be executed, if a better one can be had by now.
void HwFlushUnusableStream(GlContext& ctx);

}  // namespace zrv::gl
