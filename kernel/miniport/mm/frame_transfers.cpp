// Moves captured frames from video memory into a capture driver's buffers.

#include "common/numeric.h"
#include "kernel/miniport/mm/instance.h"
#include "kernel/miniport/mm/registry.h"

namespace zrv::mini::mm {
namespace {

using enum CapturePortFlag;
using State = FrameInFlight::State;

constexpr DWORD kVbiFourCc = 'V' | 'B' << 8 | 'I' << 16 | 'D' << 24;
constexpr DWORD kInterleavedSurface = 0x800000;
constexpr uint32_t kLimitedLines = 10;
// A VBI surface that is taller than this holds two fields.
constexpr uint32_t kTallestVbiField = 41;
constexpr uint32_t kVideoCountWithVbiInPhase = 3;

// ---- In flight; the queue is locked ----

// The lines lie in a copy buffer as they are to lie in the client's.
TransferShape CopyShapeOf(const MmBusMasterRequest& request) {
  return {.memory = SystemAddressOf(*request.list),
          .byteCount = request.byteCount,
          .lineWidth = request.lineWidth,
          .videoPitch = request.destinationPitch,
          .memoryPitch = request.destinationPitch};
}

MmBusMasterRequest RequestFor(const FrameInFlight& slot, MmBusMasterRequest request) {
  if (!slot.copy.empty()) {
    request.list = nullptr;
    request.destination = reinterpret_cast<uintptr_t>(slot.copy.data());
  }
  return request;
}

bool IsPossible(const MmInstance& mm, const MmBusMasterRequest& request) {
  const uint64_t extent = CopyShapeOf(request).Extent(request.destinationPitch);
  return extent <= request.list->ByteCount &&
         std::ranges::all_of(mm.capture.frames.inFlight,
                             [&](const auto& slot) { return slot.copy.empty() || extent <= slot.copy.size(); }) &&
         CheckTransfer(mm, RequestFor(mm.capture.frames.inFlight.back(), request)) == BusMasterStatus::kDone;
}

void StartTransfers(MmInstance& mm) {
  FrameQueue& frames = mm.capture.frames;
  for (FrameInFlight& slot : frames.inFlight) {
    if (frames.ready.Empty()) return;
    if (slot.state != State::kFree) continue;
    FrameTransfer& next = *frames.ready.begin();
    if (QueueTransfer(mm, RequestFor(slot, next.request), slot.busMasterId) != BusMasterStatus::kDone) return;
    slot.state = State::kStarted;
    slot.transfer = next;
    slot.sequence = frames.nextSequence++;
    frames.ready.Remove(&next);
  }
}

void OnFrameMoved(void* instance, const MmTransferInfo* info) {
  MmInstance& mm = InstanceAt(instance);
  {
    FrameQueue& frames = mm.capture.frames;
    const std::lock_guard guard(frames.lock);
    const auto slot = std::ranges::find(frames.inFlight, info->id, &FrameInFlight::busMasterId);
    if (slot == frames.inFlight.end() || slot->state != State::kStarted) return;
    if (!slot->copy.empty()) CopyLines(CopyShapeOf(slot->transfer.request), slot->copy.data());
    slot->state = State::kDone;
  }
  ReportInterrupt(mm, DDIRQ_BUSMASTER);
}

bool CancelFrame(MmInstance& mm, ULONG_PTR id) {
  FrameQueue& frames = mm.capture.frames;
  if (frames.ready.Remove(frames.ready.Find(&FrameTransfer::id, id))) return true;
  if (frames.deferred.Remove(frames.deferred.Find(&FrameTransfer::id, id))) return true;
  for (FrameInFlight& slot : frames.inFlight) {
    if (slot.state == State::kFree || slot.transfer.id != id) continue;
    CancelTransfer(mm, slot.busMasterId);
    slot.state = State::kFree;
    StartTransfers(mm);
    return true;
  }
  return false;
}

// ---- Planning ----

struct FramePlan {
  MmBusMasterRequest request;
  bool polarity;
  bool waitsForSecondField;
};

// The buffer's size is all that the client tells of its layout.
uint32_t DestinationPitch(uint32_t roomPerLine, uint32_t lineBytes, uint32_t surfacePitch) {
  return roomPerLine >= surfacePitch ? surfacePitch : lineBytes;
}

std::optional<FramePlan> PlanFrame(MmInstance& mm, const DDTRANSFERININFO& in) {
  if (!in.lpSurfaceData || !in.lpDestMDL || !SystemAddressOf(*in.lpDestMDL)) return std::nullopt;
  const DDSURFACEDATA& surface = *in.lpSurfaceData;
  const MmCapturePort& port = mm.capture.port;
  const FrameQueue& frames = mm.capture.frames;

  const uint32_t askedLines = in.dwEndLine >= in.dwStartLine ? in.dwEndLine - in.dwStartLine + 1 : 0;
  const uint32_t lineBytes = CheckedProduct<uint32_t>(surface.dwFormatBitCount / 8, surface.dwWidth).value_or(0);
  const uint64_t askedBytes = uint64_t{lineBytes} * askedLines;
  if (askedBytes == 0 || askedBytes > in.lpDestMDL->ByteCount || surface.dwVideoPortId != 0) return std::nullopt;

  const bool isVbi = surface.dwFormatFourCC == kVbiFourCc;
  const bool inverted = isVbi && (port.Has(kVideo) || port.setup.videoCount != kVideoCountWithVbiInPhase);
  const bool polarity = port.parity != inverted;
  const bool byField = !isVbi && (port.Has(kFieldPerBuffer) || (surface.dwOverlayFlags & kInterleavedSurface));
  const uint32_t lines = !isVbi && frames.limitLines ? std::min(askedLines, kLimitedLines) : askedLines;
  const uint32_t fieldHeight = surface.dwHeight / 2;

  uint64_t offset = surface.dwSurfaceOffset + uint64_t{lineBytes} * in.dwStartLine;
  if (isVbi && polarity && port.Has(kVbiFlipsAlternate) && surface.dwHeight > kTallestVbiField &&
      !mm.options.DisableSWFlipFix) {
    offset += uint64_t{lineBytes} * fieldHeight;
  }
  if (byField && polarity && frames.secondFieldStart == 1) offset += surface.dwPitch;
  if (offset >= mm.localMemorySize) return std::nullopt;

  MmBusMasterRequest request{
      .completion = OnFrameMoved,
      .context = &mm,
      .source = reinterpret_cast<uintptr_t>(mm.frameBuffer.data()) + offset,
      .list = in.lpDestMDL,
      .byteCount = lineBytes * lines,
      .sourcePitch = byField ? 2 * surface.dwPitch : surface.dwPitch,
      .destinationPitch = DestinationPitch(in.lpDestMDL->ByteCount / askedLines, lineBytes, surface.dwPitch),
      .lineWidth = lineBytes};
  request.flags.Set(TransferFlag::kDestinationPitch, request.destinationPitch != lineBytes);
  request.flags.Set(TransferFlag::kSourcePitch,
                    request.sourcePitch != lineBytes || mm.options.EnableUseWidthAndPitchAlways);
  return FramePlan{request, polarity, byField && !polarity && fieldHeight < lines};
}

template <uint32_t FrameQueue::*Setting>
NTSTATUS SetSetting(void* deviceObject, uint32_t value) {
  if (!deviceObject) return STATUS_INVALID_PARAMETER;
  MmInstance* mm = InstanceOfDevice(deviceObject);
  if (mm) mm->capture.frames.*Setting = value;
  return mm ? STATUS_SUCCESS : STATUS_ADAPTER_HARDWARE_ERROR;
}

template <uint32_t FrameQueue::*Setting>
NTSTATUS GetSetting(void* deviceObject, uint32_t* value) {
  if (!deviceObject || !value) return STATUS_INVALID_PARAMETER;
  const MmInstance* mm = InstanceOfDevice(deviceObject);
  if (mm) *value = mm->capture.frames.*Setting;
  return mm ? STATUS_SUCCESS : STATUS_ADAPTER_HARDWARE_ERROR;
}

}  // namespace

void PlaceFrameCopies(MmInstance& mm) {
  FrameQueue& frames = mm.capture.frames;
  const bool granted = mm.memory.captureCopies.size() >= kFramesInFlight * kFrameCopySize;
  const uint32_t option = granted ? mm.options.EnableUseAGPMemcpyForVidCap : 0;
  frames.limitLines = 0;
  for (size_t index = 0; FrameInFlight & slot : frames.inFlight) {
    slot.copy = option ? PieceOf(mm.memory.captureCopies, index++, kFrameCopySize) : std::span<uint8_t>();
  }
  WriteReadout(mm, u"ROUsingAGPMemcpyForVidCap", option);
}

bool TransferFrame(MmInstance& mm, const DDTRANSFERININFO& in, DWORD* polarity) {
  if (mm.Has(MM_FLAG_NO_VIDEO_CAPTURE) || !(OfferedChannelTypes(mm) & channel_type::kVideoToMemory)) return false;
  FrameQueue& frames = mm.capture.frames;
  const std::lock_guard guard(frames.lock);
  if (in.dwTransferFlags & DDTRANSFER_CANCEL) return CancelFrame(mm, in.dwTransferID);

  const std::optional<FramePlan> plan = PlanFrame(mm, in);
  if (!plan || !IsPossible(mm, plan->request)) return false;
  if (polarity) *polarity = plan->polarity;
  const FrameTransfer transfer{in.dwTransferID, plan->request};
  if (plan->waitsForSecondField) return frames.deferred.Append(transfer);
  const bool accepted = frames.ready.Append(transfer);
  StartTransfers(mm);
  return accepted;
}

bool CollectFinishedFrame(MmInstance& mm, ULONG_PTR& transferId) {
  FrameQueue& frames = mm.capture.frames;
  const std::lock_guard guard(frames.lock);
  FrameInFlight& oldest = *std::ranges::min_element(frames.inFlight, {}, [](const FrameInFlight& slot) {
    return std::pair(slot.state != State::kDone, slot.sequence);
  });
  if (oldest.state != State::kDone) return false;
  transferId = oldest.transfer.id;
  oldest.state = State::kFree;
  StartTransfers(mm);
  return true;
}

void ReleaseDeferredFrames(MmInstance& mm) {
  FrameQueue& frames = mm.capture.frames;
  const std::lock_guard guard(frames.lock);
  while (mm.capture.port.parity && !frames.deferred.Empty() && frames.ready.Append(*frames.deferred.begin())) {
    frames.deferred.Remove(frames.deferred.begin());
  }
  StartTransfers(mm);
}

NTSTATUS MmSetCaptureFlag(void* deviceObject, uint32_t value) {
  return SetSetting<&FrameQueue::limitLines>(deviceObject, value);
}

NTSTATUS MmGetCaptureFlag(void* deviceObject, uint32_t* value) {
  return GetSetting<&FrameQueue::limitLines>(deviceObject, value);
}

NTSTATUS MmSetCaptureValue(void* deviceObject, uint32_t value) {
  return SetSetting<&FrameQueue::secondFieldStart>(deviceObject, value);
}

NTSTATUS MmGetCaptureValue(void* deviceObject, uint32_t* value) {
  return GetSetting<&FrameQueue::secondFieldStart>(deviceObject, value);
}

}  // namespace zrv::mini::mm
