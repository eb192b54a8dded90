// The VOX escape functions, by which user-mode tools and the miniport itself configure the displays. A request is an
// EscapePacketHeader, whose last word is the view, and a payload; the records are in vox_escape_records.h.
#pragma once

#include <cstdint>

namespace zrv {

// Holds what the two ends of an escape call agree on: the status values, the test that picks VOX
// codes out of other escape codes, and the macro list that pairs each code with its serving
// function and shortest lengths. A caller names its request by a constant made from the list; the
// outcome is a VoxStatus, which common/vox_status.h turns into a Win32 status and back by one
// table. A new escape is added as a row in the list, while a new status needs a row in that table
// too, or it does not arrive as it was given.
enum class VoxStatus : uint32_t {
  // Crosses the drivers as NO_ERROR, the only zero in the table of Win32 forms. A layer that tests
  // only for zero therefore takes all the other statuses, kDoneAtNextModeSet included, for errors.
  kDone = 0,
  // A success that is not zero: comparing a status with kDone alone would count it as a failure.
  // It crosses as ERROR_DEVICE_REINITIALIZATION_NEEDED, which VoxStatusOf turns back into this
  // value, so the caller can still tell work done now from work that waits for a mode set.
  kDoneAtNextModeSet = 1,
  // Has two sources once it has crossed the drivers. A function may give it, and PortStatusOf also
  // sends its Win32 form, ERROR_INVALID_FUNCTION, for a status without a row in kVoxStatusCodes. A
  // status of 8, for example, has no row, so it leaves as ERROR_INVALID_FUNCTION and is read back
  // as this value.
  kNotSupported = 2,
  // Travels as ERROR_DEV_NOT_EXIST. Since one status covers both cases, a caller cannot tell a
  // missing item from a value out of range by the status alone; a bad index or view is kept apart
  // from them as kRefused.
  kNotFound = 3,  // Also a value out of range.
  // Concerns the request, while kOutputTooShort concerns the reply. Its Win32 form is
  // ERROR_INSUFFICIENT_BUFFER, a code commonly met for a reply buffer that is too small, so code
  // that sees the raw Win32 status has to go through VoxStatusOf before it decides which of the
  // two lengths to change.
  kInputTooShort = 4,
  // Crosses as ERROR_INVALID_NAME, whose usual meaning has nothing to do with lengths. Each status
  // needs a Win32 code of its own, because VoxStatusOf takes the first row that matches: if this
  // one shared ERROR_INSUFFICIENT_BUFFER, it would come back as kInputTooShort, whose row stands
  // earlier.
  kOutputTooShort = 5,
  // Covers a request that is wrong in itself and one that is only wrong at this moment, so the
  // same request may succeed later. Its Win32 form, ERROR_INVALID_PARAMETER, does not tell the two
  // apart. Held switching has its own status, kValidAfterChange.
  kRefused = 6,  // A bad index or view, or not allowed in the present state.
  // Doubles as the catch-all on the way back: VoxStatusOf gives it for a Win32 status without a
  // row in kVoxStatusCodes, so it does not prove that the escape function ran.
  // ERROR_NOT_ENOUGH_MEMORY, for one, has no row and arrives as this value, just as
  // ERROR_GEN_FAILURE does from its own row.
  kFailed = 7,
  // Leaves 8 without a name, so the values are not a dense range: an array indexed by status would
  // need ten places for nine statuses. kVoxStatusCodes is searched by value instead and does not
  // depend on the numbering.
  kValidAfterChange = 9,
};

// A code's family is its third byte: 0x11 the adapter, 0x12 controllers, 0x13 displays, 0x14 overlay and playback.
inline constexpr uint32_t kVoxFirstFamily = 0x11;
// Inclusive, and compared with a code already shifted right by 16 bits. A family 0x15 added to the
// list needs this bound raised as well; its constants would still be made, but IsVoxEscape would
// answer false for them. The test also relies on the families being consecutive.
inline constexpr uint32_t kVoxLastFamily = 0x14;
// Shifts without masking, so the result keeps the top byte too. VOX_ESC_GET_DISPLAY_INFO,
// 0x130000, gives 0x13, and so does every code up to 0x13FFFF. A code with its top byte set gives
// a larger number, as 0x01130000 gives 0x113, and cannot pass for a family; masking to one byte
// would let it through.
constexpr uint32_t VoxFamilyOf(uint32_t code) { return code >> 16; }
// Judges the family only, not whether the code has a row. 0x110008 passes although the list goes
// from 0x110007 to 0x110009, so a true answer is no promise that a function serves the code;
// whoever looks the code up afterwards still has to handle finding no row.
constexpr bool IsVoxEscape(uint32_t code) {
  // Both bounds belong to the range. 0x10FFFF gives 0x10 and fails the first comparison, 0x110000
  // gives 0x11 and passes both, 0x14FFFF gives 0x14 and still passes, and 0x150000 gives 0x15 and
  // fails the second.
  return VoxFamilyOf(code) >= kVoxFirstFamily && VoxFamilyOf(code) <= kVoxLastFamily;
}

// Every escape, one row each: its name and code, the miniport function that serves it, the shortest request and the
// shortest reply that the function may rely on, and what the header's index selects (the last four mean something only
// to the miniport's dispatcher). The codes below, the functions' declarations and the dispatcher's table are all made
// from this list, so that no code can lack its function or its row.
// clang-format off
#define ZRV_VOX_ESCAPES(X) \
  /* The adapter */                                                                                                                                                        \
  X(VOX_ESC_GET_VERSION, 0x110000, VoxEscGetVersion, kHeaderOnly, kReplyOf<VoxValueRecord>, kUnchecked)                                                                    \
  X(VOX_ESC_GET_ADAPTER_INFO, 0x110001, VoxEscGetAdapterInfo, kHeaderOnly, kReplyOf<VoxAdapterInfoReply>, kUnchecked)                                                      \
  X(VOX_ESC_DETECT_DISPLAYS, 0x110002, VoxEscDetectDisplays, kHeaderOnly, kReplyOf<VoxDetectDisplaysReply>, kUnchecked)                                                    \
  X(VOX_ESC_GET_VIEW_CONTROLLERS, 0x110003, VoxEscGetViewControllers, kHeaderOnly, kReplyOf<VoxViewControllersReply>, kUnchecked)                                          \
  X(VOX_ESC_GET_REGISTRY_PATH, 0x110004, VoxEscGetRegistryPath, kHeaderOnly, kReplyOf<VoxRegistrySetting>, kUnchecked)                                                     \
  X(VOX_ESC_GET_NEXT_REGISTRY_SETTING, 0x110005, VoxEscGetNextRegistrySetting, kHeaderOnly, kReplyOf<VoxRegistrySetting>, kUnchecked)                                      \
  X(VOX_ESC_GET_SAVED_CONTROLLER_DISPLAYS, 0x110006, VoxEscGetSavedControllerDisplays, kHeaderAnd<VoxValueRecord>, kReplyOf<VoxValueRecord>, kAnyController)               \
  X(VOX_ESC_GET_VIEW_REGISTRY_NAMES, 0x110007, VoxEscGetViewRegistryNames, kHeaderOnly, kReplyOf<VoxViewRegistryNamesReply>, kUnchecked)                                   \
  X(VOX_ESC_GET_SUGGESTED_SELECTION, 0x110009, VoxEscGetSuggestedSelection, kHeaderOnly, kReplyOf<VoxSuggestedView>, kUnchecked)                                           \
  X(VOX_ESC_GET_FEATURE_FLAG, 0x11000A, VoxEscGetFeatureFlag, kHeaderAnd<VoxFeatureFlagRecord>, kReplyOf<VoxFeatureFlagRecord>, kUnchecked)                                \
  X(VOX_ESC_SET_FEATURE_FLAG, 0x11000B, VoxEscSetFeatureFlag, kHeaderAnd<VoxFeatureFlagRecord>, kNoReply, kUnchecked)                                                      \
  X(VOX_ESC_GET_POWER_STATES, 0x11000C, VoxEscGetPowerStates, kHeaderOnly, kReplyOf<VoxPowerStatesReply>, kUnchecked)                                                      \
  X(VOX_ESC_GET_CURRENT_POWER_STATE, 0x11000D, VoxEscGetCurrentPowerState, kHeaderOnly, kReplyOf<VoxCurrentPowerStateReply>, kUnchecked)                                   \
  X(VOX_ESC_SET_POWER_STATE, 0x11000E, VoxEscSetPowerState, kHeaderAnd<VoxPowerStateRequest>, kNoReply, kUnchecked)                                                        \
  X(VOX_ESC_GET_POWER_OPTIONS, 0x11000F, VoxEscGetPowerOptions, kHeaderOnly, kReplyOf<VoxPowerOptionsRecord>, kUnchecked)                                                  \
  X(VOX_ESC_SET_POWER_OPTIONS, 0x110010, VoxEscSetPowerOptions, kHeaderAnd<VoxPowerOptionsRecord>, kNoReply, kUnchecked)                                                   \
  X(VOX_ESC_GET_VIEW_POWER_INFO, 0x110011, VoxEscGetViewPowerInfo, kHeaderOnly, kReplyOf<OverlayAdjustmentInfo>, kUnchecked)                                               \
  X(VOX_ESC_QUEUE_MESSAGE, 0x110012, VoxEscQueueMessage, kHeaderAnd<VoxQueueMessageRequest>, kNoReply, kUnchecked)                                                         \
  X(VOX_ESC_GET_CLOCK_INFO, 0x110013, VoxEscGetClockInfo, kHeaderOnly, kReplyOf<ControllerClockInfo>, kUnchecked)                                                          \
  X(VOX_ESC_SET_CLOCKS, 0x110014, VoxEscSetClocks, kHeaderAnd<VoxSetClocksRequest>, kNoReply, kUnchecked)                                                                  \
  X(VOX_ESC_GET_TMDS_OPTION_SUPPORT, 0x110015, VoxEscGetTmdsOptionSupport, kHeaderOnly, kReplyOf<VoxTmdsOptionSupportReply>, kUnchecked)                                   \
  X(VOX_ESC_GET_TMDS_OPTION_RANGE, 0x110016, VoxEscGetTmdsOptionRange, kHeaderAnd<VoxTmdsOptionQuery>, kReplyOf<VoxAdjustmentRange>, kUnchecked)                           \
  X(VOX_ESC_GET_TMDS_OPTION, 0x110017, VoxEscGetTmdsOption, kHeaderAnd<VoxTmdsOptionQuery>, kReplyOf<VoxValueRecord>, kUnchecked)                                          \
  X(VOX_ESC_SET_TMDS_OPTION, 0x110018, VoxEscSetTmdsOption, kHeaderAnd<VoxTmdsOptionSetting>, kNoReply, kUnchecked)                                                        \
  X(VOX_ESC_GET_POWER_SOURCE_SETTINGS, 0x110019, VoxGetPowerSourceSettings, kHeaderOnly, kReplyOf<VoxPowerSourceSettingsReply>, kUnchecked)                                \
  X(VOX_ESC_GET_DISPLAY_MAPPING, 0x11001A, VoxEscGetDisplayMapping, kHeaderAnd<VoxDisplayMappingRequest>, kReplyOf<VoxDisplayMappingReply>, kUnchecked)                    \
  X(VOX_ESC_GET_POWER_FEATURES, 0x11001B, VoxEscGetPowerFeatures, kHeaderOnly, kReplyOf<VoxPowerFeaturesReply>, kUnchecked)                                                \
  X(VOX_ESC_GET_POWER_EVENT_SETTINGS, 0x11001C, VoxGetPowerEventSettings, kHeaderAnd<uint32_t>, kVoxPowerEventListOffset + kReplyOf<VoxPowerEventSettings>, kUnchecked)    \
  X(VOX_ESC_SET_POWER_EVENT_SETTINGS, 0x11001D, VoxSetPowerEventSettings, kHeaderOnly + kVoxPowerEventListOffset + sizeof(VoxPowerEventSettings), kNoReply, kUnchecked)    \
  /* The controller that the index names */                                                                                                                                \
  X(VOX_ESC_GET_CONTROLLER_DISPLAY_TYPES, 0x120000, VoxEscGetControllerDisplayTypes, kHeaderOnly, kReplyOf<VoxControllerDisplayTypesReply>, kAnyController)                \
  X(VOX_ESC_GET_CONTROLLER_CAPS, 0x120001, VoxEscGetControllerCaps, kHeaderOnly, kReplyOf<VoxControllerCapsReply>, kViewController)                                        \
  X(VOX_ESC_GET_CONTROLLER_CONFIG, 0x120002, VoxEscGetControllerConfig, kHeaderOnly, kReplyOf<VoxControllerConfig>, kViewController)                                       \
  X(VOX_ESC_SET_CONTROLLER_CONFIG, 0x120003, VoxEscSetControllerConfig, kHeaderAnd<VoxControllerConfig>, kReplyOf<VoxValueRecord>, kUnchecked)                             \
  X(VOX_ESC_FIND_MODE, 0x120004, VoxEscFindMode, kHeaderAnd<VoxFindModeRequest>, kReplyOf<VoxValueRecord>, kViewController)                                                \
  X(VOX_ESC_TEST_CONTROLLER_CONFIG, 0x120005, VoxEscTestControllerConfig, kHeaderAnd<VoxControllerConfig>, kNoReply, kUnchecked)                                           \
  X(VOX_ESC_GET_CONTROLLER_GAMMA, 0x120006, VoxEscGetControllerGamma, kHeaderOnly, kReplyOf<VoxGammaRecord8>, kViewController)                                             \
  X(VOX_ESC_SET_CONTROLLER_GAMMA, 0x120007, VoxEscSetControllerGamma, kHeaderAnd<VoxGammaRecord8>, kNoReply, kViewController)                                              \
  X(VOX_ESC_VALIDATE_DISPLAY_MAPPING, 0x120008, VoxEscValidateDisplayMapping, kHeaderAnd<VoxDisplayMapping>, kListOf<VoxModeAnswer>, kUnchecked)                           \
  X(VOX_ESC_ENUM_CONTROLLER_MODE, 0x120009, VoxEscEnumControllerMode, kHeaderAnd<VoxEnumControllerModeRequest>, kReplyOf<VoxModeAnswer>, kViewController)                  \
  X(VOX_ESC_GET_CONTROLLER_TIMING, 0x12000A, VoxEscGetControllerTiming, kHeaderOnly, kReplyOf<VoxControllerTimingReply>, kViewController)                                  \
  X(VOX_ESC_GET_CONTROLLER_GAMMA16, 0x12000B, VoxEscGetControllerGamma16, kHeaderOnly, kReplyOf<VoxGammaRecord16>, kViewController)                                        \
  X(VOX_ESC_SET_CONTROLLER_GAMMA16, 0x12000C, VoxEscSetControllerGamma16, kHeaderAnd<VoxGammaRecord16>, kNoReply, kViewController)                                         \
  X(VOX_ESC_GET_OVERLAY_ADJUSTMENT_RANGE, 0x12000D, VoxEscGetOverlayAdjustmentRange, kHeaderAnd<VoxAdjustmentRequest>, kReplyOf<VoxAdjustmentRangeReply>, kViewController) \
  X(VOX_ESC_GET_OVERLAY_ADJUSTMENT, 0x12000E, VoxEscGetOverlayAdjustment, kHeaderAnd<VoxAdjustmentRequest>, kReplyOf<VoxValueRecord>, kViewController)                     \
  X(VOX_ESC_SET_OVERLAY_ADJUSTMENT, 0x12000F, VoxEscSetOverlayAdjustment, kHeaderAnd<VoxAdjustmentRequest>, kNoReply, kViewController)                                     \
  X(VOX_ESC_CONTROLLER_QUERY, 0x120010, VoxEscControllerQuery, kHeaderOnly, kSizeWordOnly, kAnyController)                                                                 \
  /* The display that the index names */                                                                                                                                   \
  X(VOX_ESC_GET_DISPLAY_INFO, 0x130000, VoxEscGetDisplayInfo, kHeaderOnly, kReplyOf<VoxDisplayInfoReply>, kDisplay)                                                        \
  X(VOX_ESC_GET_DISPLAY_ADJUSTMENT_RANGES, 0x130001, VoxEscGetDisplayAdjustmentRanges, kHeaderOnly, kReplyOf<VoxAdjustmentRanges>, kDisplay)                               \
  X(VOX_ESC_GET_DISPLAY_ADJUSTMENT, 0x130002, VoxEscGetDisplayAdjustment, kHeaderOnly, kReplyOf<VoxAdjustmentValues>, kDisplay)                                            \
  X(VOX_ESC_SET_DISPLAY_ADJUSTMENT, 0x130003, VoxEscSetDisplayAdjustment, kHeaderAnd<VoxAdjustmentValues>, kNoReply, kDisplay)                                             \
  X(VOX_ESC_GET_DISPLAY_TIMING_OVERRIDE, 0x130004, VoxEscGetDisplayTimingOverride, kHeaderOnly, kReplyOf<VoxTimingOverrideReply>, kDisplay)                                \
  X(VOX_ESC_GET_DISPLAY_LIMITS, 0x130005, VoxEscGetDisplayLimits, kHeaderOnly, kReplyOf<VoxDisplayLimits>, kDisplay)                                                       \
  X(VOX_ESC_SET_DISPLAY_LIMITS, 0x130006, VoxEscSetDisplayLimits, kHeaderAnd<VoxDisplayLimits>, kNoReply, kDisplay)                                                        \
  X(VOX_ESC_DISPLAY_QUERY, 0x130007, VoxEscDisplayQuery, kHeaderOnly, kSizeWordOnly, kDisplay)                                                                             \
  X(VOX_ESC_GET_ADJUSTMENT_KIND_RANGE, 0x130008, VoxEscGetAdjustmentKindRange, kHeaderAnd<VoxAdjustmentRequest>, kReplyOf<VoxAdjustmentRangeReply>, kDisplay)              \
  X(VOX_ESC_GET_ADJUSTMENT_KIND, 0x130009, VoxEscGetAdjustmentKind, kHeaderAnd<VoxAdjustmentRequest>, kReplyOf<VoxValueRecord>, kDisplay)                                  \
  X(VOX_ESC_SET_ADJUSTMENT_KIND, 0x13000A, VoxEscSetAdjustmentKind, kHeaderAnd<VoxAdjustmentRequest>, kNoReply, kDisplay)                                                  \
  X(VOX_ESC_GET_REFRESH_RATES, 0x13000B, VoxEscGetRefreshRates, kHeaderOnly, kReplyOf<VoxRefreshRatesReply>, kDisplay)                                                     \
  X(VOX_ESC_GET_REFRESH_RATE, 0x13000C, VoxEscGetRefreshRate, kHeaderOnly, kReplyOf<VoxRefreshRateRecord>, kDisplay)                                                       \
  X(VOX_ESC_SET_REFRESH_RATE, 0x13000D, VoxEscSetRefreshRate, kHeaderAnd<VoxRefreshRateRecord>, kNoReply, kDisplay)                                                        \
  X(VOX_ESC_GET_DISPLAY_EDID, 0x13000E, VoxEscGetDisplayEdid, kHeaderOnly, kReplyOf<VoxDisplayEdidReply>, kDisplay)                                                        \
  X(VOX_ESC_DDC_I2C_ACCESS, 0x13000F, VoxEscDdcI2cAccess, kHeaderAnd<VoxDdcAccessRecord>, kReplyOf<VoxDdcAccessRecord>, kDisplay)                                          \
  X(VOX_ESC_GET_CONNECTOR, 0x130010, VoxEscGetConnector, kHeaderOnly, kReplyOf<VoxConnectorReply>, kDisplay)                                                               \
  X(VOX_ESC_GET_CONFLICTING_DISPLAYS, 0x130011, VoxEscGetConflictingDisplays, kHeaderOnly, kReplyOf<VoxConflictingDisplaysReply>, kDisplay)                                \
  X(VOX_ESC_GET_DISPLAY_DETAILS, 0x130012, VoxEscGetDisplayDetails, kHeaderOnly, kReplyOf<VoxDisplayDetailsReply>, kDisplay)                                               \
  X(VOX_ESC_SET_DISPLAY_OPTION, 0x130013, VoxEscSetDisplayOption, kHeaderAnd<VoxDisplayOptionRequest>, kNoReply, kDisplay)                                                 \
  /* Overlay and video playback */                                                                                                                                         \
  X(VOX_ESC_OVERLAY_GET_VERSION, 0x140000, VoxEscOverlayGetVersion, kHeaderOnly, kReplyOf<VoxValueRecord>, kUnchecked)                                                     \
  X(VOX_ESC_OVERLAY_ACQUIRE, 0x140001, VoxEscOverlayAcquire, kHeaderAnd<VoxOverlayAcquireRequest>, kReplyOf<VoxValueRecord>, kUnchecked)                                   \
  X(VOX_ESC_OVERLAY_RESERVE_BANDWIDTH, 0x140002, VoxEscOverlayReserveBandwidth, kHeaderAnd<VoxBandwidthRequest>, kReplyOf<VoxValueRecord>, kUnchecked)                     \
  X(VOX_ESC_OVERLAY_RELEASE, 0x140003, VoxEscOverlayRelease, kHeaderOnly, kNoReply, kUnchecked)                                                                            \
  X(VOX_ESC_OVERLAY_FREE_BANDWIDTH, 0x140004, VoxEscOverlayFreeBandwidth, kHeaderOnly, kNoReply, kUnchecked)                                                               \
  X(VOX_ESC_OVERLAY_GET_OWNER, 0x140005, VoxEscOverlayGetOwner, kHeaderOnly, kReplyOf<VoxOverlayOwnerReply>, kUnchecked)                                                   \
  X(VOX_ESC_OVERLAY_GET_BIOS_TABLE, 0x140006, VoxEscOverlayGetBiosTable, kHeaderOnly, kReplyOf<VoxBiosTableReply>, kUnchecked)                                             \
  X(VOX_ESC_OVERLAY_GET_BIOS_TABLE2, 0x140007, VoxEscOverlayGetBiosTable2, kHeaderOnly, kReplyOf<VoxBiosTableReply>, kUnchecked)                                           \
  X(VOX_ESC_OVERLAY_SET_OPTIONS, 0x14000A, VoxEscOverlaySetOptions, kHeaderAnd<VoxOverlayOptionsRequest>, kNoReply, kUnchecked)                                            \
  X(VOX_ESC_OVERLAY_ENABLE, 0x140010, VoxEscOverlayEnable, kHeaderAnd<VoxOverlayEnableRequest>, kReplyOf<VoxValueRecord>, kViewController)                                 \
  X(VOX_ESC_OVERLAY_GET_MODE_INFO, 0x140011, VoxEscOverlayGetModeInfo, kHeaderOnly, kReplyOf<VoxOverlayModeInfoReply>, kViewController)                                    \
  X(VOX_ESC_OVERLAY_SET_DISPLAY_OFFSET, 0x140012, VoxEscOverlaySetDisplayOffset, kHeaderAnd<VoxRegisterAccessRequest>, kReplyOf<VoxValueRecord>, kViewController)          \
  X(VOX_ESC_OVERLAY_TEST_CONTROLLER_MODE, 0x140017, VoxEscOverlayTestControllerMode, kHeaderAnd<VoxPlaybackMode>, kNoReply, kViewController)                               \
  X(VOX_ESC_OVERLAY_SET_CONTROLLER_MODE, 0x140018, VoxSetPlaybackMode, kHeaderAnd<VoxPlaybackMode>, kNoReply, kViewController)                                             \
  X(VOX_ESC_OVERLAY_RESTORE_CONTROLLER_MODE, 0x140019, VoxRestorePlaybackMode, kHeaderOnly, kNoReply, kViewController)
// clang-format on

#define ZRV_VOX_ESCAPE_CODE(name, code, ...) inline constexpr uint32_t name = code;
// Expands each row into one constant, so the first becomes VOX_ESC_GET_VERSION with the value
// 0x110000. The ellipsis of ZRV_VOX_ESCAPE_CODE swallows the function, the lengths and the
// selector, which is why names such as VoxEscGetVersion, kHeaderOnly and kReplyOf need no
// declaration here; an expansion that uses those columns does need them. A name used twice fails
// to compile as a redefinition, but two names with the same number do not, so a new row's code has
// to be checked against the list by eye.
ZRV_VOX_ESCAPES(ZRV_VOX_ESCAPE_CODE)
#undef ZRV_VOX_ESCAPE_CODE

}  // namespace zrv
