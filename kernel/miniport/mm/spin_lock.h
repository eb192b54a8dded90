// A kernel spin lock, for std::lock_guard. It may be taken at DISPATCH_LEVEL or below.
#pragma once

#include <ntddk.h>

#include <mutex>

namespace zrv::mini::mm {

class SpinLock {
 public:
  SpinLock() { KeInitializeSpinLock(&word_); }
  SpinLock(const SpinLock&) = delete;
  SpinLock& operator=(const SpinLock&) = delete;

  void lock() {
    KIRQL previous = KeGetCurrentIrql();
    previous == DISPATCH_LEVEL ? KeAcquireSpinLockAtDpcLevel(&word_) : KeAcquireSpinLock(&word_, &previous);
    previous_ = previous;
  }

  void unlock() {
    previous_ == DISPATCH_LEVEL ? KeReleaseSpinLockFromDpcLevel(&word_) : KeReleaseSpinLock(&word_, previous_);
  }

 private:
  KSPIN_LOCK word_;
  KIRQL previous_ = PASSIVE_LEVEL;
};

}  // namespace zrv::mini::mm
