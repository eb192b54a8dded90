// The driver-wide hardware lock, recursive for its holder. Taking it attaches the calling thread first
// (lock_threads.h).
#pragma once

namespace zrv::gl {

// False, without the lock, when the thread cannot attach.
[[nodiscard]] bool KifAcquireHardwareLock();
// Never waits: false also while another thread holds the lock.
[[nodiscard]] bool KifTryAcquireHardwareLock();
// Does nothing for a thread that does not hold the lock.
void KifReleaseHardwareLock();

// Holds the lock for a scope. Test it: work that needs the lock is skipped when the lock cannot be had.
//
//   HardwareLock lock;
//   if (!lock) return false;
class [[nodiscard]] HardwareLock {
 public:
  // Entries that lock only for shared objects pass their context's flag; a lock that is not needed tests true.
  explicit HardwareLock(bool needed = true) : needed_(needed), held_(needed && KifAcquireHardwareLock()) {}
  HardwareLock(const HardwareLock&) = delete;
  HardwareLock& operator=(const HardwareLock&) = delete;
  ~HardwareLock() {
    if (held_) KifReleaseHardwareLock();
  }

  explicit operator bool() const { return held_ || !needed_; }

 private:
  const bool needed_;
  const bool held_;
};

// Returns once no other thread holds the lock.
void KifLockBarrier();

}  // namespace zrv::gl
