// Fences mark the engine work of one command buffer. They are counted references, used under the hardware lock.
#pragma once

#include <cstdint>

#include "common/qbx.h"

namespace zrv::gl {

struct KifDevice;

struct FenceRecord {
  Timestamp timestamp;
  const void* owner;  // The context whose buffer it marks.
  int32_t refCount;
  bool pending;  // Until a flush stamps it.
};

// Null when there is no memory; the other operations accept that.
FenceRecord* KifCreateFence(const void* owner);
void KifRetainFence(FenceRecord* fence);
void KifReleaseFence(FenceRecord* fence);
// Does not wait for a fence that is still pending.
void KifWaitFenceAndRelease(KifDevice& device, FenceRecord* fence);

}  // namespace zrv::gl
