// Reaching the other contexts that share objects with one, to keep their tables in step.
#pragma once

#include "opengl/context/context.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/services/contexts.h"
#include "opengl/state/context_handle.h"

namespace zrv::gl {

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

}  // namespace zrv::gl
