// The library's own capture interface, for the one driver that does without DirectDraw.

#include "kernel/miniport/mm/instance.h"

namespace zrv::mini::mm {
namespace {

using namespace capture_port;
using Port = CapturePortFlag;
using Field = MmFieldFlag;
using Ask = MmCaptureRequestFlag;
using Listener = MmCaptureClient::Listener;

constexpr NTSTATUS kFailed = STATUS_ADAPTER_HARDWARE_ERROR;

// ---- Fields ----

Flags<Field> LineUnitOfPort(const MmCapturePort& port) {
  // The order matters: a port with one field per buffer reports unit 64 even if a smaller unit is
  // set as well.
  if (port.Has(Port::kFieldPerBuffer)) return Field::kLineUnit64;
  if (port.Has(Port::kLineUnit32)) return Field::kLineUnit32;
  return port.Has(Port::kLineUnit16) ? Field::kLineUnit16 : Flags<Field>();
}

MmFieldInfo DescribeField(const MmInstance& mm, uint32_t code) {
  const MmCapturePort& port = mm.capture.port;
  const auto describe = [&](ChipRegister buffer, Field kind, Flags<Field> unit) {
    // The flag tells the listener whether a unit was given at all, so it is derived from the unit
    // rather than passed in.
    unit.Set(Field::kHasLineUnit, !unit.Empty());
    return MmFieldInfo{.flags = unit | Flags(kind, Field::kHasOffset), .offset = mm.registers.Read(buffer)};
  };
  // The ordinary video buffers carry whatever the port was set up for, so on a port without video
  // their fields count as VBI.
  const Field kind = port.Has(Port::kVideo) ? Field::kVideo : Field::kVbi;
  const Flags<Field> unit = LineUnitOfPort(port);
  switch (code) {
    case source::kVideoBuffer0: return describe(kVideoBuffer0, kind, unit);
    case source::kVideoBuffer1: return describe(kVideoBuffer1, kind, unit);
    case source::kVbiBuffer0: return describe(kVbiBuffer0, Field::kVbi, Field::kLineUnit32);
    case source::kVbiBuffer1: return describe(kVbiBuffer1, Field::kVbi, Field::kLineUnit16);
    case source::kSingleBuffer: {
      // The polarity decides the unit only when the port's setup names none; otherwise the port's
      // own unit is used.
      const Field byPolarity =
          mm.registers.AnySet(kFieldStatus, capture_field_status::kPolarity) ? Field::kLineUnit32 : Field::kLineUnit16;
      return describe(kSingleBuffer, Field::kVideo, unit.Empty() ? byPolarity : unit);
    }
    // Of the sources that this client subscribes to, only video buffer 2 is left here.
    default: return describe(kVideoBuffer2, kind, unit);
  }
}

void OnField(void* instance, const MmInterruptInfo* interrupt) {
  const MmInstance& mm = InstanceAt(instance);
  const MmFieldInfo info = DescribeField(mm, interrupt->source);
  // The listener is chosen by the kind of field, not by the source, so a video buffer on a VBI
  // port reaches the VBI listener.
  const Listener listener = info.flags.Has(Field::kVideo) ? mm.capture.client.video : mm.capture.client.vbi;
  if (listener.routine) listener.routine(listener.context, &info);
}

void TriggerSingleCapture(const MmInstance& mm) {
  mm.registers.Modify(kControl, capture_control::Trigger::kMask, capture_control::kTriggerOnce);
}

// A listener without a routine ends the listening.
bool ListenToVideo(MmInstance& mm, Listener listener) {
  MmCaptureClient& client = mm.capture.client;
  const MmCapturePort& port = mm.capture.port;
  // Stored before the subscriptions are made, so that the first interrupt already finds it.
  client.video = listener;
  const bool single = listener.routine && port.Has(Port::kSingleBuffer);
  // False for everything when there is no routine or when the port uses the single buffer. Set
  // then gets false, and so the same calls serve to start, to switch and to stop.
  const auto wants = [&](CaptureWant want) { return listener.routine && !single && port.setup.wants.Has(want); };

  bool made = client.singleBuffer.Set(mm, source::kSingleBuffer, OnField, single);
  // With one field per buffer, buffer 0 is not listened to, even if the setup wants it.
  made &= client.videoBuffers[0].Set(mm, source::kVideoBuffer0, OnField,
                                     wants(CaptureWant::kBuffer0) && !port.Has(Port::kFieldPerBuffer));
  made &= client.videoBuffers[1].Set(mm, source::kVideoBuffer1, OnField, wants(CaptureWant::kBuffer1));
  made &= client.videoBuffers[2].Set(mm, source::kVideoBuffer2, OnField, wants(CaptureWant::kBuffer2));
  // The capture is triggered last, once its interrupt has a handler, and only if all the
  // subscriptions were made.
  if (made && single) TriggerSingleCapture(mm);
  return made;
}

bool ListenToVbi(MmInstance& mm, Listener listener) {
  MmCaptureClient& client = mm.capture.client;
  client.vbi = listener;
  return client.vbiBuffers[0].Set(mm, source::kVbiBuffer0, OnField, listener.routine) &&
         client.vbiBuffers[1].Set(mm, source::kVbiBuffer1, OnField, listener.routine);
}

// ---- Requests ----

NTSTATUS SetRoutines(MmInstance& mm, const MmCaptureRequestRecord& record) {
  // Without a routine the context is dropped too, and the request becomes one to stop listening.
  const Listener listener = record.fieldRoutine ? Listener{record.fieldRoutine, record.context} : Listener{};
  const Flags<Port> port = mm.capture.port.setup.flags;
  // Stopping is allowed on any port; only a new routine needs permission. If just some of the
  // subscriptions can be made, the second call with an empty listener takes them back, and with
  // them any listener set earlier.
  const auto apply = [&](auto listen, bool allowed) {
    if (listener.routine && !allowed) return false;
    if (listen(mm, listener)) return true;
    listen(mm, {});
    return false;
  };
  if (record.flags.Has(Ask::kVideo) &&
      !apply(ListenToVideo, listener.context && port.All({Port::kVideoRoutines, Port::kVideo}))) {
    return kFailed;
  }
  // Reached only when the video part succeeded or was not asked for. A record that names neither
  // kind succeeds and changes nothing.
  return !record.flags.Has(Ask::kVbi) || apply(ListenToVbi, port.Has(Port::kVbiRoutines)) ? STATUS_SUCCESS : kFailed;
}

NTSTATUS QueueClientTransfer(MmInstance& mm, const MmCaptureRequestRecord& record) {
  if (!record.flags.Has(Ask::kTransfer) || !record.transferRoutine || !record.context) return kFailed;
  // The flags and channel type keep their defaults, so this is a scattered, interrupt-driven
  // transfer from video to system memory: `from` names video memory and `to` is a system address.
  const MmBusMasterRequest request{.completion = record.transferRoutine,
                                   .context = record.context,
                                   .source = record.from,
                                   .destination = record.to,
                                   .byteCount = record.byteCount};
  uint32_t id;
  // The id is not passed on to the client, and every reason for refusal becomes the same error.
  return QueueTransfer(mm, request, id) == BusMasterStatus::kDone ? STATUS_SUCCESS : kFailed;
}

NTSTATUS MoveBuffer(const MmInstance& mm, const MmCaptureRequestRecord& record) {
  const MmCapturePort& port = mm.capture.port;
  // The buffer registers are compared and written with physical addresses, so both places are
  // translated first, and either one lying outside the frame buffer fails the request.
  const std::optional<uint32_t> from = MmFrameBufferPhysical(mm, record.from);
  const std::optional<uint32_t> to = MmFrameBufferPhysical(mm, record.to);
  if (!from || !to || !record.flags.Any({Ask::kVideo, Ask::kVbi})) return kFailed;
  const auto move = [&](ChipRegister buffer) {
    // A register is changed only while it still holds the old address, so a buffer that has been
    // pointed elsewhere is left alone.
    const bool holdsIt = mm.registers.Read(buffer) == *from;
    if (holdsIt) mm.registers.Write(buffer, *to);
    return holdsIt;
  };

  if (!record.flags.Has(Ask::kVideo)) {
    if (!port.Has(Port::kVbiRoutines) || !record.flags.Has(Ask::kMoveBase)) return STATUS_NOT_SUPPORTED;
    move(kSingleBuffer);
  } else if (!port.Has(Port::kVideo)) {
    return STATUS_NOT_SUPPORTED;
  } else if (!record.flags.Has(Ask::kMoveBase)) {
    return record.flags.Has(Ask::kMoveOther) ? STATUS_NOT_SUPPORTED : STATUS_SUCCESS;
  } else if (port.Has(Port::kSingleBuffer)) {
    // The single buffer captures once per trigger, so it is started again, but only if its address
    // really changed.
    if (move(kSingleBuffer)) TriggerSingleCapture(mm);
  } else {
    // The old address may be in either register, so both are tried.
    move(kVideoBuffer0);
    move(kVideoBuffer2);
  }
  // Also the answer when no register held the old address.
  return STATUS_SUCCESS;
}

// ---- Queries ----

Flags<MmCaptureCapability> Capabilities(const MmInstance& mm) {
  constexpr uint32_t kFieldSources =
      source::kVideoBuffer0 | source::kVideoBuffer2 | source::kVbiBuffer0 | source::kVbiBuffer1 | source::kSingleBuffer;
  Flags<MmCaptureCapability> capabilities;
  // OfferedChannelTypes is 0 when interrupts are missing, so this capability implies a working
  // completion interrupt.
  capabilities.Set(MmCaptureCapability::kBusMaster, OfferedChannelTypes(mm) & channel_type::kVideoToMemory);
  capabilities.Set(MmCaptureCapability::kInterrupts, SupportedSources(mm, 0) & kFieldSources);
  return capabilities;
}

// Handle 0 means that no client is open, so it is refused even though the stored handle is then 0
// as well.
bool IsClient(const MmInstance& mm, uint32_t handle) { return handle != 0 && handle == mm.capture.client.handle; }

NTSTATUS OpenClient(Capture& capture, MmCaptureQueryRecord& record) {
  constexpr uint32_t kStep = 2, kAfterWrap = 26987;
  // There is one client at a time; a second open fails until the first has closed.
  if (capture.client.handle != 0) return kFailed;
  uint32_t& last = capture.lastClientHandle;
  // The first handle is 26986 + 2 = 26988. When the sum overflows it comes out as 0 or 1, below
  // the step, and counting restarts at 26987. A handle is therefore never 0, and a closed one does
  // not soon come back.
  last = last + kStep < kStep ? kAfterWrap : last + kStep;
  record.handle = capture.client.handle = last;
  return STATUS_SUCCESS;
}

NTSTATUS CloseClient(MmInstance& mm, MmCaptureQueryRecord& record) {
  if (!IsClient(mm, record.handle)) return STATUS_INVALID_HANDLE;
  // Both listeners are removed before the handle is released, so the next client does not inherit
  // them.
  ListenToVideo(mm, {});
  ListenToVbi(mm, {});
  record.handle = mm.capture.client.handle = 0;
  return STATUS_SUCCESS;
}

NTSTATUS CheckAvailable(void* instance, const auto* record) {
  if (!instance || !record) return STATUS_INVALID_HANDLE;
  if (InstanceAt(instance).Has(MM_FLAG_NO_CAPTURE)) return STATUS_UNSUCCESSFUL;
  // Only port 0 exists. Success is 0, so the callers can treat any other value as a refusal and
  // return it.
  return record->port == 0 ? STATUS_SUCCESS : kFailed;
}

}  // namespace

NTSTATUS MmCaptureQuery(void* instance, MmCaptureQueryRecord* record) {
  if (const NTSTATUS refusal = CheckAvailable(instance, record)) return refusal;
  MmInstance& mm = InstanceAt(instance);
  switch (record->operation) {
    case MmCaptureOperation::kCapabilities: record->capabilities = Capabilities(mm); return STATUS_SUCCESS;
    case MmCaptureOperation::kOpen: return OpenClient(mm.capture, *record);
    case MmCaptureOperation::kClose: return CloseClient(mm, *record);
    // An unknown query succeeds and leaves the record as it was, whereas MmCaptureRequest refuses
    // an unknown operation.
    default: return STATUS_SUCCESS;
  }
}

NTSTATUS MmCaptureRequest(void* instance, MmCaptureRequestRecord* record) {
  if (const NTSTATUS refusal = CheckAvailable(instance, record)) return refusal;
  MmInstance& mm = InstanceAt(instance);
  // Every request needs the handle from an earlier kOpen query, including one that only stops
  // listening.
  if (!IsClient(mm, record->handle)) return kFailed;
  switch (record->operation) {
    case MmCaptureOperation::kSetRoutines: return SetRoutines(mm, *record);
    case MmCaptureOperation::kQueueTransfer: return QueueClientTransfer(mm, *record);
    case MmCaptureOperation::kMoveBuffer: return MoveBuffer(mm, *record);
    default: return kFailed;
  }
}

}  // namespace zrv::mini::mm
