/*
 * Counts the references to fences, starting with the creator's own, and deletes a fence when the
 * last one goes.
 */
#include "opengl/kernel/device/fence.h"

#include "opengl/base/allocation.h"
#include "opengl/kernel/device/device.h"

namespace zrv::gl {

FenceRecord* KifCreateFence(const void* owner) {
  return IcdNew<FenceRecord>(FenceRecord{.owner = owner, .refCount = 1, .pending = true});
}

void KifRetainFence(FenceRecord* fence) {
  if (fence != nullptr) ++fence->refCount;
}

void KifReleaseFence(FenceRecord* fence) {
  if (fence != nullptr && --fence->refCount == 0) IcdDelete(fence);
}

void KifWaitFenceAndRelease(KifDevice& device, FenceRecord* fence) {
  // A pending fence has no timestamp to wait for yet; its reference is given up all the same.
  if (fence != nullptr && !fence->pending) KifWaitUntilPassed(device, fence->timestamp);
  KifReleaseFence(fence);
}

}  // namespace zrv::gl
