// The process's list of contexts, which the system OpenGL library creates, binds and deletes through the Drv* exports.
#pragma once

#include "opengl/state/context_handle.h"

namespace zrv::gl {

// The head of the list, which the hardware lock guards.
ContextHandleRecord* IcdFirstContextHandle();

void IcdListContextHandle(ContextHandleRecord& handle);
// Nothing for a handle that is not in the list.
void IcdUnlistContextHandle(ContextHandleRecord& handle);

}  // namespace zrv::gl
