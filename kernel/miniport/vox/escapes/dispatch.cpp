#include <algorithm>

#include "common/numeric.h"
#include "common/vox_escape_records.h"
#include "kernel/miniport/vox/escapes/escape.h"
#include "kernel/miniport/vox/escapes/functions.h"
#include "kernel/miniport/vox/overlay_adjust.h"

namespace zrv::mini {
namespace {

// What the header's index selects.
enum class IndexKind { kUnchecked, kAnyController, kViewController, kDisplay };
using enum IndexKind;

constexpr uint32_t kHeaderOnly = sizeof(EscapePacketHeader);
constexpr uint32_t kNoReply = 0;
// The shortest request whose payload is one `Payload`, and the length of a reply that is one `Record`.
template <typename Payload>
constexpr uint32_t kHeaderAnd = kHeaderOnly + sizeof(Payload);
template <typename Record>
constexpr uint32_t kReplyOf = sizeof(Record);
// The reply of a controller's or display's object, which is at least its size word.
constexpr uint32_t kSizeWordOnly = sizeof(uint32_t);
// A reply of a size word and then a list of records, long enough for the first of them.
template <typename Record>
constexpr uint32_t kListOf = sizeof(uint32_t) + sizeof(Record);

struct EscapeRow {
  uint32_t code;
  VoxEscapeFunction* serve;
  uint32_t shortestRequest = kHeaderOnly;
  uint32_t shortestReply = kNoReply;
  IndexKind index = kUnchecked;
};

constexpr EscapeRow kEscapes[] = {
    {VOX_ESC_GET_VERSION, VoxEscGetVersion, kHeaderOnly, kReplyOf<VoxValueRecord>},
    {VOX_ESC_GET_ADAPTER_INFO, VoxEscGetAdapterInfo, kHeaderOnly, kReplyOf<VoxAdapterInfoReply>},
    {VOX_ESC_DETECT_DISPLAYS, VoxEscDetectDisplays, kHeaderOnly, kReplyOf<VoxDetectDisplaysReply>},
    {VOX_ESC_GET_VIEW_CONTROLLERS, VoxEscGetViewControllers, kHeaderOnly, kReplyOf<VoxViewControllersReply>},
    {VOX_ESC_GET_REGISTRY_PATH, VoxEscGetRegistryPath, kHeaderOnly, kReplyOf<VoxRegistrySetting>},
    {VOX_ESC_GET_NEXT_REGISTRY_SETTING, VoxEscGetNextRegistrySetting, kHeaderOnly, kReplyOf<VoxRegistrySetting>},
    {VOX_ESC_GET_SAVED_CONTROLLER_DISPLAYS, VoxEscGetSavedControllerDisplays, kHeaderAnd<VoxValueRecord>,
     kReplyOf<VoxValueRecord>, kAnyController},
    {VOX_ESC_GET_VIEW_REGISTRY_NAMES, VoxEscGetViewRegistryNames, kHeaderOnly, kReplyOf<VoxViewRegistryNamesReply>},
    {VOX_ESC_GET_SUGGESTED_SELECTION, VoxEscGetSuggestedSelection, kHeaderOnly, kReplyOf<VoxSuggestedView>},
    {VOX_ESC_GET_FEATURE_FLAG, VoxEscGetFeatureFlag, kHeaderAnd<VoxFeatureFlagRecord>, kReplyOf<VoxFeatureFlagRecord>},
    {VOX_ESC_SET_FEATURE_FLAG, VoxEscSetFeatureFlag, kHeaderAnd<VoxFeatureFlagRecord>, kNoReply},
    {VOX_ESC_GET_POWER_STATES, VoxEscGetPowerStates, kHeaderOnly, kReplyOf<VoxPowerStatesReply>},
    {VOX_ESC_GET_CURRENT_POWER_STATE, VoxEscGetCurrentPowerState, kHeaderOnly, kReplyOf<VoxCurrentPowerStateReply>},
    {VOX_ESC_SET_POWER_STATE, VoxEscSetPowerState, kHeaderAnd<VoxPowerStateRequest>, kNoReply},
    {VOX_ESC_GET_POWER_OPTIONS, VoxEscGetPowerOptions, kHeaderOnly, kReplyOf<VoxPowerOptionsRecord>},
    {VOX_ESC_SET_POWER_OPTIONS, VoxEscSetPowerOptions, kHeaderAnd<VoxPowerOptionsRecord>, kNoReply},
    {VOX_ESC_GET_VIEW_POWER_INFO, VoxEscGetViewPowerInfo, kHeaderOnly, kReplyOf<OverlayAdjustmentInfo>},
    {VOX_ESC_QUEUE_MESSAGE, VoxEscQueueMessage, kHeaderAnd<VoxQueueMessageRequest>, kNoReply},
    {VOX_ESC_GET_CLOCK_INFO, VoxEscGetClockInfo, kHeaderOnly, kReplyOf<ControllerClockInfo>},
    {VOX_ESC_SET_CLOCKS, VoxEscSetClocks, kHeaderAnd<VoxSetClocksRequest>, kNoReply},
    {VOX_ESC_GET_TMDS_OPTION_SUPPORT, VoxEscGetTmdsOptionSupport, kHeaderOnly, kReplyOf<VoxTmdsOptionSupportReply>},
    {VOX_ESC_GET_TMDS_OPTION_RANGE, VoxEscGetTmdsOptionRange, kHeaderAnd<VoxTmdsOptionQuery>,
     kReplyOf<VoxAdjustmentRange>},
    {VOX_ESC_GET_TMDS_OPTION, VoxEscGetTmdsOption, kHeaderAnd<VoxTmdsOptionQuery>, kReplyOf<VoxValueRecord>},
    {VOX_ESC_SET_TMDS_OPTION, VoxEscSetTmdsOption, kHeaderAnd<VoxTmdsOptionSetting>, kNoReply},
    {VOX_ESC_GET_POWER_SOURCE_SETTINGS, VoxGetPowerSourceSettings, kHeaderOnly, kReplyOf<VoxPowerSourceSettingsReply>},
    {VOX_ESC_GET_DISPLAY_MAPPING, VoxEscGetDisplayMapping, kHeaderAnd<VoxDisplayMappingRequest>,
     kReplyOf<VoxDisplayMappingReply>},
    {VOX_ESC_GET_POWER_FEATURES, VoxEscGetPowerFeatures, kHeaderOnly, kReplyOf<VoxPowerFeaturesReply>},
    {VOX_ESC_GET_POWER_EVENT_SETTINGS, VoxGetPowerEventSettings, kHeaderAnd<uint32_t>,
     kVoxPowerEventListOffset + kReplyOf<VoxPowerEventSettings>},
    {VOX_ESC_SET_POWER_EVENT_SETTINGS, VoxSetPowerEventSettings,
     kHeaderOnly + kVoxPowerEventListOffset + sizeof(VoxPowerEventSettings), kNoReply},

    {VOX_ESC_GET_CONTROLLER_DISPLAY_TYPES, VoxEscGetControllerDisplayTypes, kHeaderOnly,
     kReplyOf<VoxControllerDisplayTypesReply>, kAnyController},
    {VOX_ESC_GET_CONTROLLER_CAPS, VoxEscGetControllerCaps, kHeaderOnly, kReplyOf<VoxControllerCapsReply>,
     kViewController},
    {VOX_ESC_GET_CONTROLLER_CONFIG, VoxEscGetControllerConfig, kHeaderOnly, kReplyOf<VoxControllerConfig>,
     kViewController},
    {VOX_ESC_SET_CONTROLLER_CONFIG, VoxEscSetControllerConfig, kHeaderAnd<VoxControllerConfig>,
     kReplyOf<VoxValueRecord>},
    {VOX_ESC_FIND_MODE, VoxEscFindMode, kHeaderAnd<VoxFindModeRequest>, kReplyOf<VoxValueRecord>, kViewController},
    {VOX_ESC_TEST_CONTROLLER_CONFIG, VoxEscTestControllerConfig, kHeaderAnd<VoxControllerConfig>, kNoReply},
    {VOX_ESC_GET_CONTROLLER_GAMMA, VoxEscGetControllerGamma, kHeaderOnly, kReplyOf<VoxGammaRecord8>, kViewController},
    {VOX_ESC_SET_CONTROLLER_GAMMA, VoxEscSetControllerGamma, kHeaderAnd<VoxGammaRecord8>, kNoReply, kViewController},
    {VOX_ESC_VALIDATE_DISPLAY_MAPPING, VoxEscValidateDisplayMapping, kHeaderAnd<VoxDisplayMapping>,
     kListOf<VoxModeAnswer>},
    {VOX_ESC_ENUM_CONTROLLER_MODE, VoxEscEnumControllerMode, kHeaderAnd<VoxEnumControllerModeRequest>,
     kReplyOf<VoxModeAnswer>, kViewController},
    {VOX_ESC_GET_CONTROLLER_TIMING, VoxEscGetControllerTiming, kHeaderOnly, kReplyOf<VoxControllerTimingReply>,
     kViewController},
    {VOX_ESC_GET_CONTROLLER_GAMMA16, VoxEscGetControllerGamma16, kHeaderOnly, kReplyOf<VoxGammaRecord16>,
     kViewController},
    {VOX_ESC_SET_CONTROLLER_GAMMA16, VoxEscSetControllerGamma16, kHeaderAnd<VoxGammaRecord16>, kNoReply,
     kViewController},
    {VOX_ESC_GET_OVERLAY_ADJUSTMENT_RANGE, VoxEscGetOverlayAdjustmentRange, kHeaderAnd<VoxAdjustmentRequest>,
     kReplyOf<VoxAdjustmentRangeReply>, kViewController},
    {VOX_ESC_GET_OVERLAY_ADJUSTMENT, VoxEscGetOverlayAdjustment, kHeaderAnd<VoxAdjustmentRequest>,
     kReplyOf<VoxValueRecord>, kViewController},
    {VOX_ESC_SET_OVERLAY_ADJUSTMENT, VoxEscSetOverlayAdjustment, kHeaderAnd<VoxAdjustmentRequest>, kNoReply,
     kViewController},
    {VOX_ESC_CONTROLLER_QUERY, VoxEscControllerQuery, kHeaderOnly, kSizeWordOnly, kAnyController},

    {VOX_ESC_GET_DISPLAY_INFO, VoxEscGetDisplayInfo, kHeaderOnly, kReplyOf<VoxDisplayInfoReply>, kDisplay},
    {VOX_ESC_GET_DISPLAY_ADJUSTMENT_RANGES, VoxEscGetDisplayAdjustmentRanges, kHeaderOnly,
     kReplyOf<VoxAdjustmentRanges>, kDisplay},
    {VOX_ESC_GET_DISPLAY_ADJUSTMENT, VoxEscGetDisplayAdjustment, kHeaderOnly, kReplyOf<VoxAdjustmentValues>, kDisplay},
    {VOX_ESC_SET_DISPLAY_ADJUSTMENT, VoxEscSetDisplayAdjustment, kHeaderAnd<VoxAdjustmentValues>, kNoReply, kDisplay},
    {VOX_ESC_GET_DISPLAY_TIMING_OVERRIDE, VoxEscGetDisplayTimingOverride, kHeaderOnly, kReplyOf<VoxTimingOverrideReply>,
     kDisplay},
    {VOX_ESC_GET_DISPLAY_LIMITS, VoxEscGetDisplayLimits, kHeaderOnly, kReplyOf<VoxDisplayLimits>, kDisplay},
    {VOX_ESC_SET_DISPLAY_LIMITS, VoxEscSetDisplayLimits, kHeaderAnd<VoxDisplayLimits>, kNoReply, kDisplay},
    {VOX_ESC_DISPLAY_QUERY, VoxEscDisplayQuery, kHeaderOnly, kSizeWordOnly, kDisplay},
    {VOX_ESC_GET_ADJUSTMENT_KIND_RANGE, VoxEscGetAdjustmentKindRange, kHeaderAnd<VoxAdjustmentRequest>,
     kReplyOf<VoxAdjustmentRangeReply>, kDisplay},
    {VOX_ESC_GET_ADJUSTMENT_KIND, VoxEscGetAdjustmentKind, kHeaderAnd<VoxAdjustmentRequest>, kReplyOf<VoxValueRecord>,
     kDisplay},
    {VOX_ESC_SET_ADJUSTMENT_KIND, VoxEscSetAdjustmentKind, kHeaderAnd<VoxAdjustmentRequest>, kNoReply, kDisplay},
    {VOX_ESC_GET_REFRESH_RATES, VoxEscGetRefreshRates, kHeaderOnly, kReplyOf<VoxRefreshRatesReply>, kDisplay},
    {VOX_ESC_GET_REFRESH_RATE, VoxEscGetRefreshRate, kHeaderOnly, kReplyOf<VoxRefreshRateRecord>, kDisplay},
    {VOX_ESC_SET_REFRESH_RATE, VoxEscSetRefreshRate, kHeaderAnd<VoxRefreshRateRecord>, kNoReply, kDisplay},
    {VOX_ESC_GET_DISPLAY_EDID, VoxEscGetDisplayEdid, kHeaderOnly, kReplyOf<VoxDisplayEdidReply>, kDisplay},
    {VOX_ESC_DDC_I2C_ACCESS, VoxEscDdcI2cAccess, kHeaderAnd<VoxDdcAccessRecord>, kReplyOf<VoxDdcAccessRecord>,
     kDisplay},
    {VOX_ESC_GET_CONNECTOR, VoxEscGetConnector, kHeaderOnly, kReplyOf<VoxConnectorReply>, kDisplay},
    {VOX_ESC_GET_CONFLICTING_DISPLAYS, VoxEscGetConflictingDisplays, kHeaderOnly, kReplyOf<VoxConflictingDisplaysReply>,
     kDisplay},
    {VOX_ESC_GET_DISPLAY_DETAILS, VoxEscGetDisplayDetails, kHeaderOnly, kReplyOf<VoxDisplayDetailsReply>, kDisplay},
    {VOX_ESC_SET_DISPLAY_OPTION, VoxEscSetDisplayOption, kHeaderAnd<VoxDisplayOptionRequest>, kNoReply, kDisplay},

    {VOX_ESC_OVERLAY_GET_VERSION, VoxEscOverlayGetVersion, kHeaderOnly, kReplyOf<VoxValueRecord>},
    {VOX_ESC_OVERLAY_ACQUIRE, VoxEscOverlayAcquire, kHeaderAnd<VoxOverlayAcquireRequest>, kReplyOf<VoxValueRecord>},
    {VOX_ESC_OVERLAY_RESERVE_BANDWIDTH, VoxEscOverlayReserveBandwidth, kHeaderAnd<VoxBandwidthRequest>,
     kReplyOf<VoxValueRecord>},
    {VOX_ESC_OVERLAY_RELEASE, VoxEscOverlayRelease, kHeaderOnly, kNoReply},
    {VOX_ESC_OVERLAY_FREE_BANDWIDTH, VoxEscOverlayFreeBandwidth, kHeaderOnly, kNoReply},
    {VOX_ESC_OVERLAY_GET_OWNER, VoxEscOverlayGetOwner, kHeaderOnly, kReplyOf<VoxOverlayOwnerReply>},
    {VOX_ESC_OVERLAY_GET_BIOS_TABLE, VoxEscOverlayGetBiosTable, kHeaderOnly, kReplyOf<VoxBiosTableReply>},
    {VOX_ESC_OVERLAY_GET_BIOS_TABLE2, VoxEscOverlayGetBiosTable2, kHeaderOnly, kReplyOf<VoxBiosTableReply>},
    {VOX_ESC_OVERLAY_SET_OPTIONS, VoxEscOverlaySetOptions, kHeaderAnd<VoxOverlayOptionsRequest>, kNoReply},
    {VOX_ESC_OVERLAY_ENABLE, VoxEscOverlayEnable, kHeaderAnd<VoxOverlayEnableRequest>, kReplyOf<VoxValueRecord>,
     kViewController},
    {VOX_ESC_OVERLAY_GET_MODE_INFO, VoxEscOverlayGetModeInfo, kHeaderOnly, kReplyOf<VoxOverlayModeInfoReply>,
     kViewController},
    {VOX_ESC_OVERLAY_SET_DISPLAY_OFFSET, VoxEscOverlaySetDisplayOffset, kHeaderAnd<VoxRegisterAccessRequest>,
     kReplyOf<VoxValueRecord>, kViewController},
    {VOX_ESC_OVERLAY_TEST_CONTROLLER_MODE, VoxEscOverlayTestControllerMode, kHeaderAnd<VoxPlaybackMode>, kNoReply,
     kViewController},
    {VOX_ESC_OVERLAY_SET_CONTROLLER_MODE, VoxSetPlaybackMode, kHeaderAnd<VoxPlaybackMode>, kNoReply, kViewController},
    {VOX_ESC_OVERLAY_RESTORE_CONTROLLER_MODE, VoxRestorePlaybackMode, kHeaderOnly, kNoReply, kViewController},
};

// A row whose code lies outside the families never reaches the miniport, and a second row for a code is never found.
static_assert([] {
  for (const EscapeRow* row = std::begin(kEscapes); row != std::end(kEscapes); ++row) {
    if (!IsVoxEscape(row->code)) return false;
    for (const EscapeRow* other = std::begin(kEscapes); other != row; ++other)
      if (other->code == row->code) return false;
  }
  return true;
}());

bool IsIndexValid(const VoxInstance& vox, IndexKind kind, const EscapePacketHeader& header) {
  switch (kind) {
    case kUnchecked: return true;
    case kAnyController: return header.index < vox.controllerCount;
    case kViewController: return VoxViewMayUseController(vox, header.flags, header.index);
    case kDisplay: return header.index < vox.displayCount;
  }
  return false;
}

}  // namespace

bool VoxViewMayUseController(const VoxInstance& vox, uint32_t view, uint32_t controller) {
  if (controller >= vox.controllerCount) return false;
  const VoxControllerRecord& record = vox.controllers[controller];
  return (vox.views[view].controllers & record.Bit()) || !record.flags.Has(ControllerFlag::kAwaitingMode);
}

VoxStatus VoxEscape(VoxInstance& vox, std::span<const std::byte> request, std::span<std::byte> reply,
                    uint32_t& replySize) {
  if (request.size() < sizeof(EscapePacketHeader)) return VoxStatus::kInputTooShort;
  const auto header = LoadUnaligned<EscapePacketHeader>(request.data());
  if (header.flags >= kMaxViews) return VoxStatus::kRefused;
  const EscapeRow* row = std::ranges::find(kEscapes, header.function, &EscapeRow::code);
  if (row == std::end(kEscapes)) return VoxStatus::kNotSupported;

  replySize = row->shortestReply;
  if (request.size() < row->shortestRequest) return VoxStatus::kInputTooShort;
  if (reply.size() < row->shortestReply) return VoxStatus::kOutputTooShort;
  if (!IsIndexValid(vox, row->index, header)) return VoxStatus::kRefused;

  const uint32_t firstWord = reply.size() >= sizeof(uint32_t) ? LoadUnaligned<uint32_t>(reply.data()) : 0;
  VoxEscapeCall call{vox, header, request.subspan(sizeof header), reply, replySize, firstWord};
  // Replies have gaps, and none may show what the kernel's buffer held before.
  std::ranges::fill(reply, std::byte{});
  const VoxStatus status = row->serve(call);
  if (status == VoxStatus::kDone) replySize = std::min<size_t>(replySize, reply.size());
  return status;
}

}  // namespace zrv::mini
