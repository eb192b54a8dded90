#include "kernel/miniport/vox/outputs.h"

#include <algorithm>

namespace zrv::mini {
namespace {

using enum DisplayFlag;

// The object lists one more than it is asked for.
constexpr uint32_t kRefreshRateCapacity = 3;

// Before the first mode set an output has no controller, and runs from the one that the BIOS uses.
uint32_t ControllerOf(const VoxDisplayRecord& display) {
  return display.controller != kNoController ? display.controller : 0;
}

void SendPowerState(VoxDisplayRecord& display, uint32_t state) {
  const DisplayObjectInterface& object = *display.object;
  const bool on = state == dpms_state::kOn;
  display.flags.Set(kPoweredDown, !on);
  if (display.HasCap(VOX_DISPLAY_CAP_DPMS)) return object.DisplaySetDpms(display.data, state);
  (on ? object.DisplayEnableOutput : object.DisplayDisableOutput)(display.data, ControllerOf(display));
}

}  // namespace

void VoxEnableDisplayOutput(VoxDisplayRecord& display) {
  if (!display.flags.Any({kPoweredDown, kBlanked}))
    display.object->DisplayEnableOutput(display.data, ControllerOf(display));
  display.flags.Set(kEnabled);
}

void VoxDisableDisplayOutput(VoxInstance& vox, VoxDisplayRecord& display) {
  if (!VoxCanDisableOutput(vox, display)) return;
  display.object->DisplayDisableOutput(display.data, display.controller);
  display.flags.Clear(kEnabled);
}

bool VoxCanDisableOutput(const VoxInstance& vox, const VoxDisplayRecord& display) {
  if (!display.HasObjectFlag(display_object_flag::kSharesHardware) || display.object->SharedTypes == 0) return true;
  return std::ranges::none_of(vox.Displays(), [&](const VoxDisplayRecord& other) {
    return other.Enabled() && display.IsA(other.object->SharedTypes);
  });
}

void VoxDetachDisplay(VoxInstance& vox, VoxDisplayRecord& display, bool switchOff) {
  if (switchOff) VoxDisableDisplayOutput(vox, display);
  display.controller = kNoController;
  // Nobody would wake a display that no controller drives, so it must not come back asleep.
  display.flags.Clear({kEnabled, kPoweredDown, kBlanked});
}

void VoxBlankDisplay(VoxInstance& vox, VoxDisplayRecord& display, uint32_t controller, bool blank) {
  if (!display.flags.Any({kEnabled, kBlanked})) return;
  if (display.HasCap(VOX_DISPLAY_CAP_BLANK)) return display.object->DisplayBlank(display.data, controller, blank);
  display.flags.Set(kBlanked, blank);
  if (blank) {
    VoxDisableDisplayOutput(vox, display);
  } else {
    VoxEnableDisplayOutput(display);
  }
}

void VoxSetDisplayDpms(VoxDisplayRecord& display, uint32_t state) {
  if (!display.Enabled()) return;
  SendPowerState(display, state);
  display.DpmsState = state;
}

void VoxSetDisplayPower(VoxInstance& vox, uint32_t state, uint32_t index) {
  if (index >= vox.displayCount) return;
  VoxDisplayRecord& display = vox.displays[index];
  if (state == dpms_state::kOn && !display.IsA(VoxQueryBiosDisplayTypes(vox).value_or(kAllDisplayTypes))) return;
  SendPowerState(display, state);
  // This state holds only until a mode set lights the display.
  if (display.HasCap(VOX_DISPLAY_CAP_DPMS)) display.flags.Clear(kPoweredDown);
}

std::optional<uint32_t> VoxQueryBiosDisplayTypes(const VoxInstance& vox) {
  const VoxControllerRecord& controller = vox.controllers[0];
  if (!controller.HasCapB(controller_cap_b::kQueryValue)) return std::nullopt;
  ControllerValueQuery query{.size = sizeof query};
  controller.object->ControllerQueryValue(controller.data, ControllerValueQuery::kBiosDisplays, query);
  return query.value;
}

void VoxSwitchPanelRefreshRate(VoxDisplayRecord& display, bool reduced) {
  if (!display.HasFeature(VOX_DISPLAY_FEATURE_REFRESH_LIST) || (reduced && !display.flags.Has(kReducedRefreshWanted))) {
    return;
  }
  display.CurrentRefreshRate = reduced ? display.ReducedRefreshRate : display.NormalRefreshRate;
  display.object->DisplaySetRefreshRate(display.data, display.CurrentRefreshRate);
  display.flags.Set(kReducedRefresh, reduced);
}

bool VoxGetDisplayRefreshRates(const VoxDisplayRecord& display, RefreshRateList& list) {
  if (!display.HasFeature(VOX_DISPLAY_FEATURE_REFRESH_LIST)) return false;
  list = {.size = sizeof list};
  display.object->DisplayGetRefreshRates(display.data, list, kRefreshRateCapacity);
  return true;
}

bool VoxIsRefreshRateOffered(const VoxDisplayRecord& display, uint32_t rate) {
  RefreshRateList list{};
  if (!VoxGetDisplayRefreshRates(display, list)) return false;
  const auto rates = std::span(list.rates).first(std::min<size_t>(list.count, list.rates.size()));
  // The native rate counts too, or a panel that runs a reduced one could never be given its own back.
  return rate == display.CurrentRefreshRate || rate == list.nativeRefresh || std::ranges::count(rates, rate) != 0;
}

bool VoxRefreshNeedsReapply(const VoxControllerRecord& controller, const VoxDisplayRecord& display) {
  return display.HasFeature(VOX_DISPLAY_FEATURE_REFRESH_LIST) && controller.DisplayTypes() == display.Type() &&
         !controller.overlayFlags.Has(OverlayFlag::kAllocated);
}

bool VoxProgramTimingCallback(void* context, uint32_t index, DisplayTimingAdjust& adjust) {
  const auto& vox = *static_cast<const VoxInstance*>(context);
  if (index >= vox.controllerCount) return false;
  const VoxControllerRecord& controller = vox.controllers[index];
  return controller.Active() && controller.object->ControllerProgramTiming(controller.data, index, adjust);
}

}  // namespace zrv::mini
