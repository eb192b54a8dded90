// The escape functions about one display: what it is, its limits and refresh rates, its EDID and its connector.
#include <algorithm>

#include "common/vox_escape_records.h"
#include "kernel/miniport/vox/ddc.h"
#include "kernel/miniport/vox/display_adjust.h"
#include "kernel/miniport/vox/display_edid.h"
#include "kernel/miniport/vox/escapes/functions.h"
#include "kernel/miniport/vox/escapes/reconfigure.h"
#include "kernel/miniport/vox/mode_support.h"
#include "kernel/miniport/vox/monitor_key.h"
#include "kernel/miniport/vox/outputs.h"

namespace zrv::mini {
namespace {

using enum VoxStatus;

constexpr uint32_t kLcdIsExternal = 0x10000000;  // Of DisplayType
constexpr uint32_t kHasVideoEncoder = 0x1;       // Of ExtraCaps
constexpr uint32_t kHighestTvConnector = 7;
constexpr uint32_t kKeepMonitorInfo = 0x80000000;  // Of MonitorLimits::flags

// ---- Identity ----

struct Classification {
  DisplayClass displayClass;
  uint32_t connector = 0;
};

Classification Classify(const VoxDisplayRecord& display) {
  using enum DisplayClass;
  if (display.IsA(VOX_DISPLAY_TV))
    return {kTv, display.object->OutputKind <= kHighestTvConnector ? display.object->OutputKind : 0};
  if (display.IsA(VOX_DISPLAY_LCD)) return {display.IsA(kLcdIsExternal) ? kFlatPanel : kLcd};
  if (display.IsA(kAnalogDisplays)) return {kCrt, display.IsA(VOX_DISPLAY_CRT) ? 1u : 2u};
  if (display.IsA(kFlatPanelDisplays)) return {kFlatPanel, display.IsA(VOX_DISPLAY_DFP) ? 1u : 2u};
  return {kComponentVideo};
}

uint32_t InfoFlagsOf(const VoxDisplayRecord& display) {
  using namespace display_info_flag;
  const uint32_t extra = display.object->ExtraCaps;
  uint32_t flags = 0;
  SetBits(flags, kVideoEncoder, display.IsA(VOX_DISPLAY_TV | VOX_DISPLAY_CV) && (extra & kHasVideoEncoder));
  SetBits(flags, kHotPlug, extra & display_extra_cap::kHotPlugInterrupt);
  SetBits(flags, kPictureControls,
          display.IsA(VOX_DISPLAY_CV) && display.HasCap(VOX_ADJ_BRIGHTNESS | VOX_ADJ_SATURATION | VOX_ADJ_CONTRAST));
  return flags;
}

// User mode numbers four of the kinds in another order.
uint32_t ReportedAdjustments(const VoxDisplayRecord& display) {
  constexpr uint32_t kSameInBoth = 0x3C1FFF;
  constexpr std::pair<uint32_t, uint32_t> kMoved[] = {{VOX_ADJ_TV_STANDARD, 0x2000},
                                                      {VOX_ADJ_SIGNAL_FORMAT, 0x4000},
                                                      {VOX_ADJ_KIND_2000, 0x10000},
                                                      {VOX_ADJ_KIND_10000, 0x20000}};
  uint32_t reported = display.object->AdjustCaps & kSameInBoth;
  for (const auto& [own, outside] : kMoved) SetBits(reported, outside, display.HasCap(own));
  return reported;
}

VoxModeRecord LargestListedMode(const VoxInstance& vox, const VoxDisplayRecord& display) {
  for (const VoxModeEntry& row : vox.Modes()) {
    if ((row.displays[0] | row.displays[1]) & display.Bit()) return row.mode;
  }
  return {};
}

ConnectorRecord ConnectorOf(const VoxDisplayRecord& display) {
  ConnectorRecord connector{};
  if (display.HasFeature(VOX_DISPLAY_FEATURE_CONNECTOR_INFO))
    display.object->DisplayGetConnectorInfo(display.data, connector);
  return connector;
}

// ---- Limits ----

bool SameLimits(const MonitorLimits& stored, const VoxDisplayLimits& wanted) {
  const ModeLimit& maximum = stored.maximum;
  return maximum.width == wanted.width && maximum.height == wanted.height && maximum.refresh == wanted.refresh &&
         stored.enabled == wanted.enabled;
}

// False when no limits were in force.
bool LiftLimits(const VoxInstance& vox, VoxDisplayRecord& display, const VoxDisplayLimits& wanted) {
  display.DisplayLimits.enabled = 0;
  if (vox.rules[VOXRULE_DISPLAYLIMITSOSMONITORINFO] && (wanted.monitorInfoApplies & 1)) {
    SetBits(display.DisplayLimits.flags, kKeepMonitorInfo, wanted.keepMonitorInfo & 1);
  }
  const bool wereInForce = display.flags.Any({DisplayFlag::kUserLimits, DisplayFlag::kOsLimitsMatch});
  display.flags.Clear(DisplayFlag::kUserLimits);
  return wereInForce;
}

// False when nothing changed that is in force.
bool ChangeLimits(const VoxInstance& vox, VoxDisplayRecord& display, const VoxDisplayLimits& wanted) {
  if (wanted.enabled) {
    display.DisplayLimits.maximum = {wanted.width, wanted.height, wanted.refresh};
    display.DisplayLimits.enabled = wanted.enabled;
    display.flags.Set({DisplayFlag::kHasMonitorInfo, DisplayFlag::kUserLimits});
  } else if (!LiftLimits(vox, display, wanted)) {
    return false;
  }
  display.flags.Set(DisplayFlag::kStoreLimits);
  return true;
}

// ---- Component video ----

// Reading the EDID is also what reads a dongle's switches.
bool ProbeAgain(VoxInstance& vox, VoxDisplayRecord& display) {
  EdidBuffer edid{.size = sizeof edid.data};
  return VoxReadEdid(vox, display, edid);
}

void OnFormatsChanged(VoxInstance& vox, VoxDisplayRecord& display, uint32_t formats) {
  display.dongle.CvDongleData = formats;
  display.flags.Set(DisplayFlag::VOX_DISPLAY_CV_DONGLE_CHANGED);
  vox.state.Set(VoxState::kDisplaysChanged);
  VoxRebuildModeSupport(vox);
}

VoxStatus SetFormats(VoxInstance& vox, VoxDisplayRecord& display, uint32_t formats) {
  auto lowByte = static_cast<uint8_t>(formats);
  VoxAccessDongle(display, DongleProperty::kSetFormats, lowByte);
  display.flags.Set(DisplayFlag::VOX_DISPLAY_CV_DATA_FROM_REGISTRY);
  OnFormatsChanged(vox, display, formats);
  return kDone;
}

VoxStatus ResetFormats(VoxInstance& vox, VoxDisplayRecord& display) {
  // An output without a dongle has no switches to read, and goes back to the two standard formats: 1080 and 720 lines.
  uint8_t standardFormats = 0x3;
  display.flags.Clear(DisplayFlag::VOX_DISPLAY_CV_DATA_FROM_REGISTRY);
  bool done = true;
  if (VoxGetConnectorKind(display) == ConnectorKind::kComponentDirect) {
    VoxAccessDongle(display, DongleProperty::kSetFormats, standardFormats);
  } else {
    done = ProbeAgain(vox, display);
  }
  OnFormatsChanged(vox, display, 0);
  return done ? kDone : kFailed;
}

VoxStatus SetCentredTiming(VoxInstance& vox, VoxDisplayRecord& display, bool centred) {
  uint32_t& flags = display.dongle.CvDongleFlags;
  if (HasAllBits(flags, CvDeviceData::kCentredTiming) == centred) return kDone;
  SetBits(flags, CvDeviceData::kCentredTiming, centred);
  if (!display.Enabled() || display.controller == kNoController) return kDone;
  VoxAccessDongle(display, DongleProperty::kSetCentredTiming, flags);
  VoxRestartController(vox, vox.controllers[display.controller]);
  display.flags.Set(DisplayFlag::VOX_DISPLAY_CV_DONGLE_CHANGED);
  return kDone;
}

}  // namespace

VoxStatus VoxEscGetDisplayInfo(VoxEscapeCall& call) {
  const VoxDisplayRecord& display = call.Display();
  const auto [displayClass, connector] = Classify(display);
  const VoxModeRecord largest = LargestListedMode(call.vox, display);
  const uint32_t flags = InfoFlagsOf(display);
  return call.Reply(VoxDisplayInfoReply{call.replySize, displayClass, largest.width, largest.height,
                                        ReportedAdjustments(display), flags, connector,
                                        flags & display_info_flag::kHotPlug ? display.object->HotPlugSources : 0});
}

VoxStatus VoxEscGetConnector(VoxEscapeCall& call) {
  if (!call.Display().HasFeature(VOX_DISPLAY_FEATURE_CONNECTOR_INFO)) return kNotSupported;
  return call.Reply(
      VoxConnectorReply{sizeof(VoxConnectorReply), ToUnderlying(ConnectorOf(call.Display()).signalClass)});
}

VoxStatus VoxEscGetConflictingDisplays(VoxEscapeCall& call) {
  const VoxDisplayRecord& display = call.Display();
  const auto shares = [](const VoxDisplayRecord& each) {
    return each.HasObjectFlag(display_object_flag::kSharesHardware);
  };
  VoxConflictingDisplaysReply reply{.size = sizeof reply};
  static_assert(std::tuple_size_v<decltype(reply.conflicts)> >= kMaxDisplays - 1);
  for (const VoxDisplayRecord& other : call.vox.Displays(~display.Bit())) {
    if (display.IsA(other.object->SharedTypes))
      reply.conflicts[reply.count++] = {other.index, shares(display) && shares(other)};
  }
  call.replySize = call.reply.size();
  return call.Reply(reply);
}

VoxStatus VoxEscDisplayQuery(VoxEscapeCall& call) {
  const VoxDisplayRecord& display = call.Display();
  if (!display.HasFeature(VOX_DISPLAY_FEATURE_PRIVATE_QUERY)) return kNotSupported;
  const VoxStatus status{display.object->DisplayPrivateQuery(display.data, call.payload, call.reply)};
  std::memcpy(&call.replySize, call.reply.data(), sizeof call.replySize);
  return status;
}

// ---- The monitor's own word ----

VoxStatus VoxEscGetDisplayEdid(VoxEscapeCall& call) {
  const VoxDisplayRecord& display = call.Display();
  const bool hasOptions = call.payload.size() >= sizeof(VoxDisplayEdidRequest);
  decltype(EdidBuffer::data) bytes{};
  if (hasOptions && (call.Read<VoxDisplayEdidRequest>().options & VoxDisplayEdidRequest::kOnlyAsRead)) {
    if (!display.HasEdid()) return kFailed;
    std::copy_n(display.Edid.data.begin(), std::min<size_t>(display.Edid.size, bytes.size()), bytes.begin());
  } else if (!VoxReadDisplayEdid(call.vox, display.index, bytes)) {
    return kFailed;
  }
  return call.Reply(
      VoxDisplayEdidReply{.size = sizeof(VoxDisplayEdidReply), .length = display.Edid.size, .data = bytes});
}

VoxStatus VoxEscGetDisplayTimingOverride(VoxEscapeCall& call) {
  const VoxDisplayRecord& display = call.Display();
  VoxTimingOverrideReply reply{.size = sizeof reply};
  if (display.flags.Has(DisplayFlag::kEdidValid)) {
    const auto& edid = display.EdidInfo;
    const VoxModeRecord& largest = display.MaxMode;
    reply.valid = true;
    reply.manufacturer = edid.manufacturer;
    reply.product = edid.product;
    reply.name = edid.name;
    reply.width = largest.width;
    reply.height = largest.height;
    reply.refresh = largest.refresh;
  }
  return call.Reply(reply);
}

VoxStatus VoxEscDdcI2cAccess(VoxEscapeCall& call) {
  const auto request = call.Read<VoxDdcAccessRecord>();
  if (std::max(request.writeCount, request.readCount) > request.data.size()) return kRefused;
  VoxDdcAccessRecord reply{.size = sizeof reply, .operation = request.operation};
  const std::optional<uint32_t> count = VoxDdcLineAccess(
      call.vox, call.Display(),
      {DdcOperation{request.operation}, request.options, std::span(request.data).first(request.writeCount),
       std::span(reply.data).first(request.readCount)});
  if (!count) return kFailed;
  reply.readCount = *count;
  return call.Reply(reply);
}

// ---- Limits ----

VoxStatus VoxEscGetDisplayLimits(VoxEscapeCall& call) {
  const VoxDisplayRecord& display = call.Display();
  const MonitorLimits& user = display.DisplayLimits;
  const ModeLimit limit =
      user.enabled ? user.maximum : ModeLimit{display.MaxMode.width, display.MaxMode.height, display.MaxMode.refresh};
  const bool applies = call.vox.rules[VOXRULE_DISPLAYLIMITSOSMONITORINFO];
  return call.Reply(VoxDisplayLimits{call.replySize, user.enabled, limit.width, limit.height, limit.refresh, applies,
                                     applies && (user.flags & kKeepMonitorInfo)});
}

VoxStatus VoxEscSetDisplayLimits(VoxEscapeCall& call) {
  const auto wanted = call.Read<VoxDisplayLimits>();
  VoxDisplayRecord& display = call.Display();
  if (wanted.size != sizeof wanted) return kInputTooShort;
  if (display.IsA(VOX_DISPLAY_CV)) return kNotSupported;
  // The monitor page writes the monitor that the user chose into the monitor keys before it sends the limits.
  bool monitorsChanged = false;
  for (VoxDisplayRecord& each : call.vox.Displays()) monitorsChanged |= VoxReadMonitorKey(call.vox, each);
  const bool sameLimits = SameLimits(display.DisplayLimits, wanted) && wanted.monitorInfoApplies == 0;
  const bool limitsChanged = !sameLimits && ChangeLimits(call.vox, display, wanted);
  if (!limitsChanged && !monitorsChanged) return kDone;

  // Going through the table makes each display's largest mode grow back.
  for (VoxDisplayRecord& each : call.vox.Displays()) each.MaxMode = {};
  VoxBuildModeDisplayVectors(call.vox);
  return kDone;
}

// ---- A panel's refresh rate ----

VoxStatus VoxEscGetRefreshRates(VoxEscapeCall& call) {
  RefreshRateList list{.size = sizeof list};
  if (!VoxGetDisplayRefreshRates(call.Display(), list)) return kFailed;
  VoxRefreshRatesReply reply{.size = sizeof reply, .nativeRefresh = list.nativeRefresh, .count = list.count};
  std::copy_n(list.rates.begin(), reply.rates.size(), reply.rates.begin());
  return call.Reply(reply);
}

VoxStatus VoxEscGetRefreshRate(VoxEscapeCall& call) {
  if (call.firstReplyWordAsSent != call.replySize) return kOutputTooShort;
  if (!call.Display().Enabled()) return kFailed;
  return call.Reply(VoxRefreshRateRecord{sizeof(VoxRefreshRateRecord), call.Display().CurrentRefreshRate});
}

VoxStatus VoxEscSetRefreshRate(VoxEscapeCall& call) {
  VoxDisplayRecord& display = call.Display();
  const auto wanted = call.Read<VoxRefreshRateRecord>();
  const uint32_t refresh = wanted.refresh;
  if (wanted.size != sizeof wanted) return kInputTooShort;
  if (!display.Enabled() || display.controller == kNoController) return kFailed;
  if (!VoxIsRefreshRateOffered(display, refresh)) return kRefused;

  const bool reduced = refresh < display.NormalRefreshRate;
  const Flags<DisplayFlag> flagsBefore = display.flags;
  const uint32_t rateBefore = std::exchange(display.ReducedRefreshRate, refresh);
  display.flags.Set(DisplayFlag::kReducedRefreshWanted, reduced);
  if (reduced && !VoxRefreshNeedsReapply(call.vox.controllers[display.controller], display)) {
    display.flags = flagsBefore;
    display.ReducedRefreshRate = rateBefore;
    return kFailed;
  }
  if (refresh != display.CurrentRefreshRate) VoxSwitchPanelRefreshRate(display, reduced);
  return kDone;
}

// ---- Component video ----

VoxStatus VoxEscGetDisplayDetails(VoxEscapeCall& call) {
  using Reply = VoxDisplayDetailsReply;
  VoxDisplayRecord& display = call.Display();
  const ConnectorRecord connector = ConnectorOf(display);
  Reply reply{.size = sizeof reply,
              .signalClass = ToUnderlying(connector.signalClass),
              .connectorKind = ToUnderlying(connector.kind)};
  if (!display.HasFeature(VOX_DISPLAY_FEATURE_PROPERTY)) return call.Reply(reply);
  if (!(display.object->ExtraCaps & display_extra_cap::kComponentVideo) && !ProbeAgain(call.vox, display))
    return kFailed;

  VoxAccessDongle(display, DongleProperty::kGetFormatMask, reply.supportedFormats);
  const CvDeviceData& dongle = display.dongle;
  reply.formatWordsValid = Reply::kBothFormatWordsValid;
  reply.dongleId = dongle.CvDongleId;
  reply.dongleData = dongle.CvDongleData;
  reply.centredTiming = dongle.CvDongleFlags & CvDeviceData::kCentredTiming;
  return call.Reply(reply);
}

VoxStatus VoxEscSetDisplayOption(VoxEscapeCall& call) {
  using Operation = DisplayOptionRequest::Operation;
  const auto wanted = call.Read<VoxDisplayOptionRequest>();
  if (wanted.size != sizeof wanted) return kInputTooShort;
  const DisplayOptionRequest request{
      .operation = Operation{wanted.operation}, .flags = wanted.flags, .value = wanted.value};
  VoxDisplayRecord& display = call.Display();
  if (!VoxCheckDisplayOptionRequest(display, request)) return kRefused;

  const ScopedVoxState keepPowerLevel(call.vox, VoxState::kDetecting);
  switch (request.operation) {
    case Operation::kSetFormats: return SetFormats(call.vox, display, request.value);
    case Operation::kResetFormats: return ResetFormats(call.vox, display);
    case Operation::kCentreTiming: return SetCentredTiming(call.vox, display, true);
    case Operation::kNormalTiming: return SetCentredTiming(call.vox, display, false);
  }
  return kDone;
}

}  // namespace zrv::mini
