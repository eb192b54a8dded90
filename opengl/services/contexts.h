// The process's contexts, which the system OpenGL library creates, binds and deletes through the Drv* exports.
#pragma once

#include "opengl/context/context.h"

namespace zrv::gl {

// The head of the list, which the hardware lock guards.
ContextHandleRecord* IcdFirstContextHandle();

// Leaves the calling thread without a context.
void IcdReleaseCurrentContext();

void IcdDestroyAllContexts();

}  // namespace zrv::gl
