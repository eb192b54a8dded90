// The contexts that the system OpenGL library creates, binds and deletes through the Drv* exports.
#pragma once

namespace zrv::gl {

// Leaves the calling thread without a context.
void IcdReleaseCurrentContext();

void IcdDestroyAllContexts();

}  // namespace zrv::gl
