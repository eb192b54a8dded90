// Creating, counting and waiting on fences, under the hardware lock.
#pragma once

#include <cstdint>

#include "opengl/state/fence.h"

namespace zrv::gl {

// Null when there is no memory; the other operations accept that.
FenceRecord* KifCreateFence(const void* owner);
void KifRetainFence(FenceRecord* fence);
void KifReleaseFence(FenceRecord* fence);
// Does not wait for a fence that is still pending.
void KifWaitFenceAndRelease(KifDevice& device, FenceRecord* fence);

}  // namespace zrv::gl
