// Colours, display power, the overlay, and the VOX escape functions.
#include <algorithm>

#include "common/scope_guard.h"
#include "common/vox_status.h"
#include "kernel/miniport/core/pool.h"
#include "kernel/miniport/core/registry.h"
#include "kernel/miniport/core/vox_access.h"
#include "kernel/miniport/ioctl/request.h"

namespace zrv::mini {
namespace {

// Turns requests into calls on the adapter's VOX instances. Colour settings and the power of all
// displays go to each instance through MpForEachVox, while the overlay and the power of a single
// view go to ext.Vox() alone. The marquee requests call no VOX function: they keep two device
// values and the MarqueeControl field. Handlers read their input without checking its length where
// a rule in kRows has already done so, and the two marquee handlers, which have no rule, check for
// themselves.
static_assert(sizeof(GammaRamp16) == kGammaRampBytes);

// Whichever view asks, these requests are about the first view's ramp and the first controller's overlay.
constexpr uint32_t kGammaView = 0;
constexpr uint32_t kOverlayController = 0;

// ---- Colours ----

// The sixteen-colour palette has no part in any of our modes.
VP_STATUS SetPaletteRegisters(MiniportDeviceExtension&, Request) { return NO_ERROR; }

VP_STATUS SetColorRegisters(MiniportDeviceExtension& ext, Request request) {
  const auto table = request.Input<VIDEO_CLUT>();
  const std::span colors = request.InputArray<PaletteEntry>(offsetof(VIDEO_CLUT, LookupTable));
  // The count comes from the caller and first() does not check it. With 200 colours sent and a
  // count of 256, the request is refused before any instance is touched.
  if (table.NumEntries > colors.size()) return ERROR_INSUFFICIENT_BUFFER;
  MpForEachVox(ext, [&](VoxInstance& vox) {
    VoxSetPaletteEntries(vox, ext.ViewIndex, colors.first(table.NumEntries), table.FirstEntry);
  });
  return NO_ERROR;
}

VP_STATUS SetGammaRamp(MiniportDeviceExtension& ext, Request request) {
  // The length rule in kRows admits no input shorter than one ramp, so element 0 exists.
  MpForEachVox(ext,
               [&](VoxInstance& vox) { VoxLoadGammaTable(vox, kGammaView, request.InputArray<GammaRamp16>()[0]); });
  return NO_ERROR;
}

VP_STATUS GetGammaRamp(MiniportDeviceExtension& ext, Request request) {
  // The table is written straight into the output buffer, so Replied has nothing to copy and just
  // reports the size.
  VoxGetGammaTable16(ext.Vox(), kGammaView, request.OutputArray<GammaRamp16>()[0]);
  return request.Replied(sizeof(GammaRamp16));
}

VP_STATUS SetGameGamma(MiniportDeviceExtension& ext, Request request) {
  // Any value other than 0 turns it on, for the asking view, on each instance.
  MpForEachVox(ext, [&](VoxInstance& vox) { VoxSetGameGamma(vox, ext.ViewIndex, request.Input() != 0); });
  return NO_ERROR;
}

VP_STATUS GetGameGamma(MiniportDeviceExtension& ext, Request request) {
  return request.Reply<uint32_t>(VoxGetGameGammaActive(ext.Vox(), ext.ViewIndex));
}

// ---- Power and TV ----

VP_STATUS SetPowerManagement(MiniportDeviceExtension& ext, Request request) {
  // The value is passed on as it came and concerns all displays. SetViewPowerState is the one that
  // checks a range and keeps to one view.
  MpForEachVox(ext, [&](VoxInstance& vox) { VoxSetAllDisplaysPower(vox, request.Input()); });
  return NO_ERROR;
}

VP_STATUS GetPowerManagement(MiniportDeviceExtension& ext, Request request) {
  return request.Reply(VoxGetPowerState(ext.Vox()));
}

VP_STATUS SetViewPowerState(MiniportDeviceExtension& ext, Request request) {
  const uint32_t state = request.Input();
  // VideoPowerOn is 1 and VideoPowerOff is 4, so the levels passed on are 0 to 3. The unspecified
  // state, 0, and hibernation, 5, are refused.
  if (state < VideoPowerOn || state > VideoPowerOff) return ERROR_INVALID_PARAMETER;
  return SuccessOr(VoxSetDisplayPowerLevel(ext.Vox(), ext.ViewIndex, state - VideoPowerOn));
}

VP_STATUS HandleVideoParameters(MiniportDeviceExtension& ext, Request request) {
  auto parameters = request.Input<VIDEOPARAMETERS>();
  // The first chip decides: if it refuses, the second is not asked. Both calls work on the same
  // local record, and the reply is made from what they leave in it.
  if (VoxHandleVideoParameters(ext.Vox(), ext.ViewIndex, &parameters) != VideoParametersResult::kDone) {
    return ERROR_INVALID_PARAMETER;
  }
  if (ext.UsesSecondChip()) VoxHandleVideoParameters(*ext.VoxInstances[1], ext.ViewIndex, &parameters);
  return request.Reply(parameters);
}

// ---- The overlay ----

constexpr char16_t kMarqueeModeValue[] = u"OvlMarqueeMode";
constexpr char16_t kMarqueeSettingsValue[] = u"OvlSavedSettings";
// Reported while no settings value can be read. A missing mode is reported as 0.
constexpr uint32_t kDefaultMarqueeSettings = 17;

VP_STATUS AllocateOverlay(MiniportDeviceExtension& ext, Request request) {
  const auto [width, height, format] = request.Input<OverlayRequest>();
  return SuccessOr(VoxAllocateOverlay(ext.Vox(), kOverlayController, width, height, format));
}

VP_STATUS FreeOverlay(MiniportDeviceExtension& ext, Request) {
  VoxFreeOverlay(ext.Vox(), kOverlayController);
  return NO_ERROR;
}

VP_STATUS IsOverlayAllocated(MiniportDeviceExtension& ext, Request) {
  return SuccessOr(VoxIsOverlayAllocated(ext.Vox(), kOverlayController));
}

VP_STATUS GetMarqueeMode(MiniportDeviceExtension& ext, Request request) {
  // A row has a single status for bad lengths, and this request needs two: no buffer at all is an
  // invalid parameter, one that is too short is an insufficient buffer. Hence the check is here
  // and not in kRows.
  if (request.OutputLength() < sizeof(MarqueeRecord)) {
    return request.OutputLength() == 0 ? ERROR_INVALID_PARAMETER : ERROR_INSUFFICIENT_BUFFER;
  }
  // Mode and settings are read afresh from the device's values at each request, but control comes
  // from the extension, where SetMarqueeMode last put it.
  return request.Reply(MarqueeRecord{
      .size = sizeof(MarqueeRecord),
      .mode = MpReadDeviceDword(ext, kMarqueeModeValue).value_or(0),
      .savedSettings = MpReadDeviceDword(ext, kMarqueeSettingsValue).value_or(kDefaultMarqueeSettings),
      .control = ext.MarqueeControl,
  });
}

VP_STATUS SetMarqueeMode(MiniportDeviceExtension& ext, Request request) {
  if (request.InputLength() < sizeof(MarqueeRecord)) {
    return request.InputLength() == 0 ? ERROR_INVALID_PARAMETER : ERROR_INSUFFICIENT_BUFFER;
  }
  const auto marquee = request.Input<MarqueeRecord>();
  MpWriteDeviceDword(ext, kMarqueeModeValue, marquee.mode);
  MpWriteDeviceDword(ext, kMarqueeSettingsValue, marquee.savedSettings);
  ext.MarqueeControl = marquee.control;
  // The echo is optional. A caller with a short output buffer, or none, still gets success.
  return request.OutputLength() >= sizeof marquee ? request.Reply(marquee) : NO_ERROR;
}

// ---- Escapes ----

VP_STATUS MpVoxEscapePassThrough(MiniportDeviceExtension& ext, Request request) {
  // The reply overwrites the input, which a function may not have read to its end yet.
  const std::span sent = request.InputArray<std::byte>();
  auto* copy = static_cast<std::byte*>(MpAllocatePool(ext, sent.size()));
  if (!copy) return ERROR_NOT_ENOUGH_MEMORY;
  // Set up after the null check, so from here on each return frees the copy.
  ScopeGuard freeCopy([&] { MpFreePool(ext, copy); });
  // ranges::copy returns the end of what it wrote, which makes the span exactly as long as the
  // input.
  const std::span<const std::byte> escape(copy, std::ranges::copy(sent, copy).out);

  const std::span reply = request.OutputArray<std::byte>();
  uint32_t replySize = 0;
  if (ext.UsesSecondChip()) {
    // The second chip only keeps in step. The first answers, and must find the buffer as it was sent.
    VoxEscape(*ext.VoxInstances[1], escape, reply, replySize);
    // Restores as much as the reply buffer can hold. With 64 bytes sent and room for 16, 16 bytes
    // are put back; the escape itself is read from the copy in both calls.
    std::ranges::copy(escape.first(std::min(escape.size(), reply.size())), reply.begin());
  }
  // Runs last, so that its status and its answer are the ones returned. The status of the second
  // chip is not looked at.
  const VoxStatus status = VoxEscape(ext.Vox(), escape, reply, replySize);
  return status == VoxStatus::kDone ? request.Replied(replySize) : PortStatusOf(status);
}

// The display driver offers a buffer for that copy, but not its size, so the miniport uses its own.
VP_STATUS SetEscapeBuffer(MiniportDeviceExtension& ext, Request request) {
  ext.EscapeBuffer = request.Input<void*>();
  return NO_ERROR;
}

// kAnyLength marks an input that the handler does not read. The gamma query exists from Windows XP
// on; on older systems the dispatcher answers as if the code were unknown.
constexpr RequestRow kRows[] = {
    {IOCTL_VIDEO_SET_PALETTE_REGISTERS, SetPaletteRegisters},
    {IOCTL_VIDEO_SET_COLOR_REGISTERS, SetColorRegisters, kAtLeast<VIDEO_CLUT>},
    {IOCTL_ZRV_SET_GAMMA_RAMP, SetGammaRamp, kAtLeast<GammaRamp16>},
    {.code = IOCTL_ZRV_GET_GAMMA_RAMP,
     .serve = GetGammaRamp,
     .output = kAtLeast<GammaRamp16>,
     .since = OsLevel::kWindowsXp},
    {IOCTL_ZRV_SET_GAME_GAMMA, SetGameGamma, kAtLeast<uint32_t>},
    {IOCTL_ZRV_GET_GAME_GAMMA, GetGameGamma, kAnyLength, kAtLeast<uint32_t>},
    {IOCTL_VIDEO_SET_POWER_MANAGEMENT, SetPowerManagement, kAtLeast<uint32_t>},
    {IOCTL_VIDEO_GET_POWER_MANAGEMENT, GetPowerManagement, kAnyLength, kAtLeast<uint32_t>},
    {IOCTL_ZRV_SET_VIEW_POWER_STATE, SetViewPowerState, kAtLeast<uint32_t>},
    {IOCTL_VIDEO_HANDLE_VIDEOPARAMETERS, HandleVideoParameters, kAtLeast<VIDEOPARAMETERS>, kAtLeast<VIDEOPARAMETERS>},
    {IOCTL_ZRV_ALLOCATE_OVERLAY, AllocateOverlay, kAtLeast<OverlayRequest>},
    {IOCTL_ZRV_FREE_OVERLAY, FreeOverlay},
    {IOCTL_ZRV_IS_OVERLAY_ALLOCATED, IsOverlayAllocated},
    {IOCTL_ZRV_GET_MARQUEE_MODE, GetMarqueeMode},
    {IOCTL_ZRV_SET_MARQUEE_MODE, SetMarqueeMode},
    {IOCTL_ZRV_VOX_ESCAPE, MpVoxEscapePassThrough, kAtLeast<EscapePacketHeader>},
    {IOCTL_ZRV_SET_ESCAPE_BUFFER, SetEscapeBuffer, kExactly<void*>, kEmpty, ERROR_INVALID_PARAMETER},
};

}  // namespace

std::span<const RequestRow> DisplayRequests() { return kRows; }

}  // namespace zrv::mini
