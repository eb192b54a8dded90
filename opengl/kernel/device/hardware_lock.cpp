#include "opengl/kernel/device/hardware_lock.h"

#include <atomic>
#include <utility>

#include "common/gl_escape.h"
#include "opengl/base/allocation.h"
#include "opengl/base/errors.h"
#include "opengl/kernel/device/gl_escapes.h"
#include "opengl/kernel/device/lock_threads.h"

namespace zrv::gl {
namespace {

constexpr char kWakeUpEventName[] = "ZRV_EVENT";

// All processes share the event, so another's sleeper can take a wake-up that was meant for ours.
constexpr DWORD kRecheckMilliseconds = 10;

// The records of the attached threads. It has a lock of its own because a thread joins it before it has an owner id.
class ThreadList {
 public:
  void Add(ThreadLockRecord& record) {
    Edit([&] { record.next = std::exchange(head_, &record); });
  }

  void Remove(ThreadLockRecord& record) {
    Edit([&] {
      ThreadLockRecord** link = &head_;
      while (*link != &record) link = &(*link)->next;
      *link = record.next;
    });
  }

  ThreadLockRecord* TakeAll() {
    ThreadLockRecord* all = nullptr;
    Edit([&] { all = std::exchange(head_, nullptr); });
    return all;
  }

 private:
  template <typename Change>
  void Edit(Change change) {
    while (busy_.test_and_set(std::memory_order_acquire)) YieldProcessor();
    change();
    busy_.clear(std::memory_order_release);
  }

  std::atomic_flag busy_;
  ThreadLockRecord* head_ = nullptr;
};

struct ProcessLock {
  HardwareLockRecord record{};
  std::optional<uint32_t> registration;
  HANDLE wakeUp = nullptr;
  DWORD threadSlot = TLS_OUT_OF_INDEXES;
  ThreadList threads;
};

constinit ProcessLock process;

std::atomic_ref<uint32_t> LockWord() { return std::atomic_ref(process.record.lockWord); }

bool IsHeldBy(uint32_t word, uint32_t ownerId) { return ownerId != 0 && (word & HW_LOCK_OWNER_MASK) == ownerId; }

bool TakeOrReenter(uint32_t ownerId) {
  uint32_t word = 0;
  return LockWord().compare_exchange_strong(word, ownerId | HW_LOCK_HELD) || IsHeldBy(word, ownerId);
}

// Takes the lock if it has become free, and otherwise asks its holder for a wake-up.
bool TakeOrAskForWakeUp(uint32_t ownerId) {
  uint32_t word = LockWord().load();
  while (
      !LockWord().compare_exchange_weak(word, word & HW_LOCK_HELD ? word | HW_LOCK_WAITERS : ownerId | HW_LOCK_HELD)) {
  }
  return (word & HW_LOCK_HELD) == 0;
}

void WaitAndTake(uint32_t ownerId) {
  if (TakeOrAskForWakeUp(ownerId)) return;
  do {
    WaitForSingleObject(process.wakeUp, kRecheckMilliseconds);
  } while (!TakeOrAskForWakeUp(ownerId));
  // The release that woke us cleared the waiters bit; the next sleeper has to set it again.
  SetEvent(process.wakeUp);
}

void FreeLock() {
  if (LockWord().exchange(0) & HW_LOCK_WAITERS) SetEvent(process.wakeUp);
}

ThreadLockRecord* CreateThreadRecord() {
  Owned<ThreadLockRecord> record = MakeOwned<ThreadLockRecord>();
  if (!record || !TlsSetValue(process.threadSlot, record.get())) {
    IcdSetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  process.threads.Add(*record);
  return record.release();
}

void DestroyThreadRecord(ThreadLockRecord* record) {
  // Once the id is given back, zrvdisp could no longer tell that the lock's holder is gone.
  if (IsHeldBy(LockWord().load(), record->ownerId)) {
    process.record.recursionCount = 0;
    FreeLock();
  }
  if (record->ownerId != 0) KifUnregisterThread(record->ownerId);
  IcdDelete(record);
}

bool KifRegisterThreadLockId() {
  ThreadLockRecord* record = KifCurrentThreadRecord();
  if (record == nullptr) return false;
  record->ownerId = KifRegisterThread(process.wakeUp).value_or(0) & HW_LOCK_OWNER_MASK;
  return record->ownerId != 0;
}

// The calling thread's record, which is created and registered if need be. Null when either fails. A thread without a
// context is left without one: the entry stubs already send its commands to the table that does nothing.
ThreadLockRecord* KifAttachThread() {
  ThreadLockRecord* record = KifCurrentThreadRecord();
  if (record != nullptr && record->ownerId != 0) [[likely]]
    return record;

  if (record == nullptr) record = CreateThreadRecord();
  return record != nullptr && KifRegisterThreadLockId() ? record : nullptr;
}

}  // namespace

bool KifAttachProcess() {
  process.wakeUp = CreateEventA(nullptr, FALSE, FALSE, kWakeUpEventName);
  if (process.wakeUp != nullptr) process.registration = KifRegisterLockRecord(process.record);
  if (process.registration) process.threadSlot = TlsAlloc();
  if (process.threadSlot != TLS_OUT_OF_INDEXES) return true;
  KifDetachProcess();
  return false;
}

void KifDetachProcess() {
  for (ThreadLockRecord* record = process.threads.TakeAll(); record != nullptr;) {
    DestroyThreadRecord(std::exchange(record, record->next));
  }
  if (process.threadSlot != TLS_OUT_OF_INDEXES) TlsFree(std::exchange(process.threadSlot, TLS_OUT_OF_INDEXES));
  if (process.registration) KifUnregisterLockRecord(*std::exchange(process.registration, std::nullopt));
  if (process.wakeUp != nullptr) CloseHandle(std::exchange(process.wakeUp, nullptr));
}

ThreadLockRecord* KifCurrentThreadRecord() { return static_cast<ThreadLockRecord*>(TlsGetValue(process.threadSlot)); }

void KifDetachThread() {
  ThreadLockRecord* record = KifCurrentThreadRecord();
  if (record == nullptr) return;
  TlsSetValue(process.threadSlot, nullptr);
  process.threads.Remove(*record);
  DestroyThreadRecord(record);
}

bool KifAcquireHardwareLock() {
  const ThreadLockRecord* thread = KifAttachThread();
  if (thread == nullptr) return false;
  if (!TakeOrReenter(thread->ownerId)) WaitAndTake(thread->ownerId);
  ++process.record.recursionCount;
  return true;
}

bool KifTryAcquireHardwareLock() {
  const ThreadLockRecord* thread = KifAttachThread();
  if (thread == nullptr || !TakeOrReenter(thread->ownerId)) return false;
  ++process.record.recursionCount;
  return true;
}

void KifReleaseHardwareLock() {
  const ThreadLockRecord* thread = KifCurrentThreadRecord();
  if (thread == nullptr || !IsHeldBy(LockWord().load(std::memory_order_relaxed), thread->ownerId)) return;
  if (--process.record.recursionCount == 0) FreeLock();
}

void KifLockBarrier() { const HardwareLock lock; }

}  // namespace zrv::gl
