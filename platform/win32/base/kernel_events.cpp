// Events as the kernel's drivers see them. A reference to an event is a handle that belongs to no process.
#include <ntddk.h>
#include <video.h>

#include "platform/win32/win32.h"

using namespace sim;

struct OBJECT_TYPE {};

namespace {

constexpr OBJECT_TYPE kEventType;
POBJECT_TYPE eventType = &kEventType;

using SystemTime = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
// An interrupt may be what sets the event, so the hardware gets to run this often.
constexpr Duration kWaitSlice = std::chrono::milliseconds(1);

KernelObjects& Objects() { return Win32::Current().objects(); }

// Sharing ownership keeps the event alive for the caller even if its reference is dropped
// meanwhile. An unknown event is recorded as a fault in the machine's report.
std::shared_ptr<Event> FindEvent(void* object) {
  std::shared_ptr<Event> event = Objects().FindEventForKernel(object);
  if (!event) Machine::Current().report().AddFault("a driver used an event that does not exist");
  return event;
}

// Gives 1 if the event was already signalled, and 0 if it was not or does not exist.
LONG Signal(void* object) {
  const std::shared_ptr<Event> event = FindEvent(object);
  return event && event->Set();
}

}  // namespace

POBJECT_TYPE* ExEventObjectType = &eventType;

// The type argument is ignored: a handle to anything but an event is invalid here.
NTSTATUS ObReferenceObjectByHandle(HANDLE handle, ACCESS_MASK, POBJECT_TYPE, KPROCESSOR_MODE, PVOID* object, PVOID) {
  *object = Objects().ReferenceEvent(handle);
  return *object != nullptr ? STATUS_SUCCESS : STATUS_INVALID_HANDLE;
}

void ObfDereferenceObject(PVOID object) { Objects().Dereference(object); }

LONG KeSetEvent(PKEVENT event, KPRIORITY, BOOLEAN) { return Signal(event); }

LONG VideoPortSetEvent(PVOID, PEVENT event) { return Signal(event); }

NTSTATUS KeWaitForSingleObject(PVOID object, KWAIT_REASON, KPROCESSOR_MODE, BOOLEAN, LARGE_INTEGER* timeout) {
  // Must precede Acquire, because the lookup takes the same lock, which is not recursive.
  const std::shared_ptr<Event> event = FindEvent(object);
  if (!event) return STATUS_INVALID_HANDLE;

  Dispatcher& dispatcher = Win32::Current().dispatcher();
  auto lock = dispatcher.Acquire();
  // A relative time-out is negative and counts 100-nanosecond steps: -25'000 becomes 2.5 ms,
  // waited for in slices of 1, 1 and 0.5 ms.
  Duration remaining = timeout != nullptr ? Duration(SystemTime(-timeout->QuadPart)) : kForever;
  while (!dispatcher.Wait(lock, std::min(remaining, kWaitSlice), [&] { return event->IsSignalledFor(0); })) {
    if (remaining <= kWaitSlice) return STATUS_TIMEOUT;
    remaining -= kWaitSlice;
  }
  // The lock is still held since the condition came true, so no other waiter can take an
  // automatically reset event first.
  event->Satisfy(0);
  return STATUS_SUCCESS;
}
