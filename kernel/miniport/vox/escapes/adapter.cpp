// The escape functions about the instance as a whole: its displays and views, feature switches, clocks and the options
// of the digital transmitter.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "common/vox_escape_records.h"
#include "kernel/miniport/vox/adjustment_range.h"
#include "kernel/miniport/vox/detection.h"
#include "kernel/miniport/vox/display_state.h"
#include "kernel/miniport/vox/escapes/functions.h"
#include "kernel/miniport/vox/escapes/reconfigure.h"
#include "kernel/miniport/vox/power.h"
#include "kernel/miniport/vox/redetection.h"
#include "kernel/miniport/vox/selection.h"
#include "kernel/miniport/vox/set_mode.h"

namespace zrv::mini {
namespace {

using enum VoxStatus;

constexpr uint32_t kInterfaceVersion = 0x10007;

using RegistryText = std::array<char, kRegistryTextSize>;

// The features that are rules, and the marks that have them stored.
struct RuleFeature {
  VoxFeatureFlag feature;
  VoxRule rule;
  Flags<VoxState> storeMark;
};

constexpr RuleFeature kRuleFeatures[] = {
    {VoxFeatureFlag::kDisplaysRestrictModes, VOXRULE_DISPLAYSRESTRICTMODES, VoxState::kStoreRestrictRule},
    {VoxFeatureFlag::kRestrictToLowest, VOXRULE_DISPLAYSRESTRICTMODESLOWEST, VoxState::kStoreRestrictLowestRule},
    {VoxFeatureFlag::kRestrictLargeDesktop, VOXRULE_DISPLAYSRESTRICTMODESLARGEDESKTOP,
     VoxState::kStoreLargeDesktopRule},
    {VoxFeatureFlag::kDriverModePruning, VOXRULE_ENABLEDRIVERMODEPRUNNING, {}},
};

const RuleFeature* FindRuleFeature(VoxFeatureFlag feature) {
  const RuleFeature* row = std::ranges::find(kRuleFeatures, feature, &RuleFeature::feature);
  return row != std::end(kRuleFeatures) ? row : nullptr;
}

void DetectAndTellBios(VoxInstance& vox) {
  vox.connectedDisplays = VoxDetectDisplays(vox);
  VoxNotifyDisplayRouting(vox, /*withConnectedTypes=*/true, /*notifyBios=*/false);
}

VoxSelectionRecord VoxGetDisplayMapping(VoxInstance& vox, VoxMappingKind kind, uint32_t displays) {
  if (kind == VoxMappingKind::kRedetect || displays == 0) {
    DetectAndTellBios(vox);
    VoxReadBiosDisplays(vox);
    VoxLoadLastDisplays(vox);
    return VoxSelectForView(vox, 0, /*apply=*/false);
  }
  if (kind == VoxMappingKind::kCurrent) return vox.currentSelection;
  VoxSelectionTable& table = kind == VoxMappingKind::kBySelected ? vox.selectObjectData : vox.objectData;
  return table.At(vox.enabledViewCount, VoxTypesOfDisplays(vox, displays));
}

DigitalOutputOption* FindOption(const VoxEscapeCall& call) {
  for (DigitalOutputOption& option : call.vox.digitalOutputOptions) {
    if (option.flags.Has(DigitalOutputOption::Flag::kPresent) &&
        ToUnderlying(option.id) == call.Read<VoxTmdsOptionQuery>().option) {
      return &option;
    }
  }
  return nullptr;
}

void RestartFlatPanel(VoxInstance& vox) {
  for (const VoxDisplayRecord& display : vox.Displays()) {
    if (!display.Enabled() || !display.IsA(VOX_DISPLAY_DFP) || display.controller == kNoController) continue;
    VoxRestartController(vox, vox.controllers[display.controller]);
    return;
  }
}

}  // namespace

// ---- Displays and views ----

VoxStatus VoxEscGetVersion(VoxEscapeCall& call) { return call.Reply(VoxValueRecord{.value = kInterfaceVersion}); }

VoxStatus VoxEscGetAdapterInfo(VoxEscapeCall& call) {
  const VoxInstance& vox = call.vox;
  const VoxControllerRecord& first = vox.controllers[0];
  const bool validates = first.HasCapB(controller_cap_b::kValidateMode) && first.object->ControllerValidateMode;
  const auto isPrimary = [](const VoxControllerRecord& each) { return each.HasModeCap(controller_mode_cap::kPrimary); };
  return call.Reply(VoxAdapterInfoReply{
      .size = call.replySize,
      .instanceId = vox.adapter.DeviceId,
      .controllerCount = vox.controllerCount,
      .displayCount = vox.displayCount,
      .primaryControllerCount = static_cast<uint32_t>(std::ranges::count_if(vox.Controllers(), isPrimary)),
      .multiHead = validates ? (1u << vox.controllerCount) - 1 : 0,
  });
}

// Before the first mode set, what initialisation found still holds.
VoxStatus VoxEscDetectDisplays(VoxEscapeCall& call) {
  VoxInstance& vox = call.vox;
  if (!vox.rules[VOXRULE_DISABLEKOVEXDETECTION] && !vox.state.Has(VoxState::kNoModeSetYet)) DetectAndTellBios(vox);
  return call.Reply(VoxDetectDisplaysReply{.size = sizeof(VoxDetectDisplaysReply),
                                           .connectedDisplays = vox.connectedDisplays,
                                           .requestedDisplays = vox.startDisplays});
}

VoxStatus VoxEscGetViewControllers(VoxEscapeCall& call) {
  uint32_t spare = (1u << call.vox.controllerCount) - 1;
  for (const VoxViewRecord& view : call.vox.views) spare &= ~view.controllers;
  return call.Reply(VoxViewControllersReply{sizeof(VoxViewControllersReply), call.ViewRecord().controllers, spare});
}

VoxStatus VoxEscGetSavedControllerDisplays(VoxEscapeCall& call) {
  const auto wanted = call.Read<VoxValueRecord>();
  const VoxSelectionRecord& saved = call.vox.objectData.At(1, VoxTypesOfDisplays(call.vox, wanted.value));
  return call.Reply(VoxValueRecord{.value = saved.views[call.View()].DisplaysOf(call.header.index)});
}

VoxStatus VoxEscGetSuggestedSelection(VoxEscapeCall& call) {
  if (!call.ViewRecord().Enabled()) return kRefused;
  const VoxInstance& vox = call.vox;
  const VoxSelectionRecord selection = VoxSelectForTypes(vox, 1, VoxTypesOfDisplays(vox, vox.connectedDisplays),
                                                         VoxChooseScheme(vox, SelectionTableId::kObjectData));
  const VoxModeRecord& mode = call.ViewRecord().defaultMode;
  size_t offset = 0;
  for (uint32_t view = 0; view < kMaxViews; ++view) {
    const uint32_t displays = selection.views[view].DisplaysOf(view);
    if (displays == 0) continue;
    call.Reply(VoxSuggestedView{sizeof(VoxSuggestedView), view, displays, mode.width, mode.height, mode.refresh,
                                mode.bitsPerPixel},
               offset);
    offset += sizeof(VoxSuggestedView);
  }
  call.replySize = call.reply.size();
  return kDone;
}

VoxStatus VoxEscGetDisplayMapping(VoxEscapeCall& call) {
  const auto request = call.Read<VoxDisplayMappingRequest>();
  const VoxSelectionRecord selection = VoxGetDisplayMapping(call.vox, request.kind, request.displays);
  VoxDisplayMappingReply reply{.size = sizeof reply};
  static_assert(sizeof selection == sizeof reply.selection);
  std::memcpy(reply.selection.data(), &selection, sizeof selection);
  return call.Reply(reply);
}

// ---- The registry and messages ----

VoxStatus VoxEscGetRegistryPath(VoxEscapeCall& call) {
  VoxRegistrySetting reply{.size = sizeof reply};
  static_assert(sizeof reply.name == kRegistryTextSize);
  MpGetRegistryPath(*call.vox.service, reply.name);
  return call.Reply(reply);
}

VoxStatus VoxEscGetViewRegistryNames(VoxEscapeCall& call) {
  using Reply = VoxViewRegistryNamesReply;
  constexpr RegistryText kViewNames[] = {{"VOXDriver0"}, {"VOXDriver1"}};
  const VoxViewRecord& view = call.ViewRecord();
  if (!view.Enabled()) return kRefused;
  Reply reply{.size = sizeof reply, .viewKey = kViewNames[view.index]};
  MpGetInstanceKeyName(*call.vox.service, reply.instanceKey);
  reply.flags = Reply::kNamesValid | (view.flags.Has(ViewFlag::kExclusive) ? Reply::kExclusiveMode : 0);
  return call.Reply(reply);
}

VoxStatus VoxEscQueueMessage(VoxEscapeCall& call) {
  const auto message = call.Read<VoxQueueMessageRequest>();
  const std::span<const std::byte> bytes = call.payload.subspan(offsetof(VoxQueueMessageRequest, data));
  const bool queued = message.length <= bytes.size() &&
                      MpQueueUserMessage(*call.vox.service, call.View(), message.code, message.length, bytes.data());
  return queued ? kDone : kFailed;
}

// ---- Feature switches ----

VoxStatus VoxEscGetFeatureFlag(VoxEscapeCall& call) {
  const VoxFeatureFlag feature = call.Read<VoxFeatureFlagRecord>().feature;
  const auto reply = [&](bool on) {
    return call.Reply(VoxFeatureFlagRecord{.size = sizeof(VoxFeatureFlagRecord), .feature = feature, .on = on});
  };
  if (const RuleFeature* row = FindRuleFeature(feature)) return reply(call.vox.rules[row->rule]);
  if (feature != VoxFeatureFlag::kPseudoLargeDesktop) return kRefused;
  return reply(call.vox.state.Has(VoxState::kPseudoLargeDesktop));
}

VoxStatus VoxEscSetFeatureFlag(VoxEscapeCall& call) {
  const auto request = call.Read<VoxFeatureFlagRecord>();
  const VoxFeatureFlag feature = request.feature;
  const bool on = request.on != 0;
  if (const RuleFeature* row = FindRuleFeature(feature)) {
    call.vox.rules.Set(row->rule, on);
    call.vox.state.Set(row->storeMark);
    return kDone;
  }
  if (feature != VoxFeatureFlag::kLowBatteryEvent) return kRefused;
  SetBits(call.vox.ebbtide.featureMask, power_feature::kLowBattery, on);
  return kDone;
}

// ---- Clocks ----

VoxStatus VoxEscGetClockInfo(VoxEscapeCall& call) {
  const VoxControllerRecord& first = call.vox.controllers[0];
  if (!first.HasCapB(controller_cap_b::kClockInfo)) return kNotSupported;
  ControllerClockInfo info{.size = sizeof info};
  first.object->ControllerGetClockInfo(first.data, info);
  info.sharing &= clock_sharing::kMemoryFromEngine | clock_sharing::kEngineFromMemory;
  return call.Reply(info);
}

VoxStatus VoxEscSetClocks(VoxEscapeCall& call) {
  constexpr uint32_t kAllViews = (1u << kMaxViews) - 1;
  const VoxControllerRecord& first = call.vox.controllers[0];
  if (!first.HasCapB(controller_cap_b::kSetClocks)) return kNotSupported;
  const auto wanted = call.Read<VoxSetClocksRequest>();
  const ControllerClockRequest request{.size = sizeof request,
                                       .sharing = wanted.sharing & clock_sharing::kMemoryFromEngine,
                                       .memoryClock = wanted.memoryClock,
                                       .engineClock = wanted.engineClock};

  switch (first.object->ControllerSetClocks(first.data, request)) {
    case SetClocksResult::kPending: VoxRestartViews(call.vox, kAllViews); return kDone;
    case SetClocksResult::kUnchanged: return kDone;
    case SetClocksResult::kOutOfRange:
    case SetClocksResult::kBandwidthExceeded:
    case SetClocksResult::kSharingMismatch: return kFailed;
    default: return kNotSupported;
  }
}

// ---- The digital transmitter ----

VoxStatus VoxEscGetTmdsOptionSupport(VoxEscapeCall& call) {
  using namespace controller_cap_b;
  using Reply = VoxTmdsOptionSupportReply;
  const uint32_t caps = call.vox.displayTypes & VOX_DISPLAY_DFP ? call.vox.controllers[0].object->CapsB : 0;
  Reply reply{.size = sizeof reply};
  SetBits(reply.options, Reply::kReducedBlanking, HasAllBits(caps, kGetReducedBlanking | kSetReducedBlanking));
  SetBits(reply.options, Reply::kCoherentMode, HasAllBits(caps, kGetCoherentMode | kSetCoherentMode));
  return call.Reply(reply);
}

VoxStatus VoxEscGetTmdsOptionRange(VoxEscapeCall& call) {
  const DigitalOutputOption* option = FindOption(call);
  return option ? call.Reply(std::bit_cast<VoxAdjustmentRange>(option->range)) : kNotSupported;
}

VoxStatus VoxEscGetTmdsOption(VoxEscapeCall& call) {
  const DigitalOutputOption* option = FindOption(call);
  return option ? call.Reply(VoxValueRecord{.value = static_cast<uint32_t>(option->value)}) : kNotSupported;
}

VoxStatus VoxEscSetTmdsOption(VoxEscapeCall& call) {
  DigitalOutputOption* option = FindOption(call);
  if (!option) return kNotSupported;
  const int32_t value = call.Read<VoxTmdsOptionSetting>().value;
  if (!VoxValueInRange(option->range, value)) return kNotFound;

  const ScopedVoxState keepPowerLevel(call.vox, VoxState::kDetecting);
  option->setOp(call.vox.controllers[0].data, value);
  option->value = value;
  option->flags.Set(DigitalOutputOption::Flag::kStore);
  if (option->flags.Has(DigitalOutputOption::Flag::kNeedsModeSet)) RestartFlatPanel(call.vox);
  return kDone;
}

}  // namespace zrv::mini
