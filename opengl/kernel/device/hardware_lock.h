// The driver-wide hardware lock, recursive for its holder, and the registration of processes and threads behind it.
#pragma once

#include <windows.h>

#include <cstdint>

namespace zrv::gl {

struct ThreadLockRecord {
  uint32_t ownerId;  // 0 until zrvdisp has given one.
  ThreadLockRecord* next;
};

// Creates the wake-up event and the thread-local slot and registers the lock with zrvdisp.
[[nodiscard]] bool KifAttachProcess();
// Also detaches every thread that is still attached.
void KifDetachProcess();

// The calling thread's record, which is created and registered if need be. Null when either fails.
ThreadLockRecord* KifAttachThread();
void KifDetachThread();
// Null for a thread that has not attached.
ThreadLockRecord* KifCurrentThreadRecord();
bool KifRegisterThreadLockId();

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
