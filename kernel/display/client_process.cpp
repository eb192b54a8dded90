#include "kernel/display/client_process.h"

#include <atomic>

#include "common/ioctl_codes.h"
#include "kernel/display/adapter.h"

namespace zrv::disp {
namespace {

void FreeLockOfDeadOwner(const ClientProcess& process) {
  HardwareLockRecord* record = process.lockRecord;
  if (record == nullptr || !EngProbeForReadAndWrite(record, sizeof *record, alignof(HardwareLockRecord))) return;

  std::atomic_ref lockWord(record->lockWord);
  const LockThread* owner = process.threads.Find(&LockThread::ownerId, lockWord.load() & HW_LOCK_OWNER_MASK);
  if (owner == nullptr) return;
  record->recursionCount = 0;
  if (lockWord.exchange(0) & HW_LOCK_WAITERS) EngSetEvent(owner->wakeUp);
}

}  // namespace

Client::Client(Adapter& adapter, uint32_t handle)
    : adapter(adapter), handle(handle), seenSurfaceChanges(adapter.SurfaceChanges()) {}

Client::~Client() { adapter.ring.Forget(handle); }

LockedPages::~LockedPages() {
  adapter.ring.WaitForIdle();
  adapter.apertures.Owner().Send(IOCTL_ZRV_UNLOCK_USER_BUFFER, BufferUnlockRequest{lock});
}

Pool::~Pool() { adapter.blocks.DestroyPool(handle); }

ClientProcess::ClientProcess(Adapter& adapter, HANDLE id) : adapter(adapter), id(id), views(adapter.apertures) {}

ClientProcess::~ClientProcess() {
  if (exitNotice != nullptr) EngDeleteDriverObj(exitNotice, FALSE, FALSE);
  FreeLockOfDeadOwner(*this);
  for (View& view : adapter.views) {
    if (view.flippingProcess == this) view.StopFlipping();
    view.ReleaseSharedBuffers(*this);
  }
}

std::byte* ClientProcess::AddressOf(const Heap::Range& range) {
  std::byte* view = &range.Source() == &adapter.localHeap ? views.Video() : views.System();
  return view != nullptr ? view + range.Offset() : nullptr;
}

}  // namespace zrv::disp
