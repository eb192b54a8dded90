#include "kernel/miniport/core/events.h"

#include <utility>

#include "kernel/miniport/core/os_level.h"

namespace zrv::mini {
namespace {

void* ReferenceUserEvent(void* handle, ACCESS_MASK access) {
  void* object = nullptr;
  return NT_SUCCESS(ObReferenceObjectByHandle(handle, access, *ExEventObjectType, UserMode, &object, nullptr))
             ? object
             : nullptr;
}

}  // namespace

bool MpReferenceEvent(void* handle, void*& slot) {
  void* event = handle && !MpHasNewerPort() ? ReferenceUserEvent(handle, 0) : handle;
  if (handle && !event) return false;
  std::swap(slot, event);
  MpReleaseEvent(event);
  return true;
}

void MpReleaseEvent(void*& slot) {
  void* event = std::exchange(slot, nullptr);
  if (!MpHasNewerPort()) MpDereferenceObject(event);
}

void MpReleaseEvents(MiniportDeviceExtension& ext) {
  for (void** slot : {&ext.DisplayEvent, &ext.RotationEvent, &ext.MessageEvent}) MpReleaseEvent(*slot);
}

void MpSetEvent(MiniportDeviceExtension& ext, void* event) {
  if (!event) return;
  if (MpPortServices.setEvent) {
    MpPortServices.setEvent(&ext, static_cast<PEVENT>(event));
  } else {
    KeSetEvent(static_cast<PKEVENT>(event), 0, FALSE);
  }
}

void* MpReferenceEventObject(void* handle) { return ReferenceUserEvent(handle, EVENT_ALL_ACCESS); }

void MpDereferenceObject(void* object) {
  if (object) ObfDereferenceObject(object);
}

bool MpWaitForEvent(void* object, int32_t timeoutMicroseconds) {
  constexpr int64_t kRelativeTicksPerMicrosecond = -10;
  LARGE_INTEGER timeout{.QuadPart = static_cast<uint32_t>(timeoutMicroseconds) * kRelativeTicksPerMicrosecond};
  const bool forever = timeoutMicroseconds == EventRequest::kWaitForever;
  return KeWaitForSingleObject(object, Executive, KernelMode, FALSE, forever ? nullptr : &timeout) != STATUS_SUCCESS;
}

bool MpQueueUserMessage(LibraryServiceContext& context, uint32_t, uint32_t code, uint32_t length, const void* bytes) {
  MiniportDeviceExtension* listener = context.extension->MessageEvent ? context.extension : context.extension->Peer;
  if (!listener || !listener->MessageEvent || (length != 0 && !bytes)) return false;
  if (!listener->MessageRing.Push({code, {static_cast<const uint8_t*>(bytes), length}})) return false;
  MpSetEvent(*listener, listener->MessageEvent);
  return true;
}

}  // namespace zrv::mini
