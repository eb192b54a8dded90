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
    {VOX_ESC_GET_VIEW_CONTROLLERS, VoxEscGetViewControllers, kHeaderOnly, 12},
    {VOX_ESC_GET_REGISTRY_PATH, VoxEscGetRegistryPath, kHeaderOnly, kReplyOf<VoxRegistrySetting>},
    {VOX_ESC_GET_NEXT_REGISTRY_SETTING, VoxEscGetNextRegistrySetting, kHeaderOnly, kReplyOf<VoxRegistrySetting>},
    {VOX_ESC_GET_SAVED_CONTROLLER_DISPLAYS, VoxEscGetSavedControllerDisplays, 24, kReplyOf<VoxValueRecord>,
     kAnyController},
    {VOX_ESC_GET_VIEW_REGISTRY_NAMES, VoxEscGetViewRegistryNames, kHeaderOnly, 528},
    {VOX_ESC_GET_SUGGESTED_SELECTION, VoxEscGetSuggestedSelection, kHeaderOnly, kReplyOf<VoxSuggestedView>},
    {VOX_ESC_GET_FEATURE_FLAG, VoxEscGetFeatureFlag, 48, 32},
    {VOX_ESC_SET_FEATURE_FLAG, VoxEscSetFeatureFlag, 48, kNoReply},
    {VOX_ESC_GET_POWER_STATES, VoxEscGetPowerStates, kHeaderOnly, 224},
    {VOX_ESC_GET_CURRENT_POWER_STATE, VoxEscGetCurrentPowerState, kHeaderOnly, 32},
    {VOX_ESC_SET_POWER_STATE, VoxEscSetPowerState, 48, kNoReply},
    {VOX_ESC_GET_POWER_OPTIONS, VoxEscGetPowerOptions, kHeaderOnly, 32},
    {VOX_ESC_SET_POWER_OPTIONS, VoxEscSetPowerOptions, 48, kNoReply},
    {VOX_ESC_GET_VIEW_POWER_INFO, VoxEscGetViewPowerInfo, kHeaderOnly, kReplyOf<OverlayAdjustmentInfo>},
    {VOX_ESC_QUEUE_MESSAGE, VoxEscQueueMessage, 316, kNoReply},
    {VOX_ESC_GET_CLOCK_INFO, VoxEscGetClockInfo, kHeaderOnly, kReplyOf<ControllerClockInfo>},
    {VOX_ESC_SET_CLOCKS, VoxEscSetClocks, 48, kNoReply},
    {VOX_ESC_GET_TMDS_OPTION_SUPPORT, VoxEscGetTmdsOptionSupport, kHeaderOnly, 16},
    {VOX_ESC_GET_TMDS_OPTION_RANGE, VoxEscGetTmdsOptionRange, 24, kReplyOf<AdjustmentRange>},
    {VOX_ESC_GET_TMDS_OPTION, VoxEscGetTmdsOption, 24, kReplyOf<VoxValueRecord>},
    {VOX_ESC_SET_TMDS_OPTION, VoxEscSetTmdsOption, 32, kNoReply},
    {VOX_ESC_GET_POWER_SOURCE_SETTINGS, VoxGetPowerSourceSettings, kHeaderOnly, 532},
    {VOX_ESC_GET_DISPLAY_MAPPING, VoxEscGetDisplayMapping, 32, 18},
    {VOX_ESC_GET_POWER_FEATURES, VoxEscGetPowerFeatures, kHeaderOnly, 136},
    {VOX_ESC_GET_POWER_EVENT_SETTINGS, VoxGetPowerEventSettings, kHeaderAnd<uint32_t>,
     kVoxPowerEventListOffset + kReplyOf<VoxPowerEventSettings>},
    {VOX_ESC_SET_POWER_EVENT_SETTINGS, VoxSetPowerEventSettings,
     kHeaderOnly + kVoxPowerEventListOffset + sizeof(VoxPowerEventSettings), kNoReply},

    {VOX_ESC_GET_CONTROLLER_DISPLAY_TYPES, VoxEscGetControllerDisplayTypes, kHeaderOnly, 20, kAnyController},
    {VOX_ESC_GET_CONTROLLER_CAPS, VoxEscGetControllerCaps, kHeaderOnly, 72, kViewController},
    {VOX_ESC_GET_CONTROLLER_CONFIG, VoxEscGetControllerConfig, kHeaderOnly, kReplyOf<VoxControllerConfig>,
     kViewController},
    {VOX_ESC_SET_CONTROLLER_CONFIG, VoxEscSetControllerConfig, kHeaderAnd<VoxControllerConfig>,
     kReplyOf<VoxValueRecord>},
    {VOX_ESC_FIND_MODE, VoxEscFindMode, 52, kReplyOf<VoxValueRecord>, kViewController},
    {VOX_ESC_TEST_CONTROLLER_CONFIG, VoxEscTestControllerConfig, kHeaderAnd<VoxControllerConfig>, kNoReply},
    {VOX_ESC_GET_CONTROLLER_GAMMA, VoxEscGetControllerGamma, kHeaderOnly, 1032, kViewController},
    {VOX_ESC_SET_CONTROLLER_GAMMA, VoxEscSetControllerGamma, 1048, kNoReply, kViewController},
    {VOX_ESC_VALIDATE_DISPLAY_MAPPING, VoxEscValidateDisplayMapping, kHeaderAnd<VoxDisplayMapping>,
     kListOf<VoxModeAnswer>},
    {VOX_ESC_ENUM_CONTROLLER_MODE, VoxEscEnumControllerMode, 24, kReplyOf<VoxModeAnswer>, kViewController},
    {VOX_ESC_GET_CONTROLLER_TIMING, VoxEscGetControllerTiming, kHeaderOnly, 96, kViewController},
    {VOX_ESC_GET_CONTROLLER_GAMMA16, VoxEscGetControllerGamma16, kHeaderOnly, 2056, kViewController},
    {VOX_ESC_SET_CONTROLLER_GAMMA16, VoxEscSetControllerGamma16, 2072, kNoReply, kViewController},
    {VOX_ESC_GET_OVERLAY_ADJUSTMENT_RANGE, VoxEscGetOverlayAdjustmentRange, 32, 32, kViewController},
    {VOX_ESC_GET_OVERLAY_ADJUSTMENT, VoxEscGetOverlayAdjustment, 32, kReplyOf<VoxValueRecord>, kViewController},
    {VOX_ESC_SET_OVERLAY_ADJUSTMENT, VoxEscSetOverlayAdjustment, 32, kNoReply, kViewController},
    {VOX_ESC_CONTROLLER_QUERY, VoxEscControllerQuery, kHeaderOnly, 4, kAnyController},

    {VOX_ESC_GET_DISPLAY_INFO, VoxEscGetDisplayInfo, kHeaderOnly, kReplyOf<VoxDisplayInfoReply>, kDisplay},
    {VOX_ESC_GET_DISPLAY_ADJUSTMENT_RANGES, VoxEscGetDisplayAdjustmentRanges, kHeaderOnly, 404, kDisplay},
    {VOX_ESC_GET_DISPLAY_ADJUSTMENT, VoxEscGetDisplayAdjustment, kHeaderOnly, 104, kDisplay},
    {VOX_ESC_SET_DISPLAY_ADJUSTMENT, VoxEscSetDisplayAdjustment, 120, kNoReply, kDisplay},
    {VOX_ESC_GET_DISPLAY_TIMING_OVERRIDE, VoxEscGetDisplayTimingOverride, kHeaderOnly, 296, kDisplay},
    {VOX_ESC_GET_DISPLAY_LIMITS, VoxEscGetDisplayLimits, kHeaderOnly, kReplyOf<VoxDisplayLimits>, kDisplay},
    {VOX_ESC_SET_DISPLAY_LIMITS, VoxEscSetDisplayLimits, kHeaderAnd<VoxDisplayLimits>, kNoReply, kDisplay},
    {VOX_ESC_DISPLAY_QUERY, VoxEscDisplayQuery, kHeaderOnly, 4, kDisplay},
    {VOX_ESC_GET_ADJUSTMENT_KIND_RANGE, VoxEscGetAdjustmentKindRange, 32, 32, kDisplay},
    {VOX_ESC_GET_ADJUSTMENT_KIND, VoxEscGetAdjustmentKind, 32, kReplyOf<VoxValueRecord>, kDisplay},
    {VOX_ESC_SET_ADJUSTMENT_KIND, VoxEscSetAdjustmentKind, 32, kNoReply, kDisplay},
    {VOX_ESC_GET_REFRESH_RATES, VoxEscGetRefreshRates, kHeaderOnly, 48, kDisplay},
    {VOX_ESC_GET_REFRESH_RATE, VoxEscGetRefreshRate, kHeaderOnly, 16, kDisplay},
    {VOX_ESC_SET_REFRESH_RATE, VoxEscSetRefreshRate, 32, kNoReply, kDisplay},
    {VOX_ESC_GET_DISPLAY_EDID, VoxEscGetDisplayEdid, kHeaderOnly, 280, kDisplay},
    {VOX_ESC_DDC_I2C_ACCESS, VoxEscDdcI2cAccess, kHeaderAnd<VoxDdcAccessRecord>, kReplyOf<VoxDdcAccessRecord>,
     kDisplay},
    {VOX_ESC_GET_CONNECTOR, VoxEscGetConnector, kHeaderOnly, 24, kDisplay},
    {VOX_ESC_GET_CONFLICTING_DISPLAYS, VoxEscGetConflictingDisplays, kHeaderOnly, 124, kDisplay},
    {VOX_ESC_GET_DISPLAY_DETAILS, VoxEscGetDisplayDetails, kHeaderOnly, 96, kDisplay},
    {VOX_ESC_SET_DISPLAY_OPTION, VoxEscSetDisplayOption, 48, kNoReply, kDisplay},

    {VOX_ESC_OVERLAY_GET_VERSION, VoxEscOverlayGetVersion, kHeaderOnly, kReplyOf<VoxValueRecord>},
    {VOX_ESC_OVERLAY_ACQUIRE, VoxEscOverlayAcquire, 28, 8},
    {VOX_ESC_OVERLAY_RESERVE_BANDWIDTH, VoxEscOverlayReserveBandwidth, 48, 8},
    {VOX_ESC_OVERLAY_RELEASE, VoxEscOverlayRelease, kHeaderOnly, kNoReply},
    {VOX_ESC_OVERLAY_FREE_BANDWIDTH, VoxEscOverlayFreeBandwidth, kHeaderOnly, kNoReply},
    {VOX_ESC_OVERLAY_GET_OWNER, VoxEscOverlayGetOwner, kHeaderOnly, 12},
    {VOX_ESC_OVERLAY_GET_BIOS_TABLE, VoxEscOverlayGetBiosTable, kHeaderOnly, 8},
    {VOX_ESC_OVERLAY_GET_BIOS_TABLE2, VoxEscOverlayGetBiosTable2, kHeaderOnly, 8},
    {VOX_ESC_OVERLAY_SET_OPTIONS, VoxEscOverlaySetOptions, 28, kNoReply},
    {VOX_ESC_OVERLAY_ENABLE, VoxEscOverlayEnable, 32, 8, kViewController},
    {VOX_ESC_OVERLAY_GET_MODE_INFO, VoxEscOverlayGetModeInfo, kHeaderOnly, 152, kViewController},
    {VOX_ESC_OVERLAY_SET_DISPLAY_OFFSET, VoxEscOverlaySetDisplayOffset, 52, 8, kViewController},
    {VOX_ESC_OVERLAY_TEST_CONTROLLER_MODE, VoxEscOverlayTestControllerMode, 56, kNoReply, kViewController},
    {VOX_ESC_OVERLAY_SET_CONTROLLER_MODE, VoxSetPlaybackMode, 56, kNoReply, kViewController},
    {VOX_ESC_OVERLAY_RESTORE_CONTROLLER_MODE, VoxRestorePlaybackMode, kHeaderOnly, kNoReply, kViewController},
};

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
