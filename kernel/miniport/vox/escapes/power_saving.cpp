// The escape functions of Ebbtide, the feature that lowers a mobile board's clocks.
#include <algorithm>
#include <bit>

#include "common/vox_escape_records.h"
#include "kernel/miniport/vox/escapes/functions.h"
#include "kernel/miniport/vox/escapes/reconfigure.h"
#include "kernel/miniport/vox/messages.h"
#include "kernel/miniport/vox/power.h"

namespace zrv::mini {
namespace {

using enum VoxStatus;
using Option = EbbtideData::Option;

constexpr uint32_t kFirstVersionWithEvents = 3;
constexpr uint32_t kFullCharge = 100;

// ---- States ----

// The second bit repeats the first in a weaker form, and user mode sees only the stronger.
uint32_t VoxReportedStateFlags(uint32_t caps) {
  constexpr uint32_t kReportedCaps = 0x7F;
  constexpr uint32_t kStrongerForm = 0x1;
  return caps & kReportedCaps & ~((caps & kStrongerForm) << 1);
}

PowerLevelRecord ReportedState(const EbbtideData& ebbtide, uint32_t state) {
  if (state - 1 >= ebbtide.stateCount) return {};
  const PowerLevelRecord& level = ebbtide.states[state - 1];
  return {VoxReportedStateFlags(level.caps), level.memoryClock, level.engineClock, level.refresh};
}

void NoteRequest(VoxInstance& vox, uint32_t state, PowerEvent event) {
  EbbtideData& ebbtide = vox.ebbtide;
  if (event == PowerEvent::kLimitOff) return vox.state.Clear(VoxState::kPowerSaving);
  const bool isLimit = event == PowerEvent::kLimitOn;
  if (isLimit) vox.state.Set(VoxState::kPowerSaving);
  if (!isLimit) ebbtide.lastEvent = event;
  if (std::exchange(isLimit ? ebbtide.limitState : ebbtide.requestedState, state) != state) {
    vox.state.Set(VoxState::kPowerLevelChanged);
  }
}

void RedrawForState(VoxInstance& vox, uint32_t view, uint32_t state) {
  if (!vox.rules[VOXRULE_EBBTIDEFORCEREFRESHSCREEN]) return VoxRestartViews(vox, 1u << view);
  VoxQueueMessage(vox, view,
                  state == EbbtideData::kFullPower ? VoxMessage::kRedrawAtFullPower : VoxMessage::kRedrawAtLowPower);
}

VoxStatus ChangeState(VoxInstance& vox, uint32_t view, PowerRequestOrigin origin, uint32_t state, PowerEvent event) {
  const VoxControllerRecord& first = vox.controllers[0];
  if (!first.Active()) return kNotSupported;
  const bool wasLimited = vox.state.Has(VoxState::kPowerSaving);
  NoteRequest(vox, state, event);

  bool needsModeSet = false;
  const PowerChoiceRequest choice{.featureWord = first.featureWord,
                                  .mode = first.mode,
                                  .secondController = vox.controllers[1].Active(),
                                  .severalDisplays = std::popcount(first.displays) > 1,
                                  .query = true};
  const PowerDecision decision = VoxChooseModePowerState(vox, choice, needsModeSet);
  if (decision == PowerDecision::kNeedsDepthReduction) vox.views[view].flags.Set(ViewFlag::kDepthReductionAsked);
  if (decision != PowerDecision::kAllowed && origin == PowerRequestOrigin::kUser) {
    const bool askedForChange =
        vox.state.Has(VoxState::kPowerLevelChanged) || wasLimited != vox.state.Has(VoxState::kPowerSaving);
    if (askedForChange && decision != PowerDecision::kFeatureOff && decision != PowerDecision::kUnchanged) {
      VoxQueueMessage(vox, view, VoxMessage::kPowerStateRefused);
    }
    return kFailed;
  }

  if (needsModeSet) RedrawForState(vox, view, state);
  if (vox.state.Has(VoxState::kPowerLevelChanged)) VoxQueueMessage(vox, view, VoxMessage::kPowerLevelChanged);
  vox.state.Clear(VoxState::kPowerLevelChanged);
  return kDone;
}

// ---- Events ----

struct EventKind {
  uint32_t feature;
  Flags<VoxState> storeMark;
};

// In the order of their codes, which count from 1.
constexpr EventKind kEventKinds[] = {
    {power_feature::kMains, VoxState::kStoreMainsEvent},
    {power_feature::kBattery, VoxState::kStoreBatteryEvent},
    {power_feature::kLowBattery, VoxState::kStoreLowBatteryEvent},
    {power_feature::kLimitOn, {}},
    {power_feature::kLimitOff, {}},
};

// Null for an event that may not be configured.
PowerEventRecord* FindEvent(EbbtideData& ebbtide, uint32_t code) {
  const bool offered = code - 1 < std::size(kEventKinds) && (ebbtide.featureMask & kEventKinds[code - 1].feature);
  return offered ? &ebbtide.events[code - 1] : nullptr;
}

// Puts in the defaults when they are asked for.
VoxStatus CheckEventSettings(EbbtideData& ebbtide, VoxPowerEventSettings& settings) {
  const PowerEventRecord* event = FindEvent(ebbtide, settings.event);
  if (!event) return kNotSupported;
  if (settings.size != sizeof settings) return kInputTooShort;
  if (settings.validFields != VoxPowerEventSettings::kAllFields) return kRefused;

  const bool takesCharge = PowerEvent{settings.event} == PowerEvent::kLowBattery;
  if (settings.flags & VoxPowerEventSettings::kUseDefaults) {
    settings.state = event->defaultState;
    settings.value = takesCharge ? kDefaultLowBatteryPercent : 0;
    return kDone;
  }
  return settings.value <= (takesCharge ? kFullCharge : 0) && settings.state - 1 < ebbtide.stateCount ? kDone
                                                                                                      : kRefused;
}

// True when that changed anything.
bool StoreEventSettings(VoxInstance& vox, const VoxPowerEventSettings& settings) {
  PowerEventRecord& event = *FindEvent(vox.ebbtide, settings.event);
  if (event.parameter == settings.value && event.state == settings.state) return false;
  event.parameter = settings.value;
  event.state = settings.state;
  vox.state.Set(kEventKinds[settings.event - 1].storeMark);
  return true;
}

VoxPowerSourceRecord DescribeClocks(const VoxControllerRecord& controller) {
  constexpr uint32_t kNineFields = 0x1FF;
  ControllerClockInfo info{.size = sizeof info};
  controller.object->ControllerGetClockInfo(controller.data, info);
  const auto& [size, sharing, memory, engine, reserved] = info;
  return {.validFields = kNineFields,
          .fields = {std::bit_floor(sharing & (clock_sharing::kMemoryFromEngine | clock_sharing::kEngineFromMemory)),
                     memory.bios, memory.running, memory.maximum, memory.minimum, engine.bios, engine.running,
                     engine.maximum, engine.minimum}};
}

constexpr uint32_t kFourFields = 0xF;

VoxPowerSourceRecord DescribeState(const EbbtideData& ebbtide, uint32_t state) {
  if (!ebbtide.present) return {};
  const PowerLevelRecord level = ReportedState(ebbtide, state);
  return {.validFields = kFourFields, .fields = {level.caps, level.memoryClock, level.engineClock, level.refresh}};
}

}  // namespace

VoxStatus VoxSetPowerState(VoxInstance& vox, uint32_t view, PowerRequestOrigin origin, uint32_t state,
                           PowerEvent event) {
  if (!vox.ebbtide.present) return kNotSupported;
  if (state - 1 >= vox.ebbtide.stateCount || view != 0) return kFailed;
  const VoxStatus status = ChangeState(vox, view, origin, state, event);
  // The user has had the answer, and need not hear it again after the next mode set.
  if (origin == PowerRequestOrigin::kUser) vox.state.Clear(VoxState::kPowerStateRefused);
  return status;
}

VoxStatus VoxEscSetPowerState(VoxEscapeCall& call) {
  const auto request = call.Read<VoxPowerStateRequest>();
  return VoxSetPowerState(call.vox, call.View(), PowerRequestOrigin::kUser, request.state, PowerEvent{request.event});
}

VoxStatus VoxEscGetPowerStates(VoxEscapeCall& call) {
  const EbbtideData& ebbtide = call.vox.ebbtide;
  if (!ebbtide.present) return kNotSupported;
  VoxPowerStatesReply reply{.size = sizeof reply, .version = ebbtide.version, .stateCount = ebbtide.stateCount};
  static_assert(std::tuple_size_v<decltype(reply.states)> == kMaxPowerLevels);
  for (uint32_t i = 0; i < reply.states.size(); ++i)
    reply.states[i] = std::bit_cast<VoxPowerStateEntry>(ReportedState(ebbtide, i + 1));
  SetBits(reply.flags, VoxPowerStatesReply::kPropertyPageDisabled, call.vox.rules[VOXRULE_DISABLEEBBTIDEPROPERTYPAGE]);
  return call.Reply(reply);
}

VoxStatus VoxEscGetCurrentPowerState(VoxEscapeCall& call) {
  const EbbtideData& ebbtide = call.vox.ebbtide;
  if (!ebbtide.present) return kNotSupported;
  return call.Reply(VoxCurrentPowerStateReply{.size = sizeof(VoxCurrentPowerStateReply),
                                              .currentState = ebbtide.currentState,
                                              .requestedState = ebbtide.requestedState,
                                              .lastEvent = ToUnderlying(ebbtide.lastEvent)});
}

VoxStatus VoxEscGetPowerOptions(VoxEscapeCall& call) {
  const EbbtideData& ebbtide = call.vox.ebbtide;
  if (!ebbtide.present) return kNotSupported;
  VoxPowerOptionsRecord reply{.size = sizeof reply, .enabled = ebbtide.options.Has(Option::kEnabled)};
  SetBits(reply.flags, VoxPowerOptionsRecord::kReduceColourDepth, ebbtide.options.Has(Option::kReduceColourDepth));
  return call.Reply(reply);
}

VoxStatus VoxEscSetPowerOptions(VoxEscapeCall& call) {
  EbbtideData& ebbtide = call.vox.ebbtide;
  if (!ebbtide.present) return kNotSupported;
  ebbtide.options = {};
  const auto wanted = call.Read<VoxPowerOptionsRecord>();
  ebbtide.options.Set(Option::kEnabled, wanted.enabled != 0);
  ebbtide.options.Set(Option::kReduceColourDepth, wanted.flags & VoxPowerOptionsRecord::kReduceColourDepth);
  call.vox.state.Set(VoxState::kStoreEbbtideOptions);
  VoxReapplyPowerState(call.vox, call.View());
  return kDone;
}

VoxStatus VoxEscGetPowerFeatures(VoxEscapeCall& call) {
  using Reply = VoxPowerFeaturesReply;
  constexpr std::pair<VoxRule, uint32_t> kSliders[] = {{VOXRULE_ENABLESHOWACSLIDER, Reply::kAcSlider},
                                                       {VOXRULE_ENABLESHOWDCSLIDER, Reply::kDcSlider},
                                                       {VOXRULE_ENABLESHOWDCLOWSLIDER, Reply::kDcLowSlider}};
  if (call.vox.ebbtide.version < kFirstVersionWithEvents) return kNotSupported;
  Reply reply{.size = sizeof reply, .validFields = Reply::kFeaturesValid, .features = call.vox.ebbtide.featureMask};
  for (const auto& [rule, bit] : kSliders) SetBits(reply.features, bit, call.vox.rules[rule]);
  return call.Reply(reply);
}

VoxStatus VoxGetPowerSourceSettings(VoxEscapeCall& call) {
  const VoxControllerRecord& first = call.vox.controllers[0];
  const EbbtideData& ebbtide = call.vox.ebbtide;
  if (!first.HasCapB(controller_cap_b::kClockInfo)) return kNotSupported;
  using Reply = VoxPowerSourceSettingsReply;
  Reply reply{.size = sizeof reply,
              .validFields = Reply::kAllFields,
              .clocks = DescribeClocks(first),
              .currentState = DescribeState(ebbtide, ebbtide.currentState),
              .requestedState = DescribeState(ebbtide, ebbtide.requestedState)};
  SetBits(reply.flags, Reply::kFeaturePresent, ebbtide.present);
  return call.Reply(reply);
}

VoxStatus VoxGetPowerEventSettings(VoxEscapeCall& call) {
  constexpr uint32_t kRecordSize = sizeof(VoxPowerEventSettings);
  const size_t count = call.payload.size() / sizeof(uint32_t);
  const uint64_t needed = kVoxPowerEventListOffset + uint64_t{count} * kRecordSize;
  call.replySize = static_cast<uint32_t>(std::min<uint64_t>(needed, UINT32_MAX));
  if (needed > call.reply.size()) return kOutputTooShort;

  VoxStatus status = call.Reply(VoxValueRecord{call.replySize, ToUnderlying(call.vox.ebbtide.lastEvent)});
  for (size_t i = 0; i < count; ++i) {
    const uint32_t code = call.PayloadWord(i);
    VoxPowerEventSettings settings{.size = kRecordSize};
    if (const PowerEventRecord* event = FindEvent(call.vox.ebbtide, code)) {
      settings = {
          kRecordSize,         VoxPowerEventSettings::kAllFields, code, event->flags, event->parameter, event->state,
          event->allowedStates};
    } else {
      status = kNotSupported;
    }
    call.Reply(settings, kVoxPowerEventListOffset + i * kRecordSize);
  }
  return status;
}

// The records before the first faulty one are taken.
VoxStatus VoxSetPowerEventSettings(VoxEscapeCall& call) {
  constexpr uint32_t kRecordSize = sizeof(VoxPowerEventSettings);
  VoxStatus status = kDone;
  bool changed = false;
  for (size_t offset = kVoxPowerEventListOffset;
       offset + kRecordSize <= call.payload.size() && status != kInputTooShort; offset += kRecordSize) {
    auto settings = call.Read<VoxPowerEventSettings>(offset);
    if (const VoxStatus fault = CheckEventSettings(call.vox.ebbtide, settings); fault != kDone) status = fault;
    if (status == kDone) changed |= StoreEventSettings(call.vox, settings);
  }
  if (changed) VoxQueueMessage(call.vox, call.View(), VoxMessage::kEventSettingsChanged);
  return status;
}

}  // namespace zrv::mini
