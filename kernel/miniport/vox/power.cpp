#include "kernel/miniport/vox/power.h"

#include <algorithm>

#include "kernel/miniport/vox/messages.h"
#include "kernel/miniport/vox/outputs.h"
#include "kernel/miniport/vox/registry.h"
#include "kernel/miniport/vox/timing_lookup.h"

namespace zrv::mini {
namespace {

using enum PowerDecision;
using Option = EbbtideData::Option;

constexpr uint32_t kFullPower = EbbtideData::kFullPower;
constexpr uint32_t kOldInterfaceVersion = 1;
constexpr uint32_t kInterfaceVersion = 3;
constexpr uint32_t kDefaultPowerFeatures =
    power_feature::kMains | power_feature::kBattery | power_feature::kLimitOn | power_feature::kLimitOff;

// Once for each object: a second call would save the pins as the first had left them.
void SetGpioState(VoxInstance& vox, uint32_t state) {
  const void* previous = nullptr;
  for (const VoxControllerRecord& controller : vox.Controllers()) {
    if (controller.data != previous && controller.HasCapB(controller_cap_b::kGpio)) {
      controller.object->ControllerSetGpioState(controller.data, 0, state);
    }
    previous = controller.data;
  }
}

void SetDrivenDisplaysPower(VoxInstance& vox, uint32_t controllers, uint32_t displays, uint32_t state) {
  for (const VoxControllerRecord& controller : vox.Controllers(controllers)) {
    if (!controller.Active()) continue;
    for (VoxDisplayRecord& display : vox.Displays(controller.displays & displays)) VoxSetDisplayDpms(display, state);
  }
}

Flags<Option> LoadOptions(VoxInstance& vox) {
  if (const auto stored = VoxReadRecord<Flags<Option>>(*vox.service, kEbbtideOptionsValue)) return *stored;
  Flags<Option> options;
  options.Set(Option::kEnabled, vox.rules[VOXRULE_EBBTIDEOPTIONENABLEDBYDEFAULT]);
  options.Set(Option::kReduceColourDepth, vox.rules[VOXRULE_EBBTIDEOPTIONCOLORDEPTHREDUCTION]);
  VoxWriteRecord(*vox.service, kEbbtideOptionsValue, options);
  return options;
}

bool StateHas(const EbbtideData& ebbtide, uint32_t state, uint32_t cap) {
  return state - 1 < ebbtide.stateCount && (ebbtide.states[state - 1].caps & cap);
}

// Bit n for state n + 1.
uint32_t StatesWith(const EbbtideData& ebbtide, uint32_t cap) {
  uint32_t states = 0;
  for (uint32_t state = 1; state <= ebbtide.stateCount; ++state) states |= StateHas(ebbtide, state, cap) << (state - 1);
  return states;
}

uint32_t DefaultStateFor(const EbbtideData& ebbtide, PowerEvent event) {
  const auto lastWith = [&](uint32_t cap) { return static_cast<uint32_t>(std::bit_width(StatesWith(ebbtide, cap))); };
  switch (event) {
    case PowerEvent::kBattery: return std::max(lastWith(power_level_cap::kBatteryDefault), kFullPower);
    case PowerEvent::kLowBattery: {
      const uint32_t state = lastWith(power_level_cap::kLowBatteryDefault);
      return state != 0 ? state : DefaultStateFor(ebbtide, PowerEvent::kBattery);
    }
    case PowerEvent::kLimitOn: {
      const uint32_t states = StatesWith(ebbtide, power_level_cap::kThermalDefault);
      return states != 0 ? std::countr_zero(states) + 1 : kFullPower;
    }
    default: return kFullPower;
  }
}

PowerEventRecord DefaultEventRecord(const EbbtideData& ebbtide, PowerEvent event) {
  const uint32_t state = DefaultStateFor(ebbtide, event);
  return {.event = event,
          .parameter = event == PowerEvent::kLowBattery ? kDefaultLowBatteryPercent : 0,
          .state = state,
          .defaultState = state,
          .allowedStates = StatesWith(ebbtide, power_level_cap::kUserSelectable)};
}

PowerDecision AskController(VoxInstance& vox, uint32_t state, uint32_t featureWord, const VoxModeRecord& mode) {
  const VoxControllerRecord& controller = vox.controllers[0];
  ControllerTiming timing = VoxGetModeTiming(vox, featureWord, mode).value_or(ControllerTiming{});
  return PowerDecision{
      ToUnderlying(controller.object->ControllerSwitchPowerState(controller.data, state, featureWord, &timing, &mode))};
}

// Moves `target` on to the first state that can carry the mode.
PowerDecision FindCarryingState(VoxInstance& vox, const PowerChoiceRequest& request, uint32_t& target) {
  const EbbtideData& ebbtide = vox.ebbtide;
  const bool mayReduceDepth =
      request.mode.bitsPerPixel == kTrueColourDepth && ebbtide.options.Has(Option::kReduceColourDepth);
  for (uint32_t state = target; state <= ebbtide.stateCount; ++state) {
    const PowerDecision answer = StateHas(ebbtide, state, power_level_cap::kAcceptsEveryMode)
                                     ? kAllowed
                                     : AskController(vox, state, request.featureWord, request.mode);
    if (answer != kBandwidthExceeded) {
      target = state;
      return answer;
    }
    if (mayReduceDepth &&
        AskController(vox, state, request.featureWord, WithDepth(request.mode, kHighColourDepth)) == kAllowed) {
      VoxQueueMessage(vox, 0, VoxMessage::kDepthReductionNeeded);
      VoxQueueMessage(vox, 0, VoxMessage::kReduceColourDepth);
      return kNeedsDepthReduction;
    }
  }
  return kBandwidthExceeded;
}

PowerDecision Decide(VoxInstance& vox, const PowerChoiceRequest& request, uint32_t& target, bool limited) {
  const EbbtideData& ebbtide = vox.ebbtide;
  if (request.query && target == ebbtide.currentState) return kUnchanged;
  if (target == kFullPower || limited) return kAllowed;
  if (!ebbtide.options.Has(Option::kEnabled)) return kFeatureOff;
  if (StateHas(ebbtide, target, power_level_cap::kAcceptsEveryMode)) return kAllowed;
  if (request.secondController) return kSecondController;
  if (!vox.rules[VOXRULE_EBBTIDEDISREGARDDISPLAY]) {
    if (request.severalDisplays) return kSeveralDisplays;
    if (!(request.featureWord & VOX_DISPLAY_LCD)) return kNoPanel;
  }
  return FindCarryingState(vox, request, target);
}

PowerLevelResult SetPowerLevel(VoxInstance& vox, uint32_t state) {
  return vox.controllers[0].object->ControllerSetPowerLevel(vox.controllers[0].data, state);
}

void CommitState(VoxInstance& vox, uint32_t state) {
  vox.ebbtide.currentState = state;
  vox.state.Set(VoxState::kPowerLevelChanged);
}

// A level that the object has only noted comes into force with a mode set, which a query has yet to cause.
PowerDecision EnterState(VoxInstance& vox, uint32_t state, bool query, bool& needsModeSet) {
  if (state == vox.ebbtide.currentState) return kAllowed;
  const PowerLevelResult result = SetPowerLevel(vox, state);
  if (result == PowerLevelResult::kApplied || (result == PowerLevelResult::kAccepted && !query)) {
    CommitState(vox, state);
    return kAllowed;
  }
  needsModeSet = true;
  return PowerDecision{ToUnderlying(result)};
}

void FallBackToFullPower(VoxInstance& vox, PowerDecision reason, bool query, bool& needsModeSet) {
  if (vox.ebbtide.currentState != kFullPower) {
    const PowerLevelResult result = SetPowerLevel(vox, kFullPower);
    if (result == PowerLevelResult::kAccepted || result == PowerLevelResult::kApplied) {
      needsModeSet = true;
      if (query) return;
      CommitState(vox, kFullPower);
    }
  }
  if (reason != kFeatureOff) vox.state.Set(VoxState::kPowerStateRefused);
}

}  // namespace

void VoxSetAdapterPowerState(VoxInstance& vox, uint32_t state) {
  const bool on = state == dpms_state::kOn;
  if (on) SetGpioState(vox, state);
  for (const VoxDisplayRecord& display : vox.Displays()) {
    if (display.HasFeature(VOX_DISPLAY_FEATURE_ADAPTER_POWER))
      display.object->DisplayNotifyAdapterPower(display.data, state);
  }
  if (on) return;
  SetGpioState(vox, state);
  if (vox.rules[VOXRULE_EBBTIDESUSPENDSUPPORT] && vox.ebbtide.options.Has(Option::kEnabled)) {
    VoxSendControllerEvent(vox.controllers[0], ControllerEvent::kSuspend);
  }
}

void VoxSetAllDisplaysPower(VoxInstance& vox, uint32_t state) {
  SetDrivenDisplaysPower(vox, kBothControllers, ~0u, state);
  vox.powerState = state;
}

void VoxSetActiveDisplayPower(VoxInstance& vox, uint32_t view, uint32_t state, uint32_t display) {
  if (display < vox.displayCount) SetDrivenDisplaysPower(vox, vox.views[view].controllers, 1u << display, state);
}

void VoxSetupEbbtide(VoxInstance& vox) {
  EbbtideData& ebbtide = vox.ebbtide;
  ebbtide.present = !vox.rules[VOXRULE_DISABLEEBBTIDEFEATURE] && VoxReadPowerLevels(vox);
  if (!ebbtide.present) return;
  ebbtide.version = vox.rules[VOXRULE_USEOLDEBBTIDEINTERFACE] ? kOldInterfaceVersion : kInterfaceVersion;
  ebbtide.options = LoadOptions(vox);
  ebbtide.requestedState = ebbtide.currentState;
  VoxSetupPowerEvents(vox);
}

void VoxSetupPowerEvents(VoxInstance& vox) {
  EbbtideData& ebbtide = vox.ebbtide;
  ebbtide.featureMask = kDefaultPowerFeatures;
  ebbtide.lastEvent = PowerEvent::kMains;
  if (vox.rules[VOXRULE_USEOLDEBBTIDEINTERFACE]) return;

  for (uint32_t i = 0; i < ebbtide.events.size(); ++i) {
    const auto stored = i < std::size(kPowerEventValues)
                            ? VoxReadRecord<PowerEventRecord>(*vox.service, kPowerEventValues[i])
                            : std::nullopt;
    ebbtide.events[i] = stored.value_or(DefaultEventRecord(ebbtide, PowerEvent{i + 1}));
  }
}

bool VoxReadPowerLevels(VoxInstance& vox) {
  const VoxControllerRecord& controller = vox.controllers[0];
  EbbtideData& ebbtide = vox.ebbtide;
  if (!controller.HasCapB(controller_cap_b::kPowerLevels)) return false;
  controller.object->ControllerGetPowerLevels(controller.data, ebbtide.currentState, ebbtide.stateCount,
                                              ebbtide.states);
  ebbtide.stateCount = std::min<uint32_t>(ebbtide.stateCount, kMaxPowerLevels);
  return ebbtide.currentState != 0 && ebbtide.stateCount != 0;
}

PowerDecision VoxChooseModePowerState(VoxInstance& vox, const PowerChoiceRequest& request, bool& needsModeSet) {
  const EbbtideData& ebbtide = vox.ebbtide;
  if (!ebbtide.present) return kAllowed;

  const bool saving = vox.state.Has(VoxState::kPowerSaving);
  const bool limited = saving && (ebbtide.requestedState == kFullPower || ebbtide.requestedState >= ebbtide.limitState);
  uint32_t target = limited ? ebbtide.limitState : ebbtide.requestedState;
  PowerDecision decision = Decide(vox, request, target, limited);

  const bool refused = decision != kAllowed && decision != kUnchanged && decision != kNeedsDepthReduction;
  if (saving && (refused || target > ebbtide.limitState))
    return EnterState(vox, ebbtide.limitState, request.query, needsModeSet);
  if (decision == kAllowed) return EnterState(vox, target, request.query, needsModeSet);
  if (refused && decision != kBadState) FallBackToFullPower(vox, decision, request.query, needsModeSet);
  return decision;
}

void VoxUpdateColourDepthReduction(VoxInstance& vox, uint32_t index, const VoxModeRecord& mode) {
  VoxViewRecord& view = vox.views[index];
  const bool fullPower = vox.ebbtide.requestedState == kFullPower;
  if (!fullPower && view.flags.Has(ViewFlag::kDepthReductionAsked) &&
      SameMode(view.mode, WithDepth(mode, kTrueColourDepth))) {
    view.flags.Clear(ViewFlag::kDepthReductionAsked);
    view.flags.Set(ViewFlag::kDepthReduced);
  } else if (view.flags.Has(ViewFlag::kDepthReduced)) {
    view.flags.Clear(ViewFlag::kDepthReduced);
    if (fullPower && SameMode(view.mode, WithDepth(mode, kHighColourDepth))) {
      VoxQueueMessage(vox, index, VoxMessage::kRestoreColourDepth);
    }
  }
}

void VoxRememberPowerStates(VoxInstance& vox) {
  vox.ebbtide.rememberedCurrentState = vox.ebbtide.currentState;
  vox.ebbtide.rememberedRequestedState = vox.ebbtide.requestedState;
}

void VoxReportPowerStateChange(VoxInstance& vox, uint32_t view) {
  if (!vox.state.Has(VoxState::kPowerStateRefused)) return;
  vox.state.Clear(VoxState::kPowerStateRefused);
  const EbbtideData& ebbtide = vox.ebbtide;
  if (ebbtide.currentState != ebbtide.rememberedCurrentState ||
      ebbtide.requestedState != ebbtide.rememberedRequestedState) {
    VoxQueueMessage(vox, view, VoxMessage::kPowerStateRefused);
  }
}

}  // namespace zrv::mini
