/*
 * Lets this client write the engine's ring itself, under a lock word that it shares with the
 * driver. KifSubmitDirect takes the lock with TryLockRing or, when the ring has gone elsewhere,
 * through the driver with UpdateContext; it then runs ring.DirectRingWriter and unlocks.
 * KifReserveDirectRingSpace finds room at the write offset and pads the end of the ring when it
 * has to wrap. Command-buffer regions are claimed through an owner word and reused once their last
 * timestamp has completed. Without a ring, submission answers a status that lets the caller go
 * through the driver.
 */
#include "opengl/kernel/device/direct_ring.h"

#include <ioaccess.h>

#include <algorithm>
#include <ranges>
#include <span>

#include "common/numeric.h"
#include "opengl/base/allocation.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/filler_packets.h"

namespace zrv::gl {
namespace {

constexpr char kRingLockEventName[] = "QBXRingLockEvent";
constexpr uint32_t kInitialClipCapacity = 48;
// Bounds the doubling in UpdateContext: from 48 the capacity can grow to 786432, and the next
// step, 1572864, is refused.
constexpr uint32_t kLargestClipCapacity = 1u << 20;

// Every request leaves room for the two words that close a submission.
constexpr uint32_t kSpareDwords = 2;
constexpr uint32_t kLongPaddingDwords = 0x3FFF;

// There is no time limit, so the condition must be one that the engine or another party is sure to
// bring about.
template <typename Condition>
void SpinUntil(Condition condition) {
  while (!condition()) YieldProcessor();
}

uint32_t ReadOffset(const DirectRing& ring) { return std::atomic_ref(ring.lockPage->readOffset).load(); }
std::atomic_ref<uint32_t> WriteOffset(const DirectRing& ring) { return std::atomic_ref(ring.lockPage->writeOffset); }

bool Exchange(uint32_t& word, uint32_t expected, uint32_t desired) {
  return std::atomic_ref(word).compare_exchange_strong(expected, desired);
}

// Succeeds only if the word still holds this client's bare id, that is, if the ring has stayed
// with it since its last unlock. Any other value means that the driver has to be asked through
// UpdateContext.
bool TryLockRing(DirectRing& ring) {
  return Exchange(ring.lockPage->lockWord, ring.clientId, ring.clientId | RingLockPage::kWriting);
}

// The driver changes the word to ask for the ring back.
void UnlockRing(DirectRing& ring) {
  // In the usual case the bare id goes back, so the next TryLockRing needs no driver call. If the
  // word has changed meanwhile, the ring is given up with 0 and the event wakes the waiter.
  if (Exchange(ring.lockPage->lockWord, ring.clientId | RingLockPage::kWriting, ring.clientId)) return;
  std::atomic_ref(ring.lockPage->lockWord).store(0);
  SetEvent(ring.lockEvent);
}

// The old buffer is freed only once the new one exists, so a failure leaves it usable. The
// rectangle pointers point into the buffer and therefore have to be reset with it.
bool ResizeUpdateBuffer(DirectRing& ring, uint32_t capacity) {
  if (capacity > kLargestClipCapacity) return false;
  void* buffer = IcdAlloc(kContextUpdateClipOffset + size_t{capacity} * sizeof(ClipRectangle));
  if (buffer == nullptr) return false;
  IcdFree(ring.updateBuffer);
  ring.updateBuffer = static_cast<ContextUpdateRecord*>(buffer);
  ring.clipCapacity = capacity;
  ring.clipCount = 0;
  ring.secondClipCount = 0;
  ring.clipRects = ring.secondClipRects = nullptr;
  return true;
}

// Checks that both rectangle lists lie within the buffer before any field is taken over. A
// negative first count stands for an empty list here but is stored as it came. With counts 3 and
// 2, five rectangles must fit and the second list starts at index 3. The sum is made in 64 bits so
// that it cannot wrap.
bool AdoptUpdate(DirectRing& ring) {
  const ContextUpdateRecord& reply = *ring.updateBuffer;
  const uint32_t firstCount = static_cast<uint32_t>(std::max(reply.clipCount, 0));
  const uint64_t listBytes = (uint64_t{firstCount} + reply.secondClipCount) * sizeof(ClipRectangle);
  if (!RangeFits(kContextUpdateClipOffset, listBytes, ContextUpdateReplySize(ring.clipCapacity))) return false;

  ring.dwords = reply.ringDwords;
  ring.alignmentMask = reply.alignmentMask;
  // Others may have written the ring since this client last held it, so the room has to be
  // measured anew.
  ring.freeDwords = 0;
  ring.clipCount = reply.clipCount;
  ring.secondClipCount = reply.secondClipCount;
  ring.clipRects =
      reinterpret_cast<const ClipRectangle*>(reinterpret_cast<const std::byte*>(&reply) + kContextUpdateClipOffset);
  ring.secondClipRects = ring.clipRects + firstCount;
  return true;
}

// On success the ring is locked for this client.
QbxStatus UpdateContext(KifDevice& device) {
  DirectRing& ring = device.ring;
  const uint32_t flags = device.HasCap(QbxCapsRecord::kClipsToWindow) ? ContextUpdateRecord::kClipToWindow : 0;
  // The record is filled in again on each round, because a reply that was too small leads to a
  // new, uninitialised buffer of twice the capacity.
  while (true) {
    *ring.updateBuffer = {.client = device.client, .flags = flags, .capacity = ring.clipCapacity};
    const QbxStatus status = device.qbx.CallRingService(device.firstDc, RingService::kUpdateContext, ring.updateBuffer);
    if (status == KIF_STATUS_OK) break;
    if (status != KIF_STATUS_REPLY_TOO_SMALL) return status;
    if (!ResizeUpdateBuffer(ring, 2 * ring.clipCapacity)) return KIF_STATUS_FAILED;
  }
  // The driver has already granted the lock at this point, so a reply that is refused must give it
  // back.
  if (AdoptUpdate(ring)) return KIF_STATUS_OK;
  UnlockRing(ring);
  return KIF_STATUS_FAILED;
}

// Fills the ring from `offset` to its end with packets that do nothing, and answers the last one's header.
uint32_t PadToEnd(DirectRing& ring, uint32_t offset) {
  // A step is taken only while more than 0x4001 dwords remain, so at least 3 are left after it.
  // With 0x5000 dwords to fill, one packet of 0x3FFF is followed by one of 0x1001. A rest of 1
  // arises only when the offset starts on the last dword, and needs the filler word because a
  // packet has at least 2. The offset must be below ring.dwords.
  for (; ring.dwords - offset > kLongestPacketDwords; offset += kLongPaddingDwords) {
    ring.base[offset] = NopHeader(kLongPaddingDwords);
  }
  const uint32_t rest = ring.dwords - offset;
  return ring.base[offset] = rest == 1 ? kFillerWord : NopHeader(rest);
}

void WrapToStart(DirectRing& ring, uint32_t writeOffset) {
  // The engine must be behind us, and not at 0: there a full ring would look empty.
  SpinUntil([&] {
    const uint32_t readOffset = ReadOffset(ring);
    // A read offset beyond the write offset means that the engine still has to read words up to
    // the end, which the padding would overwrite.
    return readOffset != 0 && readOffset <= writeOffset;
  });
  // The padding has to be in place before the write pointer moves, as the engine may run into it
  // from then on.
  ring.lastDword = PadToEnd(ring, writeOffset);
  WriteOffset(ring).store(0);
  WRITE_REGISTER_ULONG(&ring.control->writePointer, 0);
  ring.freeDwords = 0;
}

void WaitUntilIdle(DirectRing& ring) {
  // An equal read offset only shows that the ring has been read; the busy bit tells when the work
  // itself is over.
  SpinUntil([&] { return ReadOffset(ring) == WriteOffset(ring).load(); });
  SpinUntil([&] { return (READ_REGISTER_ULONG(&ring.control->status) & RingControlBlock::kBusy) == 0; });
  WRITE_REGISTER_ULONG(&ring.control->flush, READ_REGISTER_ULONG(&ring.control->flush));
  ring.freeDwords = ring.dwords;
}

}  // namespace

void KifOpenDirectRing(KifDevice& device) {
  DirectRing& ring = device.ring;
  // The name makes all processes that use it share one event. It resets itself, so each signal
  // releases a single waiter.
  ring.lockEvent = CreateEventA(nullptr, FALSE, FALSE, kRingLockEventName);
  if (ring.lockEvent == nullptr) return;

  RingLockRecord record{.client = device.client, .event = HandleToULong(ring.lockEvent)};
  if (device.qbx.CallRingService(device.firstDc, RingService::kRegisterLock, &record) != KIF_STATUS_OK ||
      record.regionCount > kMaxRingRegions || !ResizeUpdateBuffer(ring, kInitialClipCapacity)) {
    KifCloseDirectRing(device);
    return;
  }
  ring.lockPage = record.lockPage.Get();
  ring.progress = record.progress.Get();
  ring.control = record.control.Get();
  ring.base = record.ringBase.Get();
  ring.clientId = record.ringClientId;
  ring.regionCount = record.regionCount;
  ring.regions = record.regions;
  // Set last: until then, and after any failure above, the other functions treat the ring as
  // absent.
  ring.available = true;
}

void KifCloseDirectRing(KifDevice& device) {
  if (device.ring.lockEvent != nullptr) CloseHandle(device.ring.lockEvent);
  IcdFree(device.ring.updateBuffer);
  device.ring = {};
}

const RingRegionRecord* KifFindReusableRingSlot(KifDevice& device) {
  DirectRing& ring = device.ring;
  // Claims a region before looking at its timestamp, so that no other client can take it in
  // between. If the engine is not done with it, the claim is dropped and the region counts as
  // busy. The search repeats while a pass met such a region, and ends with null only when each one
  // was owned, be it by this client.
  while (true) {
    bool anyBusy = false;
    for (const RingRegionRecord& region : std::span(ring.regions).first(ring.regionCount) | std::views::reverse) {
      if (!Exchange(*region.owner.Get(), 0, ring.clientId)) continue;
      if (ring.CompletedTimestamp() >= LastUseOf(region).load()) return &region;
      KifReleaseRingSlot(region);
      anyBusy = true;
    }
    if (!anyBusy) return nullptr;
    YieldProcessor();
  }
}

void KifReleaseRingSlot(const RingRegionRecord& region) { std::atomic_ref(*region.owner.Get()).store(0); }

void KifWaitForRingCompletion(KifDevice& device, Timestamp timestamp) {
  SpinUntil([&] { return !device.ring.available || device.ring.CompletedTimestamp() >= timestamp; });
}

void KifRefreshCompletedTimestamp(KifDevice& device) {
  if (device.ring.available) device.lastCompleted = device.ring.ReadTimestamp();
}

uint32_t* KifReserveDirectRingSpace(KifDevice& device, uint32_t dwords) {
  DirectRing& ring = device.ring;
  // The mask must be a power of two less one. With a mask of 15, a request for 10 dwords becomes
  // 12 with the spare words and 16 after rounding.
  const uint64_t request = AlignUp<uint64_t>(uint64_t{dwords} + kSpareDwords, uint64_t{ring.alignmentMask} + 1);
  if (!ring.available || request >= ring.dwords) return nullptr;

  uint32_t writeOffset = WriteOffset(ring).load();
  if (writeOffset >= ring.dwords) return nullptr;
  // A request that would end exactly at the end wraps too, so the write offset never reaches
  // ring.dwords. In a ring of 4096 with the offset at 4090, a request of 16 pads the last 6 dwords
  // and starts at 0.
  if (writeOffset + request >= ring.dwords) WrapToStart(ring, std::exchange(writeOffset, 0));
  SpinUntil([&] {
    const uint32_t readOffset = ReadOffset(ring);
    // One dword stays unused, because equal offsets mean an empty ring. In a ring of 4096, read
    // 100 and write 4000 leave 195 free, read 500 and write 100 leave 399, and equal offsets leave
    // 4095.
    ring.freeDwords = (readOffset > writeOffset ? 0 : ring.dwords) + readOffset - writeOffset - 1;
    return ring.freeDwords >= request;
  });
  return ring.base + writeOffset;
}

QbxStatus KifSubmitDirect(KifDevice& device, SubmissionRecord& record) {
  DirectRing& ring = device.ring;
  uint32_t dwords = record.bytes / sizeof(uint32_t);
  // Nothing to run counts as success, and the record's timestamp stays as it was.
  if (device.NullRender || dwords == 0) return KIF_STATUS_OK;
  if (!ring.available || ring.DirectRingWriter == nullptr) return KIF_STATUS_NO_DIRECT_RING;
  if (!TryLockRing(ring)) {
    if (const QbxStatus status = UpdateContext(device)) return status;
  }

  // The engine fetches indirect buffers two dwords at a time.
  uint32_t* buffer = record.cpuAddress.Get();
  // With 7 dwords the filler goes to index 7, so the buffer needs room for one more dword than an
  // odd length states.
  if (dwords % 2 != 0) buffer[dwords++] = kFillerWord;
  ring.lastDword = buffer[dwords - 1];

  DirectRingRequest request{record.flags, record.gpuAddress, dwords, record.originX, record.originY};
  const QbxStatus status = ring.DirectRingWriter(device, request);
  if (status == KIF_STATUS_OK) record.timestamp = request.timestamp;
  UnlockRing(ring);
  return status;
}

QbxStatus KifDrainDirectRing(KifDevice& device) {
  DirectRing& ring = device.ring;
  // Holding the lock keeps other clients from adding work while this one waits for the engine.
  if (ring.available && TryLockRing(ring)) {
    WaitUntilIdle(ring);
    UnlockRing(ring);
    return KIF_STATUS_OK;
  }
  // UpdateContext leaves the ring locked, so it is unlocked at once. Whether it succeeded does not
  // matter, as the driver is asked to flush in either case.
  if (ring.available && UpdateContext(device) == KIF_STATUS_OK) UnlockRing(ring);

  return WithDeviceRecovery(device, [&](HDC dc) {
    QbxStatus status;
    // A timeout means that the engine is still working, so the call is repeated instead of being
    // reported as a failure.
    do status = device.qbx.FlushRings(dc);
    while (status == KIF_STATUS_TIMEOUT);
    return status;
  });
}

}  // namespace zrv::gl
