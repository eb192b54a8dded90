// Listing, setting and leaving modes.
#include <algorithm>
#include <bit>

#include "kernel/miniport/core/chip_pair.h"
#include "kernel/miniport/core/registers.h"
#include "kernel/miniport/core/view_pair.h"
#include "kernel/miniport/core/vox_access.h"
#include "kernel/miniport/ioctl/request.h"

namespace zrv::mini {
namespace {

using namespace core_reg;

// Lets VOX fall back on a lower refresh, or on showing a part of the desktop.
constexpr bool kSearch = true;

template <typename Record>
VP_STATUS ReplyWithModes(Request request, uint32_t count) {
  return count != 0 ? request.Replied(count * sizeof(Record)) : ERROR_INSUFFICIENT_BUFFER;
}

VP_STATUS QueryModeCount(MiniportDeviceExtension& ext, Request request) {
  const uint32_t count = VoxGetModeCount(ext.Vox());
  return count != 0 ? request.Reply(VIDEO_NUM_MODES{count, sizeof(VIDEO_MODE_INFORMATION)}) : ERROR_INSUFFICIENT_BUFFER;
}

VP_STATUS QueryModes(MiniportDeviceExtension& ext, Request request) {
  const uint32_t count = VoxQueryModes(ext.Vox(), request.OutputArray<VIDEO_MODE_INFORMATION>());
  return ReplyWithModes<VIDEO_MODE_INFORMATION>(request, count);
}

VP_STATUS QueryCurrentMode(MiniportDeviceExtension& ext, Request request) {
  VIDEO_MODE_INFORMATION mode{};
  return VoxQueryViewMode(ext.Vox(), ext.ViewIndex, mode) ? request.Reply(mode) : NO_ERROR;
}

VP_STATUS GetModeCount(MiniportDeviceExtension& ext, Request request) {
  const uint32_t count = VoxGetModeCount(ext.Vox());
  return count != 0 ? request.Reply(count) : ERROR_INSUFFICIENT_BUFFER;
}

VP_STATUS GetModeTable(MiniportDeviceExtension& ext, Request request) {
  const uint32_t wanted = request.Input();
  const std::span room = request.OutputArray<VoxModeRecord>();
  const std::span modes = room.first(std::min<size_t>(wanted, room.size()));
  return ReplyWithModes<VoxModeRecord>(request, VoxEnumerateViewModes(ext.Vox(), ext.ViewIndex, modes));
}

// The display driver asks this before it has set a mode, to learn which one to start with.
VP_STATUS GetCurrentMode(MiniportDeviceExtension& ext, Request request) {
  VoxModeRecord mode{};
  const bool known = VoxGetDefaultMode(ext.Vox(), ext.ViewIndex, mode);
  request.Reply(mode);
  return SuccessOr(known);
}

VP_STATUS GetControllerState(MiniportDeviceExtension& ext, Request request) {
  using Edges = decltype(ControllerStateRecord::source);
  VoxModeRecord mode;
  VoxRectangle source;
  VoxRectangle destination;
  if (!VoxGetControllerState(ext.Vox(), mode, source, destination, request.Input())) return ERROR_INVALID_PARAMETER;
  return request.Reply(ControllerStateRecord{mode, std::bit_cast<Edges>(source), std::bit_cast<Edges>(destination)});
}

// The views of a dual-function board are switched on by their first mode. Any other waits for the system's word.
VP_STATUS EnsureViewEnabled(MiniportDeviceExtension& ext) {
  if (ext.ViewEnabled()) return NO_ERROR;
  const bool switchWasDeferred = std::exchange(ext.PeerActive, false);
  return switchWasDeferred || ext.Has(MP_FLAG_MULTIFUNCTION) ? MpEnableSecondaryView(ext) : ERROR_INVALID_PARAMETER;
}

VP_STATUS ActivateViewMode(MiniportDeviceExtension& ext, Request request) {
  auto mode = request.Input<VoxModeRecord>();
  if (const VP_STATUS status = EnsureViewEnabled(ext)) return status;
  return SuccessOr(VoxValidateViewMode(ext.Vox(), ext.ViewIndex, mode, kSearch) != 0);
}

// The displays may have changed while the system slept or the video BIOS had them.
void CatchUpWithDisplays(MiniportDeviceExtension& ext) {
  Flags<SharedFlag>& flags = ext.SharedState->flags;
  if (flags.Has(SharedFlag::kResumed)) {
    VoxResumeDisplays(ext.Vox(), flags.Has(SharedFlag::kPairConfigured) ? 2 : 1);
    flags.Clear({SharedFlag::kResumed, SharedFlag::kRedetectDisplays});
  }
  if (ext.VgaEnabled && flags.Has(SharedFlag::kRedetectDisplays)) {
    VoxRedetectDisplays(ext.Vox());
    flags.Clear(SharedFlag::kRedetectDisplays);
  }
}

// In the smaller modes a workstation board can leave more of the memory's time to the engine.
void SetDisplayPriority(const MiniportDeviceExtension& ext, uint32_t width) {
  constexpr uint32_t kWidestRelaxedMode = 1280;
  const bool relaxed = ext.ChipFamily == Family::k44 && ext.Has(kAdapterWorkstation) && width <= kWidestRelaxedMode;
  const RegisterAperture registers = ext.Registers[0];
  registers.SetBits(memory_arbitration::kRegister, memory_arbitration::kDisplayPriority);
  registers.Write(memory_window::kIndex, memory_window::kWriteDisplayLatency);
  registers.Write(memory_window::kData,
                  relaxed ? memory_window::kDisplayLatencyRelaxed : memory_window::kDisplayLatencyUrgent);
}

// Returns the controllers that show the view, or 0. The second chip follows only when the first has taken the mode.
template <std::invocable<VoxInstance&> SetMode>
uint32_t SetModeOnAllChips(MiniportDeviceExtension& ext, SetMode setMode) {
  const uint32_t controllers = setMode(ext.Vox());
  if (controllers != 0 && ext.UsesSecondChip()) {
    setMode(*ext.VoxInstances[1]);
    MpJoinChipsAfterModeSet(ext);
  }
  return controllers;
}

VP_STATUS SetMode(MiniportDeviceExtension& ext, Request request) {
  const auto wanted = request.Input<SetModeRequest>();
  CatchUpWithDisplays(ext);
  if (const VP_STATUS status = EnsureViewEnabled(ext)) return status;
  SetDisplayPriority(ext, wanted.mode.width);

  uint32_t controllers = SetModeOnAllChips(ext, [&](VoxInstance& vox) {
    return VoxSetViewMode(vox, ext.ViewIndex, wanted.mode, wanted.displayOffset, wanted.pitch, kSearch);
  });
  if (controllers == 0) return ERROR_INVALID_PARAMETER;
  if (ext.Peer && ext.Peer->ViewEnabled()) ext.SharedState->flags.Set(SharedFlag::kPairConfigured);

  if (ext.ChildOverride) {
    controllers = MpReapplyControllerConfig(ext).value_or(controllers);
    MpFlushRegistrySettings(ext);
    ext.ChildOverride = ext.SharedState->displaySwitchPending = false;
  }
  ext.ModeSetDone = true;
  return request.Reply(controllers);
}

VP_STATUS SetModeByIndex(MiniportDeviceExtension& ext, Request request) {
  const uint32_t index = request.Input<VIDEO_MODE_INFORMATION>().ModeIndex;
  if (!SetModeOnAllChips(ext,
                         [&](VoxInstance& vox) { return VoxSetModeByIndex(vox, ext.ViewIndex, index, kSearch); })) {
    return ERROR_INVALID_PARAMETER;
  }
  ext.ModeSetDone = true;
  return NO_ERROR;
}

void SwitchViewOff(MiniportDeviceExtension& ext) {
  MpDisableView(ext);
  ext.DualViewFlags.Clear({DualViewFlag::kEnabled, DualViewFlag::kSwitchOffAtReset});
  SharedState& shared = *ext.SharedState;
  shared.flags.Clear({SharedFlag::kSwitchOffAtReset, SharedFlag::kPairConfigured});
  shared.rotated = shared.rotationsDiffer = false;
}

VP_STATUS ResetDevice(MiniportDeviceExtension& ext, Request) {
  MpForEachVox(ext, [&](VoxInstance& vox) { VoxReleaseViewControllers(vox, ext.ViewIndex); });
  if (ext.SharedState->flags.Has(SharedFlag::kSwitchOffAtReset) ||
      ext.DualViewFlags.Has(DualViewFlag::kSwitchOffAtReset)) {
    SwitchViewOff(ext);
  }
  if (ext.UsesSecondChip()) MpSetupChipPairRegisters(ext.Registers[0], ext.Registers[1]);
  ext.ModeSetDone = false;
  return NO_ERROR;
}

// It is always the first view that a full-screen program takes.
VP_STATUS SetExclusiveMode(MiniportDeviceExtension& ext, Request request) {
  request.Input() == 1 ? VoxSetExclusiveMode(ext.Vox(), 0) : VoxClearExclusiveMode(ext.Vox(), 0);
  return NO_ERROR;
}

VP_STATUS AssertModeNotify(MiniportDeviceExtension&, Request) { return NO_ERROR; }

constexpr RequestRow kRows[] = {
    {IOCTL_VIDEO_QUERY_NUM_AVAIL_MODES, QueryModeCount, kAnyLength, kAtLeast<VIDEO_NUM_MODES>},
    {IOCTL_VIDEO_QUERY_AVAIL_MODES, QueryModes},
    {IOCTL_VIDEO_QUERY_CURRENT_MODE, QueryCurrentMode, kAnyLength, kAtLeast<VIDEO_MODE_INFORMATION>},
    {IOCTL_VIDEO_SET_CURRENT_MODE, SetModeByIndex, kAtLeast<VIDEO_MODE_INFORMATION>},
    {IOCTL_VIDEO_RESET_DEVICE, ResetDevice},
    {IOCTL_ZRV_GET_MODE_COUNT, GetModeCount, kAnyLength, kAtLeast<uint32_t>},
    {IOCTL_ZRV_GET_MODE_TABLE, GetModeTable, kAtLeast<uint32_t>, kAtLeast<uint32_t>},
    {IOCTL_ZRV_GET_CURRENT_MODE, GetCurrentMode, kAnyLength, kAtLeast<VoxModeRecord>},
    {IOCTL_ZRV_GET_CONTROLLER_STATE, GetControllerState, kAtLeast<uint32_t>, kAtLeast<ControllerStateRecord>},
    {IOCTL_ZRV_ACTIVATE_VIEW_MODE, ActivateViewMode, kAtLeast<VoxModeRecord>},
    {IOCTL_ZRV_SET_MODE, SetMode, kAtLeast<SetModeRequest>, kAtLeast<uint32_t>},
    {IOCTL_ZRV_SET_EXCLUSIVE_MODE, SetExclusiveMode, kAtLeast<uint32_t>},
    {IOCTL_ZRV_ASSERT_MODE_NOTIFY, AssertModeNotify},
};

}  // namespace

std::span<const RequestRow> ModeRequests() { return kRows; }

}  // namespace zrv::mini
