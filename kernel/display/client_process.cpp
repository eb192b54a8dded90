#include "kernel/display/client_process.h"

#include <atomic>

#include "common/ioctl_codes.h"
#include "kernel/display/adapter.h"

namespace zrv::disp {
namespace {

// By now the process has ended and its memory goes with it, so the record is only read, and only while it is still the
// process's own. What the living need is the wake-up that a holder owes a sleeper, for all processes share the event.
void WakeSleeperOfDeadOwner(const ClientProcess& process) {
  HardwareLockRecord* record = process.lockRecord;
  if (record == nullptr || !EngProbeForReadAndWrite(record, sizeof *record, alignof(HardwareLockRecord))) return;

  const uint32_t lockWord = std::atomic_ref(record->lockWord).load();
  if ((lockWord & HW_LOCK_WAITERS) == 0) return;
  const LockThread* owner = process.threads.Find(&LockThread::ownerId, lockWord & HW_LOCK_OWNER_MASK);
  if (owner != nullptr) EngSetEvent(owner->wakeUp);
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
  WakeSleeperOfDeadOwner(*this);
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
