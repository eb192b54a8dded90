// Events, interrupts, the message ring and the overlay's timer.
#include <algorithm>

#include "kernel/miniport/core/events.h"
#include "kernel/miniport/core/interrupts.h"
#include "kernel/miniport/core/timed_update.h"
#include "kernel/miniport/ioctl/request.h"

namespace zrv::mini {
namespace {

// ---- Events that the display driver keeps ----

VP_STATUS ReferenceEvent(MiniportDeviceExtension&, Request request) {
  void* object = MpReferenceEventObject(request.Input<EventRequest>().event);
  // The same record serves both ways: event comes in as the caller's event and goes back as the
  // referenced object. The caller owes a DereferenceEvent for it.
  return object ? request.Reply(EventRequest{.event = object}) : ERROR_INVALID_PARAMETER;
}

VP_STATUS DereferenceEvent(MiniportDeviceExtension&, Request request) {
  // Expects the object that ReferenceEvent replied with, not what was first passed to it.
  MpDereferenceObject(request.Input<EventRequest>().event);
  return NO_ERROR;
}

VP_STATUS SignalEvent(MiniportDeviceExtension& ext, Request request) {
  MpSetEvent(ext, request.Input<EventRequest>().event);
  return NO_ERROR;
}

VP_STATUS WaitForEvent(MiniportDeviceExtension&, Request request) {
  const auto wait = request.Input<EventRequest>();
  if (!wait.event) return ERROR_INVALID_PARAMETER;
  // Running out of time is not an error. The request succeeds and timedOut tells the two outcomes
  // apart.
  return request.Reply(EventWaitReply{.timedOut = MpWaitForEvent(wait.event, wait.timeoutMicroseconds)});
}

// ---- Events that the miniport keeps ----

VP_STATUS RegisterDisplayEvent(MiniportDeviceExtension& ext, Request request) {
  // This request has no length rule in kRows, because a missing input and a short one get
  // different statuses and a row holds just one.
  if (request.InputLength() < sizeof(void*)) {
    return request.InputLength() == 0 ? ERROR_INVALID_PARAMETER : ERROR_INSUFFICIENT_BUFFER;
  }
  // Kept on the primary view's extension, so both views register into the same field.
  return SuccessOr(MpReferenceEvent(request.Input<void*>(), ext.Primary().DisplayEvent));
}

VP_STATUS RegisterInterruptEvent(MiniportDeviceExtension& ext, Request request) {
  const auto [event, source] = request.Input<InterruptEventRequest>();
  return SuccessOr(MpRegisterInterruptEvent(ext, event, source));
}

VP_STATUS SetTimestampEvent(MiniportDeviceExtension& ext, Request request) {
  if (!ext.Has(kAdapterTimestampInterrupt)) return ERROR_INVALID_FUNCTION;
  const auto wanted = request.Input<TimestampEventRequest>();
  // The size that the caller wrote into the record is checked as well as the input length, which
  // the dispatcher has checked already.
  if (wanted.size < sizeof wanted) return ERROR_INSUFFICIENT_BUFFER;
  if (!MpIsValidPriorityIncrement(wanted.priorityIncrement) || wanted.source != ext.TimestampInterruptSource) {
    return ERROR_INVALID_PARAMETER;
  }
  // Stored after all the checks, so a refused request leaves the earlier event and increment in
  // place.
  ext.InterruptIncrement = wanted.priorityIncrement;
  ext.InterruptEvent = wanted.event;
  return NO_ERROR;
}

// ---- Messages ----

VP_STATUS RegisterMessageEvent(MiniportDeviceExtension& ext, Request request) {
  // There is room for one listener. A second registration is refused, with this status, and the
  // first event stays.
  if (ext.MessageEvent) return ERROR_INSUFFICIENT_BUFFER;
  return SuccessOr(MpReferenceEvent(request.Input<void*>(), ext.MessageEvent));
}

VP_STATUS QueueMessage(MiniportDeviceExtension& ext, Request request) {
  MpQueueUserMessage(ext.ServiceContexts[0], 0, request.Input());
  return NO_ERROR;
}

VP_STATUS ReadMessage(MiniportDeviceExtension& ext, Request request) {
  MessageHeader header = request.Input<MessageRequest>().header;
  const std::span room = request.OutputArray<uint8_t>(sizeof header);
  UserMessageRing& ring = ext.MessageRing;
  // The capacity named in the header must equal the room behind the header exactly: a capacity of
  // 256 needs an output of the header plus 256 bytes. An empty ring gives the same status.
  if (ring.Empty() || room.size() != header.capacity) return ERROR_INSUFFICIENT_BUFFER;
  const auto [code, bytes] = ring.Oldest();
  // The message stays in the ring, so the caller can come back with a larger buffer.
  if (bytes.size() > room.size()) return ERROR_INSUFFICIENT_BUFFER;

  header.code = code;
  // The header was copied out of the input at the start, since the reply may overwrite it. The
  // size reported here is replaced by the total at the end.
  request.Reply(header);
  std::ranges::copy(bytes, room.begin());
  // Dropped once its bytes have been copied out, so none of the refusals above loses a message.
  ring.DropOldest();
  // The listener reads one message each time that it wakes.
  if (!ring.Empty()) MpSetEvent(ext, ext.MessageEvent);
  return request.Replied(sizeof header + bytes.size());
}

// ---- The timer ----

VP_STATUS StartTimer(MiniportDeviceExtension& ext, Request request) {
  return request.Reply<uint32_t>(MpStartTimedUpdate(ext, request.Input<TimedUpdateRequest>()));
}

VP_STATUS CancelTimer(MiniportDeviceExtension& ext, Request) {
  MpCancelTimedUpdate(ext);
  return NO_ERROR;
}

VP_STATUS GetTimerStatus(MiniportDeviceExtension& ext, Request request) {
  return request.Reply(MpGetTimedUpdateStatus(ext));
}

// Paired codes with and without QBX share a handler, so a change to one changes both. ReadMessage
// relies on its output rule: without room for a header, there would be no place at which its text
// could start.
constexpr RequestRow kRows[] = {
    {IOCTL_ZRV_QBX_WAIT_EVENT, WaitForEvent, kAtLeast<EventRequest>, kAtLeast<EventWaitReply>},
    {IOCTL_ZRV_QBX_SET_EVENT, SignalEvent, kAtLeast<EventRequest>},
    {IOCTL_ZRV_SET_EVENT, SignalEvent, kAtLeast<EventRequest>},
    {IOCTL_ZRV_QBX_REFERENCE_EVENT, ReferenceEvent, kAtLeast<EventRequest>, kAtLeast<EventRequest>},
    {IOCTL_ZRV_REFERENCE_EVENT, ReferenceEvent, kAtLeast<EventRequest>, kAtLeast<EventRequest>},
    {IOCTL_ZRV_QBX_DEREFERENCE_EVENT, DereferenceEvent, kAtLeast<EventRequest>},
    {IOCTL_ZRV_DEREFERENCE_EVENT, DereferenceEvent, kAtLeast<EventRequest>},
    {IOCTL_ZRV_REGISTER_DISPLAY_EVENT, RegisterDisplayEvent},
    {IOCTL_ZRV_REGISTER_INTERRUPT_EVENT, RegisterInterruptEvent, kAtLeast<InterruptEventRequest>},
    {IOCTL_ZRV_SET_INTERRUPT_EVENT, SetTimestampEvent, kAtLeast<TimestampEventRequest>},
    {IOCTL_ZRV_REGISTER_MESSAGE_EVENT, RegisterMessageEvent, kAtLeast<void*>},
    {IOCTL_ZRV_QUEUE_MESSAGE, QueueMessage, kExactly<uint32_t>, kAnyLength, ERROR_INVALID_PARAMETER},
    {IOCTL_ZRV_READ_MESSAGE, ReadMessage, kExactly<MessageRequest>, kAtLeast<MessageHeader>},
    {IOCTL_ZRV_START_TIMER, StartTimer, kAtLeast<TimedUpdateRequest>, kAtLeast<uint32_t>},
    {IOCTL_ZRV_CANCEL_TIMER, CancelTimer},
    {IOCTL_ZRV_GET_TIMER_STATUS, GetTimerStatus, kAnyLength, kExactly<uint32_t>},
};

}  // namespace

std::span<const RequestRow> EventRequests() { return kRows; }

}  // namespace zrv::mini
