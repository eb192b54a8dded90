// The attribute stacks, and the copy of attribute groups from one context to another.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct GlContext;

// For DrvCopyContext, under the hardware lock. False when memory runs out; nothing has been copied then.
bool CoreCopyContextState(GlContext& destination, GlContext& source, GLbitfield mask);

// Releases both stacks, with whatever is still pushed on them.
void CoreFreeAttribStack(GlContext& ctx);

}  // namespace zrv::gl
