#include "kernel/display/qbx/ring.h"

#include <winddi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <utility>

#include "common/scope_guard.h"
#include "kernel/display/qbx/ring_packets.h"

namespace zrv::disp {
namespace {

constexpr uint32_t kOffsetMask = RingMemory::kDwords - 1;
constexpr LONGLONG kTimeoutMilliseconds = 500;

// Values of the ring lock beside those that clients write.
constexpr uint32_t kFree = 0;
constexpr uint32_t kWanted = 0x40000000;  // Makes a writing client's release free the lock.
constexpr uint32_t kOwnedByDriver = 0x3FFFFFFF;

using ring_packet::kFiller;
using ring_packet::kSetScissor;
using ring_packet::WriteRegisters;
constexpr int32_t kMaxCoordinate = 0x1FFF;

constexpr uint32_t PackPoint(int32_t x, int32_t y) {
  using namespace ring_packet::point;
  return Y::Encode(std::clamp(y, 0, kMaxCoordinate)) | X::Encode(std::clamp(x, 0, kMaxCoordinate));
}

constexpr uint32_t Low(Timestamp timestamp) { return static_cast<uint32_t>(timestamp); }
constexpr uint32_t High(Timestamp timestamp) { return static_cast<uint32_t>(timestamp >> 32); }

template <typename Condition>
bool WaitUntil(Condition holds) {
  if (holds()) return true;
  LONGLONG now, ticksPerSecond;
  EngQueryPerformanceFrequency(&ticksPerSecond);
  EngQueryPerformanceCounter(&now);
  for (const LONGLONG deadline = now + ticksPerSecond * kTimeoutMilliseconds / 1000; now < deadline;) {
    YieldProcessor();
    if (holds()) return true;
    EngQueryPerformanceCounter(&now);
  }
  return false;
}

}  // namespace

void Ring::Attach(RegisterAperture registers, RingMemory& memory, uint32_t gpuAddress) {
  registers_ = registers;
  memory_ = &memory;
  gpuAddress_ = gpuAddress;
  memory.lockPage = {};
}

void Ring::Start() {
  if (memory_ == nullptr) return;
  constexpr uint32_t kBothTimestamps = 0xF;
  writeOffset_ = 0;
  knownRoom_ = 0;
  std::atomic_ref(LockPage().readOffset).store(0);
  Unlock(kFree);

  registers_.Write(reg::kRingBase, gpuAddress_);
  registers_.Write(reg::kRingSizeLog2, std::countr_zero(RingMemory::kDwords));
  registers_.Write(reg::kReadOffset, 0);
  registers_.Write(reg::kWriteOffset, 0);
  registers_.Write(reg::kReadOffsetAddress, gpuAddress_ + offsetof(RingMemory, lockPage.readOffset));
  registers_.Write(reg::kScratchWriteBackAddress, gpuAddress_ + offsetof(RingMemory, progress));
  registers_.Write(reg::kScratchWriteBackMask, kBothTimestamps);
  for (Register low : {reg::kReadTimestamp, reg::kCompletedTimestamp}) {
    registers_.Write(low, Low(lastSubmitted_));
    registers_.Write(low + 1, High(lastSubmitted_));
  }
  registers_.Write(reg::kProcessorEnable, true);
  running_ = true;
}

void Ring::Stop() {
  if (!running_) return;
  Lock();
  WaitForIdle();
  registers_.Write(reg::kProcessorEnable, false);
  registers_.Write(reg::kScratchWriteBackMask, 0);
  running_ = false;
}

std::optional<Timestamp> Ring::Submit(const Submission& submission) {
  if (!Lock()) return std::nullopt;
  const ScopeGuard unlock([this] { Unlock(kFree); });
  // The engine hears of the submission's lines once, when they are all written (or as far as they got).
  const ScopeGuard publish([this] { PublishLines(); });

  // The engine hears of the lines written so far whenever the driver waits for room, so a submission that could not
  // be finished would still run, without a timestamp behind it that keeps its memory taken. One that fits the ring
  // waits for room for all of its lines first.
  const size_t lines = (submission.waitForRetrace ? 1 : 0) +
                       (submission.clipList ? std::max<size_t>(submission.clipList->size(), 1) : 1) + 1;
  if (lines * kLineDwords <= kOffsetMask && !WaitForRoom(static_cast<uint32_t>(lines * kLineDwords))) {
    return std::nullopt;
  }

  bool written = !submission.waitForRetrace || WriteLine(WriteRegisters(reg::kWaitUntil), reg::kWaitForRetrace);
  if (!submission.clipList) {
    written = written && WriteLine(WriteRegisters(reg::kIndirectBuffer, 2), submission.gpuAddress, submission.dwords);
  } else if (submission.clipList->empty()) {
    // A hidden window's buffer may also upload textures or draw off screen, so it still runs.
    constexpr RECT kNowhere = {kMaxCoordinate, kMaxCoordinate, kMaxCoordinate, kMaxCoordinate};
    written = written && WriteClipped(submission, kNowhere);
  } else {
    for (const RECT& rectangle : *submission.clipList) written = written && WriteClipped(submission, rectangle);
  }

  const Timestamp timestamp = lastSubmitted_ + 1;
  // clang-format off
  written = written && WriteLine(
      WriteRegisters(reg::kWindowClipControl), 0,
      kSetScissor, PackPoint(0, 0), PackPoint(kMaxCoordinate, kMaxCoordinate),
      WriteRegisters(reg::kWaitUntil), reg::kWaitForIdleEngines,
      WriteRegisters(reg::kReadTimestamp, 4), Low(timestamp), High(timestamp), Low(timestamp), High(timestamp));
  // clang-format on
  if (!written) return std::nullopt;
  return lastSubmitted_ = timestamp;
}

bool Ring::WriteClipped(const Submission& submission, const RECT& rectangle) {
  const uint32_t corner = PackPoint(rectangle.left, rectangle.top);
  const uint32_t size = PackPoint(rectangle.right - rectangle.left - 1, rectangle.bottom - rectangle.top - 1);
  // clang-format off
  return WriteLine(
      WriteRegisters(reg::kWindowClipControl), reg::kClipToFirstRectangle,
      WriteRegisters(reg::kWindowClip, 2), corner, size,
      kSetScissor, corner, size,
      WriteRegisters(reg::kIndirectBuffer, 2), submission.gpuAddress, submission.dwords);
  // clang-format on
}

// The room last read only grows as the engine reads on, so the register is read again only when that room is used up.
// The engine is told of the lines written so far before the driver waits for it to make room.
bool Ring::WaitForRoom(uint32_t dwords) {
  if (knownRoom_ >= dwords) return true;
  PublishLines();
  return WaitUntil([this, dwords] {
    knownRoom_ = (registers_.Read(reg::kReadOffset) - writeOffset_ - 1) & kOffsetMask;
    return knownRoom_ >= dwords;
  });
}

// A line's words are known in number where it is written, so a whole line is stored word by word, its filler included.
template <typename... Words>
bool Ring::WriteLine(Words... words) {
  static_assert(sizeof...(Words) <= kLineDwords);
  if (!WaitForRoom(kLineDwords)) return false;
  knownRoom_ -= kLineDwords;

  std::array<uint32_t, kLineDwords> line{static_cast<uint32_t>(words)...};
  std::fill(line.begin() + sizeof...(Words), line.end(), kFiller);
  // The driver's lines start on a multiple of their length in a ring of a whole number of them, so none wraps; a
  // client that was lent the ring may have left the offset anywhere.
  static_assert(RingMemory::kDwords % kLineDwords == 0);
  if (writeOffset_ % kLineDwords == 0) {
    std::copy(line.begin(), line.end(), &memory_->dwords[writeOffset_]);
  } else {
    for (uint32_t i = 0; i < kLineDwords; ++i) memory_->dwords[(writeOffset_ + i) & kOffsetMask] = line[i];
  }
  writeOffset_ = (writeOffset_ + kLineDwords) & kOffsetMask;
  linesPending_ = true;
  return true;
}

void Ring::PublishLines() {
  if (!std::exchange(linesPending_, false)) return;
  registers_.Write(reg::kWriteOffset, writeOffset_);
}

Timestamp Ring::LastSubmitted() {
  if (everLent_) lastSubmitted_ = std::max(lastSubmitted_, std::atomic_ref(LockPage().lastTimestamp).load());
  return lastSubmitted_;
}

Timestamp Ring::Completed() const {
  if (running_ && knownCompleted_ == lastSubmitted_) return knownCompleted_;
  return knownCompleted_ = CompletedSinceKnown();
}

// The engine completes in order and nothing past the last submission, so while the last timestamp known complete and
// the last submitted share their high half, so does the one in the register, and its low half alone tells it.
Timestamp Ring::CompletedSinceKnown() const {
  if (running_ && !everLent_ && High(knownCompleted_) == High(lastSubmitted_)) {
    const uint32_t low = registers_.Read(reg::kCompletedTimestamp);
    if (low >= Low(knownCompleted_) && low <= Low(lastSubmitted_)) return Timestamp{High(lastSubmitted_)} << 32 | low;
  }
  return Progress(reg::kCompletedTimestamp);
}

Timestamp Ring::Progress(Register low) const {
  if (!running_) return lastSubmitted_;
  // The halves belong together only if the high one has not changed around the read of the low one.
  uint32_t high = registers_.Read(low + 1);
  for (;;) {
    const uint32_t value = registers_.Read(low);
    if (const uint32_t before = std::exchange(high, registers_.Read(low + 1)); before == high) {
      return Timestamp{high} << 32 | value;
    }
  }
}

bool Ring::WaitFor(Timestamp timestamp) const {
  return WaitUntil([&] { return Completed() >= timestamp; });
}

bool Ring::LendTo(uint32_t client) {
  if (!Lock()) return false;
  everLent_ = true;
  Unlock(client | RingLockPage::kWriting);
  return true;
}

void Ring::Recall() {
  if (!running_) return;
  std::atomic_ref word(LockPage().lockWord);
  uint32_t owner = word.load();
  while (!word.compare_exchange_weak(owner, owner & RingLockPage::kWriting ? owner | kWanted : kFree)) {
  }
}

void Ring::Forget(uint32_t client) {
  if (memory_ == nullptr) return;
  std::atomic_ref word(LockPage().lockWord);
  if ((word.load() & ~(RingLockPage::kWriting | kWanted)) == client) word.store(kFree);
  for (uint32_t& owner : LockPage().regionOwners) {
    uint32_t expected = client;
    std::atomic_ref(owner).compare_exchange_strong(expected, 0);
  }
}

bool Ring::Lock() {
  // A free lock is taken at once; one that a client holds is recalled first.
  const bool locked = WaitUntil([this] {
    std::atomic_ref word(LockPage().lockWord);
    uint32_t expected = kFree;
    if (word.compare_exchange_strong(expected, kOwnedByDriver)) return true;
    Recall();
    expected = kFree;
    return word.compare_exchange_strong(expected, kOwnedByDriver);
  });
  if (locked && everLent_) {
    // A client may have written the ring since.
    writeOffset_ = registers_.Read(reg::kWriteOffset) & kOffsetMask;
    knownRoom_ = 0;
    LastSubmitted();
  }
  return locked;
}

void Ring::Unlock(uint32_t newOwner) {
  std::atomic_ref(LockPage().writeOffset).store(writeOffset_);
  std::atomic_ref(LockPage().lastTimestamp).store(lastSubmitted_);
  std::atomic_ref(LockPage().lockWord).store(newOwner);
}

}  // namespace zrv::disp
