// The spin lock that guards objects shared between contexts: many readers or one writer, in one word.
// Neither side is recursive. Whoever also needs the hardware lock takes that first.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

namespace zrv::gl {

using SharedLockWord = std::atomic<uint32_t>;
inline constexpr uint32_t kSharedLockWriter = 0x80000000;  // the bits below count the readers

// Adds to the word as soon as no writer holds or awaits it.
inline void EnterSharedWord(SharedLockWord& word, uint32_t addend) {
  for (;;) {
    uint32_t seen = word.load(std::memory_order_relaxed) & ~kSharedLockWriter;
    if (word.compare_exchange_strong(seen, seen + addend, std::memory_order_acquire)) return;
    YieldProcessor();
  }
}

inline void HwAcquireReadLock(SharedLockWord& word) { EnterSharedWord(word, 1); }
inline void HwReleaseReadLock(SharedLockWord& word) { word.fetch_sub(1, std::memory_order_release); }

inline void CoreLockSharedWordExclusive(SharedLockWord& word) {
  EnterSharedWord(word, kSharedLockWriter);
  while (word.load(std::memory_order_acquire) != kSharedLockWriter) YieldProcessor();
}
inline void CoreUnlockSharedWordExclusive(SharedLockWord& word) { word.store(0, std::memory_order_release); }

template <void (*kAcquire)(SharedLockWord&), void (*kRelease)(SharedLockWord&)>
class [[nodiscard]] SharedWordGuard {
 public:
  explicit SharedWordGuard(SharedLockWord& word) : word_(word) { kAcquire(word_); }
  SharedWordGuard(const SharedWordGuard&) = delete;
  SharedWordGuard& operator=(const SharedWordGuard&) = delete;
  ~SharedWordGuard() { kRelease(word_); }

 private:
  SharedLockWord& word_;
};

using ReaderLock = SharedWordGuard<HwAcquireReadLock, HwReleaseReadLock>;
using WriterLock = SharedWordGuard<CoreLockSharedWordExclusive, CoreUnlockSharedWordExclusive>;

}  // namespace zrv::gl
