// Kernel-mode DirectDraw: field interrupts, flips, and questions about the capture port.

#include "kernel/miniport/mm/instance.h"

namespace zrv::mini::mm {
namespace {

using namespace capture_port;
using enum CapturePortFlag;

constexpr uint32_t kNoBuffer = MmCapturePort::kNoBuffer;

// Bits of a surface's overlay flags.
constexpr DWORD kOverlayFlipsItself = 0x2 | 0x4;
constexpr DWORD kOverlayHasState = 1u << 21;
constexpr DWORD kOverlayState = 1u << 20;

// ---- Interrupts ----

struct FilledBuffers {
  uint32_t field = kNoBuffer;
  uint32_t pair;  // Which of two, the VBI buffers' way of counting.
};

// Turns an interrupt's source into a buffer index and a half of a pair. Under kFieldPerBuffer two
// registers serve one frame, so video buffer 3 answers index 1 and pair 1; without it, index 3 and
// pair 1. A VBI source leaves `field` at kNoBuffer.
FilledBuffers BuffersFilledAt(const MmCapturePort& port, uint32_t code) {
  const bool fieldPerBuffer = port.Has(kFieldPerBuffer);
  switch (code) {
    case source::kVideoBuffer0: return {0, 0};
    case source::kVideoBuffer1: return {fieldPerBuffer ? kNoBuffer : 1, 1};
    case source::kVideoBuffer2: return {port.setup.flags.Any({kFieldPerBuffer, kLineUnit16, kLineUnit32}) ? 1u : 2u, 0};
    case source::kVideoBuffer3: return {fieldPerBuffer ? 1u : 3u, 1};
    default: return {.pair = code == source::kVbiBuffer1};
  }
}

// Brings the port's parity and indexes up to date before the client is told, because its callback
// may ask for the autoflip indexes or flip a buffer, and both use what is stored here.
void OnFieldCaptured(void* instance, const MmInterruptInfo* info) {
  MmInstance& mm = InstanceAt(instance);
  MmCapturePort& port = mm.capture.port;
  const FilledBuffers filled = BuffersFilledAt(port, info->source);
  // The buffer's number gives the parity only if there are video buffers and the chip is not in
  // frame buffering. Buffers 1 and 3 then mean true, 0 and 2 false. Otherwise the field status
  // register is asked.
  const bool bufferTellsField =
      port.setup.videoCount != 0 && capture_configuration::Buffering::Get(mm.registers.Read(kConfiguration)) !=
                                        capture_configuration::kFrameBuffering;
  port.parity =
      bufferTellsField ? filled.pair != 0 : mm.registers.AnySet(kFieldStatus, capture_field_status::kCurrentField);
  port.videoIndex = port.Has(kVideo) ? filled.field : kNoBuffer;
  // Without video the VBI lines go through the video buffers, so their index is the full one, up
  // to 3, and not the half of a pair.
  port.vbiIndex = port.Has(kVideo) ? filled.pair : filled.field;
  ReleaseDeferredFrames(mm);
  ReportInterrupt(mm, DDIRQ_VPORT0_VSYNC);
}

void OnVerticalBlank(void* instance, const MmInterruptInfo*) {
  ReportInterrupt(InstanceAt(instance), DDIRQ_DISPLAY_VSYNC);
}

// The VBI buffers interrupt only when no video buffer does.
bool ChooseCaptureSources(MmInstance& mm) {
  using enum CaptureWant;
  constexpr std::pair<CaptureWant, uint32_t> kVideoSources[] = {{kBuffer0, source::kVideoBuffer0},
                                                                {kBuffer1, source::kVideoBuffer1},
                                                                {kBuffer2, source::kVideoBuffer2},
                                                                {kBuffer3, source::kVideoBuffer3}};
  constexpr uint32_t kMostVbiBuffers = 3;
  DxApiState& dxapi = mm.capture.dxapi;
  const CapturePortSetup& setup = mm.capture.port.setup;
  // DxEnableIrq clears the client's record when no source is wanted, so this turns false and the
  // calls below switch the capture sources off.
  const bool listening = (dxapi.client.dwIRQSources & DDIRQ_VPORT0_VSYNC) != 0;

  bool made = true;
  for (size_t index = 0; const auto& [want, code] : kVideoSources) {
    // `&=` does not short-circuit: the remaining sources are still set after one has failed, and
    // the failure shows only in the result.
    made &= dxapi.video[index++].Set(mm, code, OnFieldCaptured, listening && setup.wants.Has(want));
  }
  const bool byVbi = listening && !setup.wants.Any({kBuffer0, kBuffer1, kBuffer2, kBuffer3});
  // A count above 3 is taken as 0, which leaves the first VBI source off; the second then depends
  // on kVbiFlipsAlternate alone.
  const uint32_t vbiCount = setup.vbiCount <= kMostVbiBuffers ? setup.vbiCount : 0;
  made &= dxapi.vbi[0].Set(mm, source::kVbiBuffer0, OnFieldCaptured, byVbi && vbiCount > 0);
  made &= dxapi.vbi[1].Set(mm, source::kVbiBuffer1, OnFieldCaptured,
                           byVbi && (vbiCount > 1 || setup.flags.Has(kVbiFlipsAlternate)));
  return made;
}

// ---- Flips ----

std::optional<ChipRegister> RegisterHolding(const MmInstance& mm, std::span<const ChipRegister> candidates,
                                            uint32_t value) {
  // Finds which register currently points at a buffer by reading the chip, not by keeping a
  // record. If two hold the same value, the earlier candidate wins.
  const auto found = std::ranges::find(candidates, value, [&](ChipRegister reg) { return mm.registers.Read(reg); });
  return found != candidates.end() ? std::optional(*found) : std::nullopt;
}

// Video and VBI buffers are flipped alike, but for where the second field lies.
struct BufferSet {
  std::span<const ChipRegister> buffers;  // The two that take turns come first.
  CapturePortFlag alternates;
  std::optional<uint32_t> (*secondFieldDistance)(const MmInstance& mm, const DDFLIPVIDEOPORTINFO& flip);
};

constexpr ChipRegister kVideoBuffers[] = {kVideoBuffer0, kVideoBuffer1, kVideoBuffer2, kVideoBuffer3};
constexpr ChipRegister kVbiBuffers[] = {kVbiBuffer0, kVbiBuffer1};

// The distance is taken from the registers as they were programmed: 0x100000 and 0x100800 give
// 0x800. If the second buffer lies lower, the unsigned difference wraps, and adding it to the new
// address wraps back.
std::optional<uint32_t> VideoFieldDistance(const MmInstance& mm, const DDFLIPVIDEOPORTINFO&) {
  return mm.registers.Read(kVideoBuffer1) - mm.registers.Read(kVideoBuffer0);
}

// The second field's VBI lines start halfway down the surface. A height of 24 and a pitch of 2048
// put them 12 * 2048 = 24576 bytes in. If half the surface cannot hold the port's VBI height,
// there is no answer and the flip is refused.
std::optional<uint32_t> VbiFieldDistance(const MmInstance&, const DDFLIPVIDEOPORTINFO& flip) {
  const uint32_t fieldHeight = flip.lpCurrentSurface->dwHeight / 2;
  if (fieldHeight < flip.lpVideoPortData->dwVBIHeight) return std::nullopt;
  return fieldHeight * flip.lpCurrentSurface->dwPitch;
}

// Points the port's buffer registers from the current surface to the target. Both addresses must
// translate before a register is written, so a refused flip leaves the chip as it was.
bool Flip(const MmInstance& mm, const BufferSet& set, const DDFLIPVIDEOPORTINFO& flip) {
  const MmCapturePort& port = mm.capture.port;
  const auto addressOf = [&](const DDSURFACEDATA* surface) {
    return MmFrameBufferPhysical(mm, uintptr_t{surface->dwSurfaceOffset} + flip.lpVideoPortData->dwOriginOffset);
  };
  const std::optional<uint32_t> current = addressOf(flip.lpCurrentSurface);
  const std::optional<uint32_t> target = addressOf(flip.lpTargetSurface);
  if (!current || !target) return false;

  // Both fields of a frame must land in one surface, so their buffers move together.
  if (port.Has(set.alternates) && port.Has(kFieldPerBuffer) && !mm.options.DisableSWFlipFix) {
    // Must come before the writes: for video the distance is read from the two registers that they
    // replace.
    const std::optional<uint32_t> distance = set.secondFieldDistance(mm, flip);
    if (!distance) return false;
    mm.registers.Write(set.buffers[0], *target);
    mm.registers.Write(set.buffers[1], *target + *distance);
    return true;
  }
  // When buffers alternate, the parity of the last captured field picks the other buffer: after
  // buffer 1 has filled, parity is true and buffer 0 gets the target. Otherwise the register that
  // holds the current surface's address is the one to change, and the flip fails if none does.
  const std::optional<ChipRegister> buffer =
      port.Has(set.alternates) ? set.buffers[port.parity ? 0 : 1] : RegisterHolding(mm, set.buffers, *current);
  if (buffer) mm.registers.Write(*buffer, *target);
  return buffer.has_value();
}

// ---- The operations ----

bool IsOurPort(const DDVIDEOPORTDATA* port) { return port && port->dwVideoPortId == 0; }

bool DxGetIrqInfo(MmInstance&, void*, DDGETIRQINFO* out) {
  if (out) out->dwFlags = IRQINFO_HANDLED;
  return out != nullptr;
}

// Replaces the one client on record; there is no list of them. A request with no sources clears
// the record, callback included, so that ReportInterrupt finds nobody to call.
bool DxEnableIrq(MmInstance& mm, const DDENABLEIRQINFO* in, void*) {
  if (!in || mm.Has(MM_FLAG_NO_VIDEO_CAPTURE)) return false;
  DxApiState& dxapi = mm.capture.dxapi;
  {
    // ReportInterrupt copies the record under the same lock, so it cannot pair an old callback
    // with new data.
    const std::lock_guard guard(mm.capture.frames.lock);
    dxapi.client = in->dwIRQSources != 0 ? *in : DDENABLEIRQINFO{};
  }
  const bool wantsBlank = (in->dwIRQSources & DDIRQ_DISPLAY_VSYNC) != 0;
  const bool hasBlank = dxapi.verticalBlank.Set(mm, source::kVerticalBlank, OnVerticalBlank, wantsBlank);
  // ChooseCaptureSources reads the client stored above, and stands first in the condition so that
  // it runs even if the vertical blank source failed.
  return ChooseCaptureSources(mm) && hasBlank;
}

// The port skips and bobs by itself.
bool DxSkipNextField(MmInstance&, void*, void*) { return true; }
bool DxBobNextField(MmInstance&, void*, void*) { return true; }

bool DxSetState(MmInstance&, const DDSURFACEININFO* in, DWORD* state) {
  // A surface without the kOverlayHasState bit is refused, as its state bit would mean nothing.
  // Otherwise the answer is 1 or 0.
  if (!in || !in->lpSurfaceData || !state || !(in->lpSurfaceData->dwOverlayFlags & kOverlayHasState)) return false;
  *state = (in->lpSurfaceData->dwOverlayFlags & kOverlayState) != 0;
  return true;
}

// Takes no lock: it only answers where the surface lies.
bool DxLock(MmInstance&, const DDSURFACEININFO* in, DWORD* surfaceOffset) {
  if (!in || !in->lpSurfaceData || !surfaceOffset) return false;
  *surfaceOffset = in->lpSurfaceData->dwSurfaceOffset;
  return true;
}

bool DxFlipOverlay(MmInstance& mm, const DDFLIPOVERLAYINFO* in, void*) {
  if (!in || !in->lpCurrentSurface || !in->lpTargetSurface) return false;
  if (in->lpTargetSurface->dwOverlayFlags & kOverlayFlipsItself) return true;
  // The overlay's first four base registers: those of the first buffer's planes, then the second's first.
  constexpr ChipRegister kOverlayBuffers[] = {overlay_buffer::kFirstPlane0, overlay_buffer::kFirstPlane1,
                                              overlay_buffer::kFirstPlane2, overlay_buffer::kSecondPlane0};
  // Unlike a video port flip, this succeeds even when no register holds the current surface, and
  // then writes nothing.
  if (const auto buffer = RegisterHolding(mm, kOverlayBuffers, in->lpCurrentSurface->dwOverlayOffset)) {
    mm.registers.Write(*buffer, in->lpTargetSurface->dwOverlayOffset);
  }
  return true;
}

bool DxFlipVideoPort(MmInstance& mm, const DDFLIPVIDEOPORTINFO* in, void*) {
  if (!in || !IsOurPort(in->lpVideoPortData) || !in->lpCurrentSurface || !in->lpTargetSurface) return false;
  // Video goes first: if both flags are set, the VBI flag is not looked at.
  if (in->dwFlipVPFlags & DDVPFLIP_VIDEO)
    return Flip(mm, {kVideoBuffers, kVideoFlipsAlternate, VideoFieldDistance}, *in);
  return (in->dwFlipVPFlags & DDVPFLIP_VBI) && Flip(mm, {kVbiBuffers, kVbiFlipsAlternate, VbiFieldDistance}, *in);
}

bool DxGetPolarity(MmInstance& mm, const DDVIDEOPORTININFO* in, DWORD* polarity) {
  if (!in || !IsOurPort(in->lpVideoPortData) || !polarity) return false;
  *polarity = !mm.registers.AnySet(kFieldStatus, capture_field_status::kPolarity);
  return true;
}

bool DxGetCurrentAutoflip(MmInstance& mm, const DDVIDEOPORTININFO* in, DDAUTOFLIPOUTINFO* out) {
  if (!in || !IsOurPort(in->lpVideoPortData) || !out) return false;
  const MmCapturePort& port = mm.capture.port;
  // Steps to the next buffer and wraps at the count or the number of registers, whichever is less.
  // With a count of 3, index 1 gives 2 and index 2 gives 0.
  const auto next = [](uint32_t index, uint32_t count, size_t limit) {
    return index + 1 < std::min<size_t>(count, limit) ? index + 1 : 0;
  };
  // Without video, the VBI lines use the video buffers.
  const bool hasVideo = port.videoIndex != kNoBuffer;
  const size_t vbiLimit = hasVideo ? std::size(kVbiBuffers) : std::size(kVideoBuffers);
  // An index that is not known leaves the caller's field untouched, and the call still succeeds.
  if (hasVideo) out->dwSurfaceIndex = next(port.videoIndex, port.setup.videoCount, std::size(kVideoBuffers));
  if (port.vbiIndex != kNoBuffer) out->dwVBISurfaceIndex = next(port.vbiIndex, port.setup.vbiCount, vbiLimit);
  return true;
}

bool DxGetPreviousAutoflip(MmInstance& mm, const DDVIDEOPORTININFO* in, DDAUTOFLIPOUTINFO* out) {
  if (!in || !IsOurPort(in->lpVideoPortData) || !out) return false;
  const MmCapturePort& port = mm.capture.port;
  if (port.videoIndex != kNoBuffer) out->dwSurfaceIndex = port.videoIndex;
  if (port.vbiIndex != kNoBuffer) out->dwVBISurfaceIndex = port.vbiIndex;
  return true;
}

bool DxTransfer(MmInstance& mm, const DDTRANSFERININFO* in, DWORD* polarity) {
  return in && TransferFrame(mm, *in, polarity);
}

bool DxGetTransferStatus(MmInstance& mm, void*, ULONG_PTR* transferId) {
  return transferId && CollectFinishedFrame(mm, *transferId);
}

// Gives an operation the published form; its records are deduced from the slot that it is put into.
template <auto Operation, typename In, typename Out>
HRESULT Published(void* extension, In in, Out out) {
  MmInstance* mm = MpGetMmInstance(static_cast<MiniportDeviceExtension*>(extension));
  // The validity check comes first, so an operation never runs on an instance that fails it. The
  // caller sees one failure code whatever the reason.
  return MmIsInstanceValid(mm) && Operation(*mm, in, out) ? S_OK : E_FAIL;
}

}  // namespace

void SetUpCapturePort(MmInstance& mm, const CapturePortSetup& setup) {
  MmCapturePort& port = mm.capture.port;
  // Stored before ChooseCaptureSources, which reads it. The choice rests on both the setup and the
  // client, so it is made again whenever either changes.
  port.setup = setup;
  // A count of 0 gives kNoBuffer.
  port.videoIndex = setup.videoCount - 1;
  // Starting at the last buffer makes the next one 0 before any field has arrived: a count of 2
  // gives index 1, which wraps.
  port.vbiIndex = setup.vbiCount - 1;
  ChooseCaptureSources(mm);
}

void ReportInterrupt(MmInstance& mm, DWORD bit) {
  std::unique_lock guard(mm.capture.frames.lock);
  const DDENABLEIRQINFO client = mm.capture.dxapi.client;
  // The callback runs outside the lock, since it may call DxEnableIrq, which takes it.
  guard.unlock();
  if (!client.IRQCallback || !client.lpIRQData) return;
  // The bit is added, so bits that the client has not yet cleared stay set.
  client.lpIRQData->dwIrqFlags |= bit;
  client.IRQCallback(client.lpIRQData);
}

void FillDxApiInterface(MmInstance& mm, DXAPI_INTERFACE& record) {
  record.Size = sizeof record;
  record.Version = kMmInterfaceVersion;
  // The extension comes back as the first argument of each operation, where Published gets the
  // instance from it.
  record.Context = mm.extension;
  record.DxGetIrqInfo = Published<DxGetIrqInfo>;
  record.DxEnableIrq = Published<DxEnableIrq>;
  record.DxSkipNextField = Published<DxSkipNextField>;
  record.DxBobNextField = Published<DxBobNextField>;
  record.DxSetState = Published<DxSetState>;
  record.DxLock = Published<DxLock>;
  record.DxFlipOverlay = Published<DxFlipOverlay>;
  record.DxFlipVideoPort = Published<DxFlipVideoPort>;
  record.DxGetPolarity = Published<DxGetPolarity>;
  record.DxGetCurrentAutoflip = Published<DxGetCurrentAutoflip>;
  record.DxGetPreviousAutoflip = Published<DxGetPreviousAutoflip>;
  record.DxTransfer = Published<DxTransfer>;
  record.DxGetTransferStatus = Published<DxGetTransferStatus>;
}

}  // namespace zrv::mini::mm
