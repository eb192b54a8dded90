/*
 * Maps the ring, its registers and the shared regions for a client, lends it the ring, and finds
 * the region that it has claimed. QbxRegisterRingLock has to come first: it sets usesDirectRing,
 * without which the other two functions turn the client away. From then on driver and client share
 * the lock page, where the lock word says who may write the ring and the owner words say who holds
 * each region.
 */
#include "kernel/display/qbx/direct_ring.h"

#include <algorithm>
#include <atomic>

#include "kernel/display/adapter.h"
#include "kernel/display/qbx/qbx.h"

namespace zrv::disp {
namespace {

constexpr uint32_t kRegionBytes = 0x10000;
constexpr int32_t kNotClipped = -1;
// QbxUpdateContext copies RECTs byte for byte into the client's clip list.
static_assert(sizeof(ClipRectangle) == sizeof(RECT));

// Regions are made for the first client that asks, and as many as there is room for.
uint32_t ProvideRegions(Adapter& adapter) {
  uint32_t count = 0;
  for (RingRegion& region : adapter.regions) {
    if (!region.memory) region = {adapter.NewHandle(), adapter.systemHeap.TryAllocate(kRegionBytes, kPageBytes)};
    // Regions fill from the front, so the first failure ends the count: if the third finds no
    // room, two are offered, and the next registration tries the third again.
    if (!region.memory) break;
    ++count;
  }
  return count;
}

}  // namespace

// The driver polls for a lock that it has asked for, so it has no use for the client's event.
QbxStatus QbxRegisterRingLock(ClientProcess& process, Client& client, RingLockRecord& record) {
  Adapter& adapter = client.adapter;
  if (!adapter.ring.IsRunning()) return KIF_STATUS_NO_DIRECT_RING;
  auto* memory = reinterpret_cast<RingMemory*>(process.AddressOf(adapter.ringMemory));
  auto* registers = static_cast<RingControlBlock*>(process.views.Registers());
  if (memory == nullptr || registers == nullptr) return KIF_STATUS_NO_DIRECT_RING;

  record.lockPage = Address32(&memory->lockPage);
  record.progress = Address32(&memory->progress);
  record.control = Address32(registers);
  record.ringBase = Address32(&memory->dwords[0]);
  record.ringClientId = client.handle;
  record.regionCount = ProvideRegions(adapter);
  for (uint32_t i = 0; i < record.regionCount; ++i) {
    const RingRegion& region = adapter.regions[i];
    record.regions[i] = {.owner = Address32(&memory->lockPage.regionOwners[i]),
                         .lastUse = Address32(&memory->lockPage.regionLastUse[i]),
                         .handle = region.handle,
                         .cpuAddress = Address32(reinterpret_cast<uint32_t*>(process.AddressOf(region.memory))),
                         .bytes = region.memory.Bytes(),
                         .gpuAddress = region.memory.GpuAddress()};
  }
  client.usesDirectRing = true;
  return KIF_STATUS_OK;
}

QbxStatus QbxUpdateContext(Client& client, ContextUpdateRecord& record, std::span<std::byte> clipList) {
  Ring& ring = client.adapter.ring;
  if (!client.usesDirectRing || !ring.IsRunning()) return KIF_STATUS_NO_DIRECT_RING;
  if (const QbxStatus change = QbxCheckTargets(client, false); change != KIF_STATUS_OK) return change;

  const auto rectangles = QbxClipList(client);
  // Checked before the ring is lent, so that a refusal leaves the lock alone: three rectangles
  // take 48 bytes and do not fit a list of 32.
  if (rectangles && rectangles->size_bytes() > clipList.size()) return KIF_STATUS_REPLY_TOO_SMALL;
  if (!ring.LendTo(client.handle)) return KIF_STATUS_TIMEOUT;

  if (rectangles) std::ranges::copy(std::as_bytes(*rectangles), clipList.begin());
  record.ringDwords = RingMemory::kDwords;
  record.alignmentMask = Ring::kLineDwords - 1;
  // Here -1 stands for no window, while 0 means a window of which nothing is visible.
  record.clipCount = rectangles ? static_cast<int32_t>(rectangles->size()) : kNotClipped;
  record.secondClipCount = 0;
  return KIF_STATUS_OK;
}

const Heap::Range* QbxFindOwnedRegion(const Client& client, uint32_t handle) {
  const auto& regions = client.adapter.regions;
  const auto region = std::ranges::find(regions, handle, &RingRegion::handle);
  if (!client.usesDirectRing || region == regions.end() || !region->memory) return nullptr;
  // The index is the one under which registration gave out the owner word's address. Clients write
  // that word, hence the atomic load.
  uint32_t& owner = client.adapter.ring.LockPage().regionOwners[region - regions.begin()];
  return std::atomic_ref(owner).load() == client.handle ? &region->memory : nullptr;
}

}  // namespace zrv::disp
