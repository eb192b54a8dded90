// The process's contexts, which the system OpenGL library creates, binds and deletes through the Drv* exports.
#pragma once

#include "opengl/context/context.h"
#include "opengl/kernel/device/hardware_lock.h"

namespace zrv::gl {

// The head of the list, which the hardware lock guards.
ContextHandleRecord* IcdFirstContextHandle();

// Calls `visit(other)`, under the hardware lock, for every other context that shares objects with any context. The
// visitor tells by the table in question whether it is this one that it shares with.
template <typename Visitor>
void IcdNotifySharingContexts(GlContext& ctx, Visitor visit) {
  const HardwareLock lock;
  if (!lock) return;
  for (ContextHandleRecord* other = IcdFirstContextHandle(); other; other = other->nextInProcess) {
    if (other->context != &ctx && other->context->SharesObjects) visit(*other->context);
  }
}

// Leaves the calling thread without a context.
void IcdReleaseCurrentContext();

void IcdDestroyAllContexts();

}  // namespace zrv::gl
