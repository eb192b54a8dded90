// Deferred calls, timers, spin locks, process identity and configuration space.

#include <ntddk.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/kernel/kernel.h"

using namespace sim;

namespace {

using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;

// Every machine is switched on at the start of 2004; system time counts from 1601.
constexpr Ticks kBootTime{127'173'888'000'000'000};
// Reported when no process is current.
constexpr uint32_t kSystemProcessId = 4;
// Enough to cover the vendor ID, which reads 0xFFFF when a slot is empty.
constexpr ULONG kEmptySlotBytes = 2;
constexpr ULONG kBusCount = 2;

Processor& TheProcessor() { return Kernel::Current().processor; }

uint32_t CurrentProcessId() {
  const Process* process = Process::Current();
  return process != nullptr ? process->Id() : kSystemProcessId;
}

}  // namespace

void KeInitializeDpc(PKDPC dpc, PKDEFERRED_ROUTINE routine, PVOID context) { *dpc = {routine, context}; }

// Hands on the queue's own answer, as do the removal and timer calls below.
BOOLEAN KeInsertQueueDpc(PKDPC dpc, PVOID argument1, PVOID argument2) {
  return TheProcessor().QueueDpc(*dpc, argument1, argument2);
}

BOOLEAN KeRemoveQueueDpc(PKDPC dpc) { return TheProcessor().RemoveDpc(*dpc); }

void KeInitializeTimer(PKTIMER timer) {
  // Tested before the timer is overwritten, while the processor can still recognise it.
  if (TheProcessor().IsArmed(*timer)) Kernel::Current().Fault("an armed timer was initialised");
  *timer = {};
}

// Zero or a negative due time counts from now, and a positive one is absolute system time. In
// ticks of 100 ns, -10,000,000 means one second from now, and kBootTime + 50,000,000 means five
// seconds after the machine was switched on.
BOOLEAN KeSetTimer(PKTIMER timer, LARGE_INTEGER dueTime, PKDPC dpc) {
  const Ticks due(dueTime.QuadPart);
  const Duration when = due <= Ticks::zero() ? Machine::Current().clock().Now() - due : Duration(due - kBootTime);
  return TheProcessor().SetTimer(*timer, when, dpc);
}

BOOLEAN KeCancelTimer(PKTIMER timer) { return TheProcessor().CancelTimer(*timer); }

// Asking takes a moment, so that a loop which only watches the clock comes to an end.
void KeQuerySystemTime(LARGE_INTEGER* time) {
  Machine& machine = Machine::Current();
  machine.PassTime(std::chrono::microseconds(1));
  // The clock counts from switch-on, so the boot time is added to get system time; KeSetTimer
  // subtracts it again.
  time->QuadPart = (kBootTime + std::chrono::duration_cast<Ticks>(machine.clock().Now())).count();
}

KIRQL KeGetCurrentIrql() { return Processor::CurrentLevel(); }

void KeInitializeSpinLock(KSPIN_LOCK* lock) { *lock = 0; }

// Raises the level before taking the lock, because the routine it calls faults below
// DISPATCH_LEVEL. The old level goes to the caller, who must pass it to KeReleaseSpinLock.
void KeAcquireSpinLock(KSPIN_LOCK* lock, KIRQL* oldIrql) {
  if (Processor::CurrentLevel() > DISPATCH_LEVEL) Kernel::Current().Fault("a spin lock was taken at interrupt level");
  *oldIrql = TheProcessor().Raise(DISPATCH_LEVEL);
  KeAcquireSpinLockAtDpcLevel(lock);
}

void KeReleaseSpinLock(KSPIN_LOCK* lock, KIRQL oldIrql) {
  // The word is cleared before the level drops. In the other order, whatever runs once the level
  // is lower could find the lock still marked as taken and raise a false fault.
  KeReleaseSpinLockFromDpcLevel(lock);
  TheProcessor().Lower(oldIrql);
}

// The raised level alone keeps other threads out; the word only catches misuse.
void KeAcquireSpinLockAtDpcLevel(KSPIN_LOCK* lock) {
  if (Processor::CurrentLevel() < DISPATCH_LEVEL) Kernel::Current().Fault("a spin lock was taken at passive level");
  // The exchange marks the lock as taken even when it already was; nothing here waits for it to
  // become free.
  if (std::exchange(*lock, 1) != 0) Kernel::Current().Fault("a spin lock was taken twice");
}

void KeReleaseSpinLockFromDpcLevel(KSPIN_LOCK* lock) {
  if (std::exchange(*lock, 0) == 0) Kernel::Current().Fault("a free spin lock was released");
}

KPROCESSOR_MODE ExGetPreviousMode() { return VideoPort::SenderMode(); }

HANDLE PsGetCurrentProcessId() { return reinterpret_cast<HANDLE>(uintptr_t{CurrentProcessId()}); }

// A process can have a handle only to itself here.
NTSTATUS ZwQueryInformationProcess(HANDLE process, PROCESSINFOCLASS kind, PVOID information, ULONG length,
                                   PULONG returnedLength) {
  // The checks run before anything is written, so a refused call leaves both output parameters
  // alone.
  if (process != NtCurrentProcess()) return STATUS_INVALID_HANDLE;
  PROCESS_BASIC_INFORMATION basics{};
  // The length must match exactly; a larger buffer is refused too.
  if (kind != ProcessBasicInformation || length != sizeof basics) return STATUS_INVALID_PARAMETER;
  basics.UniqueProcessId = CurrentProcessId();
  std::memcpy(information, &basics, sizeof basics);
  if (returnedLength != nullptr) *returnedLength = sizeof basics;
  return STATUS_SUCCESS;
}

// Answers the number of bytes read. A bus that does not exist gives 0 and leaves the buffer alone.
// An empty slot on an existing bus gives at most two bytes of 0xFF, so asking for 64 bytes answers
// 2 and asking for 1 answers 1.
ULONG HalGetBusDataByOffset(BUS_DATA_TYPE type, ULONG bus, ULONG slot, PVOID buffer, ULONG offset, ULONG length) {
  if (type != PCIConfiguration || bus >= kBusCount) return 0;
  const PciFunction* function = Machine::Current().adapter().pci().Find({bus, slot});
  if (function != nullptr) return function->Read(offset, {static_cast<uint8_t*>(buffer), length});
  const ULONG count = std::min(length, kEmptySlotBytes);
  std::memset(buffer, 0xFF, count);
  return count;
}

// Unlike a read, a write to an empty slot answers 0, just as one to a missing bus or another bus
// type does.
ULONG HalSetBusDataByOffset(BUS_DATA_TYPE type, ULONG bus, ULONG slot, PVOID buffer, ULONG offset, ULONG length) {
  PciFunction* function = type == PCIConfiguration ? Machine::Current().adapter().pci().Find({bus, slot}) : nullptr;
  return function != nullptr ? function->Write(offset, {static_cast<const uint8_t*>(buffer), length}) : 0;
}
