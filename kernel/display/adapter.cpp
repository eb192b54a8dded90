/*
 * Keeps one Adapter per shared-state pointer in a list and counts the devices that hold it.
 * Acquire opens a new entry before counting it, and the last Release destroys it. The ring runs
 * apart from that count: it starts with the first active view and stops with the last. A client
 * process gets its record at its first request, and the engine's exit notice removes it.
 */
#include "kernel/display/adapter.h"

#include "common/ioctl_codes.h"

namespace zrv::disp {
namespace {

constinit ObjectList<Adapter> adapters;

void Cover(Heap& heap, const MemoryArea& area) { heap.Cover(area.gpuAddress, area.kernelAddress, area.bytes); }

}  // namespace

Adapter* Adapter::Acquire(Miniport miniport, const AdapterRecord& record) {
  Adapter* adapter = adapters.Find(&Adapter::identity, record.SharedState);
  if (adapter == nullptr) {
    adapter = adapters.Add(miniport, record);
    if (adapter == nullptr) return nullptr;
    if (!adapter->Open()) {
      adapters.Remove(*adapter);
      return nullptr;
    }
  }
  ++adapter->references_;
  return adapter;
}

void Adapter::Release() {
  if (--references_ == 0) adapters.Remove(*this);
}

Adapter::Adapter(Miniport miniport, const AdapterRecord& record)
    : identity(record.SharedState), record(record), apertures(miniport) {}

bool Adapter::Open() {
  if (!apertures.Owner().Query(IOCTL_ZRV_GET_ACCELERATION_SWITCHES, disabled.words)) return false;
  if (!apertures.Open(disabled)) return false;
  Cover(localHeap, apertures.Video());
  Cover(systemHeap, apertures.System());
  Cover(lockedPageHeap, apertures.LockedPages());

  // Without system memory the desktop still comes up, and clients hear that the ring is not running.
  ringMemory = systemHeap.TryAllocate(sizeof(RingMemory), kPageBytes, Heap::End::kBottom);
  // A heap of zero bytes passes here with the ring never attached. A heap that has memory but
  // cannot fit the ring fails, and Acquire then drops the adapter.
  if (!ringMemory) return systemHeap.Bytes() == 0;
  ring.Attach(apertures.Registers(), *reinterpret_cast<RingMemory*>(ringMemory.KernelAddress()),
              ringMemory.GpuAddress());
  return true;
}

void Adapter::AddActiveView() {
  if (activeViews_++ != 0) return;
  if (apertures.TakeContentsLost()) {
    blocks.LoseLocalMemory();
    apertures.Owner().Send(IOCTL_ZRV_PROGRAM_PCI_GART);
  }
  ring.Start();
}

void Adapter::RemoveActiveView() {
  if (--activeViews_ == 0) {
    ring.Stop();
  } else {
    // Another view still needs the ring, so it only drains, after which the caller can free what
    // its queued commands used.
    ring.WaitForIdle();
  }
}

void Adapter::NoteSurfaceChange() {
  ++surfaceChanges_;
  ring.Recall();
}

ClientProcess* Adapter::CurrentProcess(HDEV device) {
  const HANDLE id = EngGetCurrentProcessId();
  if (lastProcess_ != nullptr && lastProcess_->id == id) return lastProcess_;
  if (ClientProcess* known = processes_.Find(&ClientProcess::id, id)) return lastProcess_ = known;

  ClientProcess* process = processes_.Add(*this, id);
  if (process == nullptr) return nullptr;
  process->exitNotice = EngCreateDriverObj(process, OnProcessExit, device);
  if (process->exitNotice != nullptr) return lastProcess_ = process;
  processes_.Remove(*process);
  return nullptr;
}

BOOL Adapter::OnProcessExit(DRIVEROBJ* object) {
  auto& process = *static_cast<ClientProcess*>(object->pvObj);
  // The notice is already being delivered, and returning TRUE lets the engine free it; left set,
  // it would be deleted again by the destructor.
  process.exitNotice = nullptr;
  Adapter& adapter = process.adapter;
  if (adapter.lastProcess_ == &process) adapter.lastProcess_ = nullptr;
  adapter.processes_.Remove(process);
  return TRUE;
}

}  // namespace zrv::disp
