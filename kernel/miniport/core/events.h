// The events that clients register with the miniport, and the messages that it posts to them.
#pragma once

#include <cstdint>

#include "kernel/miniport/core/device_extension.h"

namespace zrv::mini {

// Puts the client's event into a slot of the extension and lets go of the one that was there; null empties the slot.
// On Windows 2000 the client gives a handle, which is refused unless it is the calling process's and names an event.
[[nodiscard]] bool MpReferenceEvent(void* handle, void*& slot);
void MpReleaseEvent(void*& slot);
void MpReleaseEvents(MiniportDeviceExtension& ext);

// Does nothing for null.
void MpSetEvent(MiniportDeviceExtension& ext, void* event);

// For the display driver, which keeps the object itself. Null for a bad handle.
void* MpReferenceEventObject(void* handle);
void MpDereferenceObject(void* object);

// True when the wait ended without the event.
bool MpWaitForEvent(void* object, int32_t timeoutMicroseconds);

constexpr bool MpIsValidPriorityIncrement(uint32_t increment) { return increment < 8; }

}  // namespace zrv::mini
