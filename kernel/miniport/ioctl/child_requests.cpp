// The system's say in which displays are lit: its display-switch hot key, and dual view.
#include <optional>

#include "kernel/miniport/core/children.h"
#include "kernel/miniport/core/displays.h"
#include "kernel/miniport/core/os_level.h"
#include "kernel/miniport/core/view_pair.h"
#include "kernel/miniport/ioctl/request.h"
#include "kernel/miniport/vox/set_mode.h"

namespace zrv::mini {
namespace {

// Tells the port driver which children are lit, judges a set of displays that the hot key
// proposes, and stores the set that is chosen. The dispatcher finds a handler through kRows and
// checks the lengths there before the call. SetChildStates collects the choice in ChildDisplays,
// then either marks a switch as pending in the state that the views share or, before the first
// mode set, has the BIOS switch at once. SwitchViewOn reads that same pending mark, so a display
// switch and a dual-view request affect each other.
constexpr uint32_t kChildInactive = 0;
// ValidateChildStates compares for equality with VIDEO_CHILD_ACTIVE and so passes over a child in
// this state, while SetChildStates counts it as lit because it is not 0.
constexpr uint32_t kChildOnOtherView = VIDEO_CHILD_ACTIVE | VIDEO_CHILD_DETACHED;

// A dual-view peer shows on the children of this same device; another PCI function has its own.
const MiniportDeviceExtension* PeerOnSameDevice(const MiniportDeviceExtension& ext) {
  return MpHasNewerPort() && !ext.Has(MP_FLAG_MULTIFUNCTION) ? ext.Peer : nullptr;
}

uint32_t StateOfChild(const MiniportDeviceExtension& ext, ChildId id) {
  const MiniportDeviceExtension* peer = PeerOnSameDevice(ext);
  if (ext.Disabled(feature::DisableEnumAllChilds)) {
    // In this mode no child is reported as inactive: what is not the peer's counts as ours. An id
    // that names a display is matched by view number, another id by whether it is active on the
    // peer.
    const bool isPeers = peer && (id.NamesDisplay() ? id.View() == peer->ViewIndex : MpIsChildActive(*peer, id));
    return isPeers ? kChildOnOtherView : VIDEO_CHILD_ACTIVE;
  }
  if (MpIsChildActive(ext, id)) return VIDEO_CHILD_ACTIVE;
  const bool onPeer = peer && ext.SharedState->flags.Has(SharedFlag::kPairConfigured) && MpIsChildActive(*peer, id);
  return onPeer ? kChildOnOtherView : kChildInactive;
}

VP_STATUS GetChildState(MiniportDeviceExtension& ext, Request request) {
  return request.Reply(StateOfChild(ext, ChildId(request.Input())));
}

// Nullopt when the count promises more than the input holds.
std::optional<std::span<const VIDEO_CHILD_STATE>> ChildStatesOf(Request request) {
  const uint32_t count = request.Input<VIDEO_CHILD_STATE_CONFIGURATION>().Count;
  // The array runs from its offset to the end of the input. A count of 3 with room for 2 gives
  // nullopt, and surplus entries are cut off by first().
  const std::span states =
      request.InputArray<VIDEO_CHILD_STATE>(offsetof(VIDEO_CHILD_STATE_CONFIGURATION, ChildStateArray));
  return count <= states.size() ? std::optional(states.first(count)) : std::nullopt;
}

// With both controllers taken there is no display that the hot key could move.
bool BothControllersTaken(const MiniportDeviceExtension& ext) {
  if (!MpHasNewerPort()) return VoxIsSpanningView(ext.Vox(), ext.ViewIndex);
  return ext.Has(MP_FLAG_PAIRED) && ext.SharedState->flags.Has(SharedFlag::kPairConfigured);
}

VP_STATUS ValidateChildStates(MiniportDeviceExtension& ext, Request request) {
  const auto states = ChildStatesOf(request);
  if (!states) return ERROR_INSUFFICIENT_BUFFER;
  // Noted before the early answers below, so the mark is set even when the reply is a plain yes or
  // no.
  if (ext.AdapterPowerState != VideoPowerOn) ext.ChildCheckedWhileOff = true;
  if (BothControllersTaken(ext)) return request.Reply<uint32_t>(false);
  if (ext.Disabled(feature::DisableVoxValidateChild)) return request.Reply<uint32_t>(true);
  // The loop tests against BiosConnectedDisplays, so the displays are read first. Until a mode has
  // been set, the BIOS is asked instead.
  if (!(ext.ModeSetDone ? MpReadConnectedDisplays(ext) : MpQueryBiosConnectedDisplays(ext)))
    return ERROR_INVALID_PARAMETER;

  bool allConnected = true;
  bool allDisplays = true;
  for (const VIDEO_CHILD_STATE& child : *states) {
    if (child.State != VIDEO_CHILD_ACTIVE) continue;
    const std::optional<uint32_t> displays = ChildId(child.Id).Displays(ext);
    allDisplays &= displays.has_value();
    // One common bit is enough: displays 0x6 against connected 0x2 leaves 0x2, so the child counts
    // as connected. An id without displays leaves this answer alone and fails the request through
    // allDisplays.
    allConnected &= !displays || (*displays & ext.BiosConnectedDisplays) != 0;
  }
  request.Reply<uint32_t>(allConnected);
  return SuccessOr(allDisplays);
}

VP_STATUS SetChildStates(MiniportDeviceExtension& ext, Request request) {
  const auto states = ChildStatesOf(request);
  if (!states) return ERROR_INSUFFICIENT_BUFFER;
  ext.ChildOverride = true;
  for (const VIDEO_CHILD_STATE& child : *states) {
    const std::optional<uint32_t> displays = ChildId(child.Id).Displays(ext);
    if (!displays) return ERROR_INVALID_PARAMETER;
    SetBits(ext.ChildDisplays, *displays, child.State != kChildInactive);
  }

  // With a mode set, the switch is left pending and ChildOverride stays on. Before that, the BIOS
  // switches now and the override ends.
  if (ext.ModeSetDone) {
    ext.SharedState->displaySwitchPending = true;
  } else {
    ext.ChildOverride = false;
    MpSwitchBiosDisplays(ext, ext.ChildDisplays);
  }
  return NO_ERROR;
}

VP_STATUS SwitchViewOn(MiniportDeviceExtension& ext) {
  const SharedState& shared = *ext.SharedState;
  // A display switch that is under way decides first which displays are left for this view.
  ext.PeerActive =
      ext.Has(MP_FLAG_PAIRED) && shared.displaySwitchPending && !shared.flags.Has(SharedFlag::kPairConfigured);
  if (ext.PeerActive || ext.ViewEnabled()) return NO_ERROR;
  // Children are refreshed after the view is enabled, and not at all if enabling fails.
  if (const VP_STATUS status = MpEnableSecondaryView(ext)) return status;
  MpRefreshChildDevices(ext);
  return NO_ERROR;
}

VP_STATUS SwitchDualView(MiniportDeviceExtension& ext, Request request) {
  if (request.Input() == 1) return SwitchViewOn(ext);
  // Any input but 1 means off. Nothing is switched here: the view stays enabled and the flag
  // records the wish.
  if (ext.ViewEnabled()) ext.DualViewFlags.Set(DualViewFlag::kSwitchOffAtReset);
  return NO_ERROR;
}

constexpr RequestRow kRows[] = {
    {IOCTL_VIDEO_GET_CHILD_STATE, GetChildState, kAtLeast<uint32_t>, kAtLeast<uint32_t>},
    {IOCTL_VIDEO_VALIDATE_CHILD_STATE_CONFIGURATION, ValidateChildStates, kAtLeast<VIDEO_CHILD_STATE_CONFIGURATION>,
     kAtLeast<uint32_t>},
    {IOCTL_VIDEO_SET_CHILD_STATE_CONFIGURATION, SetChildStates, kAtLeast<VIDEO_CHILD_STATE_CONFIGURATION>},
    {.code = IOCTL_VIDEO_SWITCH_DUALVIEW,
     .serve = SwitchDualView,
     .input = kAtLeast<uint32_t>,
     .since = OsLevel::kWindowsXp},
};

}  // namespace

std::span<const RequestRow> ChildRequests() { return kRows; }

}  // namespace zrv::mini
