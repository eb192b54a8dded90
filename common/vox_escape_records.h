// The payloads and replies of the VOX escape functions. A reply's first word is its size.
#pragma once

#include <array>
#include <cstdint>

#include "common/vox_mode.h"

namespace zrv {

// ---- Shared by several functions ----

// The payload or reply of every function that moves a single value.
struct VoxValueRecord {
  uint32_t size = sizeof(VoxValueRecord);
  uint32_t value = 0;
};
static_assert(sizeof(VoxValueRecord) == 8);

// The range of an adjustment or an option.
struct VoxAdjustmentRange {
  int32_t defaultValue;
  int32_t minimum;
  int32_t maximum;
  int32_t step;
};
static_assert(sizeof(VoxAdjustmentRange) == 16);

// The payload of the functions that read or set one adjustment of a controller's overlay or of a display, by kind.
struct VoxAdjustmentRequest {
  uint32_t size;
  uint32_t kind;
  int32_t value;  // Set only.
  uint32_t reserved;
};
static_assert(sizeof(VoxAdjustmentRequest) == 16);

// The reply of VOX_ESC_GET_OVERLAY_ADJUSTMENT_RANGE and VOX_ESC_GET_ADJUSTMENT_KIND_RANGE.
struct VoxAdjustmentRangeReply {
  uint32_t size;
  VoxAdjustmentRange range;
  std::array<uint32_t, 3> reserved;
};
static_assert(sizeof(VoxAdjustmentRangeReply) == 32);

// ---- The adapter ----

struct VoxAdapterInfoReply {
  uint32_t size;
  uint32_t instanceId;
  uint32_t controllerCount;
  uint32_t displayCount;
  uint32_t primaryControllerCount;
  uint32_t multiHead;
  std::array<uint32_t, 2> reserved;
};
static_assert(sizeof(VoxAdapterInfoReply) == 32);

struct VoxDetectDisplaysReply {
  uint32_t size;
  uint32_t connectedDisplays;
  uint32_t requestedDisplays;
  std::array<uint32_t, 2> reserved;
};
static_assert(sizeof(VoxDetectDisplaysReply) == 20);

struct VoxViewControllersReply {
  uint32_t size;
  uint32_t controllers;       // Of the request's view
  uint32_t spareControllers;  // Of neither view
};
static_assert(sizeof(VoxViewControllersReply) == 12);

struct VoxRegistrySetting {
  uint32_t size;
  std::array<char, 256> name;
  uint32_t length;
  std::array<uint8_t, 1024> data;
};
static_assert(sizeof(VoxRegistrySetting) == 1288);

struct VoxViewRegistryNamesReply {
  static constexpr uint32_t kNamesValid = 0x1;  // Of flags, always set
  static constexpr uint32_t kExclusiveMode = 0x2;

  uint32_t size;
  std::array<char, 256> instanceKey;
  std::array<char, 256> viewKey;
  uint32_t flags;
  std::array<uint32_t, 2> reserved;
};
static_assert(sizeof(VoxViewRegistryNamesReply) == 528);

enum class VoxFeatureFlag : uint32_t {
  kDisplaysRestrictModes = 1,
  kRestrictToLowest = 2,
  kRestrictLargeDesktop = 3,
  kPseudoLargeDesktop = 4,  // Read only.
  kDriverModePruning = 5,
  kLowBatteryEvent = 6,  // Write only.
};

// The payload of VOX_ESC_GET_FEATURE_FLAG and VOX_ESC_SET_FEATURE_FLAG, and the reply of the first.
struct VoxFeatureFlagRecord {
  uint32_t size;
  VoxFeatureFlag feature;
  uint32_t on;
  std::array<uint32_t, 5> reserved;
};
static_assert(sizeof(VoxFeatureFlagRecord) == 32);

struct VoxQueueMessageRequest {
  uint32_t size;
  uint32_t code;
  uint32_t length;  // Of data
  std::array<uint8_t, 288> data;
};
static_assert(sizeof(VoxQueueMessageRequest) == 300);

// VOX_ESC_GET_SUGGESTED_SELECTION answers with one for each view.
struct VoxSuggestedView {
  uint32_t size;
  uint32_t view;
  uint32_t displays;
  uint32_t width;
  uint32_t height;
  uint32_t refresh;
  uint32_t bitsPerPixel;
  std::array<uint32_t, 3> reserved;
};
static_assert(sizeof(VoxSuggestedView) == 40);

enum class VoxMappingKind : uint32_t { kRedetect = 1, kByConnected = 2, kBySelected = 3, kCurrent = 4 };

struct VoxDisplayMappingRequest {
  uint32_t size;
  VoxMappingKind kind;
  uint32_t displays;
  uint32_t reserved;
};
static_assert(sizeof(VoxDisplayMappingRequest) == 16);

// The selection is as the selection tables keep it: for each view a byte of its controllers, then one byte for each
// controller with the displays that it drives. The record is not a whole number of words.
#pragma pack(push, 1)
struct VoxDisplayMappingReply {
  uint32_t size;
  std::array<uint8_t, 6> selection;
  std::array<uint8_t, 8> reserved;
};
#pragma pack(pop)
static_assert(sizeof(VoxDisplayMappingReply) == 18);

// ---- Clocks and the digital transmitter ----

struct VoxSetClocksRequest {
  uint32_t size;
  uint32_t sharing;      // Bit 0x1: the memory clock follows the engine's.
  uint32_t memoryClock;  // 10 kHz; 0 keeps the default
  uint32_t engineClock;
  std::array<uint32_t, 4> reserved;
};
static_assert(sizeof(VoxSetClocksRequest) == 32);

struct VoxTmdsOptionSupportReply {
  static constexpr uint32_t kReducedBlanking = 0x1;  // Of options
  static constexpr uint32_t kCoherentMode = 0x2;

  uint32_t size;
  uint32_t options;
  std::array<uint32_t, 2> reserved;
};
static_assert(sizeof(VoxTmdsOptionSupportReply) == 16);

// The payload of VOX_ESC_GET_TMDS_OPTION_RANGE and VOX_ESC_GET_TMDS_OPTION, which read no further.
struct VoxTmdsOptionQuery {
  uint32_t size;
  uint32_t option;
};
static_assert(sizeof(VoxTmdsOptionQuery) == 8);

struct VoxTmdsOptionSetting {
  uint32_t size;
  uint32_t option;
  int32_t value;
  uint32_t reserved;
};
static_assert(sizeof(VoxTmdsOptionSetting) == 16);

// ---- Power saving ----

// A power state as VOX_ESC_GET_POWER_STATES reports it.
struct VoxPowerStateEntry {
  uint32_t flags;
  uint32_t memoryClock;  // 10 kHz
  uint32_t engineClock;
  uint32_t refresh;  // Of the built-in panel, when the state lowers it
  std::array<uint32_t, 4> reserved;
};
static_assert(sizeof(VoxPowerStateEntry) == 32);

struct VoxPowerStatesReply {
  static constexpr uint32_t kPropertyPageDisabled = 0x1;  // Of flags

  uint32_t size;
  uint32_t version;
  uint32_t stateCount;
  std::array<VoxPowerStateEntry, 6> states;
  uint32_t flags;
  std::array<uint32_t, 4> reserved;
};
static_assert(sizeof(VoxPowerStatesReply) == 224);

struct VoxCurrentPowerStateReply {
  uint32_t size;
  uint32_t currentState;
  uint32_t requestedState;
  uint32_t lastEvent;
  std::array<uint32_t, 4> reserved;
};
static_assert(sizeof(VoxCurrentPowerStateReply) == 32);

struct VoxPowerStateRequest {
  uint32_t size;
  uint32_t state;
  uint32_t reserved0;
  uint32_t event;
  std::array<uint32_t, 4> reserved1;
};
static_assert(sizeof(VoxPowerStateRequest) == 32);

// The reply of VOX_ESC_GET_POWER_OPTIONS and the payload of VOX_ESC_SET_POWER_OPTIONS.
struct VoxPowerOptionsRecord {
  static constexpr uint32_t kReduceColourDepth = 0x1;  // Of flags

  uint32_t size;
  uint32_t enabled;
  uint32_t flags;
  std::array<uint32_t, 5> reserved;
};
static_assert(sizeof(VoxPowerOptionsRecord) == 32);

struct VoxPowerFeaturesReply {
  static constexpr uint32_t kFeaturesValid = 1;  // The only value of validFields
  static constexpr uint32_t kAcSlider = 0x8;     // Of features
  static constexpr uint32_t kDcSlider = 0x10;
  static constexpr uint32_t kDcLowSlider = 0x20;

  uint32_t size;
  uint32_t validFields;
  uint32_t features;
  std::array<uint32_t, 31> reserved;
};
static_assert(sizeof(VoxPowerFeaturesReply) == 136);

// One power source's clocks or state in VOX_ESC_GET_POWER_SOURCE_SETTINGS.
struct VoxPowerSourceRecord {
  uint32_t size = sizeof(VoxPowerSourceRecord);
  uint32_t validFields = 0;
  std::array<uint32_t, 32> fields{};
};
static_assert(sizeof(VoxPowerSourceRecord) == 136);

struct VoxPowerSourceSettingsReply {
  static constexpr uint32_t kAllFields = 0xF;       // Of validFields
  static constexpr uint32_t kFeaturePresent = 0x1;  // Of flags

  uint32_t size;
  uint32_t validFields;
  uint32_t flags;
  VoxPowerSourceRecord clocks;
  VoxPowerSourceRecord currentState;
  VoxPowerSourceRecord requestedState;
  std::array<uint32_t, 28> reserved;
};
static_assert(sizeof(VoxPowerSourceSettingsReply) == 532);

// What the power-saving feature does when the power source changes.
struct VoxPowerEventSettings {
  static constexpr uint32_t kAllFields = 31;
  static constexpr uint32_t kUseDefaults = 0x1;  // Of flags

  uint32_t size;
  uint32_t validFields;
  uint32_t event;
  uint32_t flags;
  uint32_t value;
  uint32_t state;
  uint32_t allowedStates;
  std::array<uint32_t, 27> reserved;
};
static_assert(sizeof(VoxPowerEventSettings) == 136);

// The list of power-event settings that a setting request carries and a query answers follows two words.
inline constexpr uint32_t kVoxPowerEventListOffset = 2 * sizeof(uint32_t);

// ---- Controllers ----

struct VoxControllerDisplayTypesReply {
  uint32_t size;
  uint32_t types;
  std::array<uint32_t, 3> reserved;
};
static_assert(sizeof(VoxControllerDisplayTypesReply) == 20);

// A range that the controller does not offer is all zero.
struct VoxControllerCapsReply {
  uint32_t size;
  uint32_t usableDisplays;
  uint32_t lineRate;  // kHz
  VoxAdjustmentRange expansion;
  VoxAdjustmentRange overlayBrightness;
  VoxAdjustmentRange cursorBlink;
  uint32_t viewWidth;  // At the last configuration
  uint32_t viewHeight;
  uint32_t reserved;
};
static_assert(sizeof(VoxControllerCapsReply) == 72);

// A size or depth that is 0 is the controller's current one.
struct VoxFindModeRequest {
  uint32_t size;
  uint32_t number;  // Of the answer, counting from 0
  uint32_t displays;
  uint32_t width;
  uint32_t height;
  uint32_t bitsPerPixel;
  std::array<uint32_t, 3> reserved;
};
static_assert(sizeof(VoxFindModeRequest) == 36);

// Its first word is the answer's number, not a size.
struct VoxEnumControllerModeRequest {
  uint32_t number;  // Of the answer, counting from 0
  uint32_t displays;
};
static_assert(sizeof(VoxEnumControllerModeRequest) == 8);

struct VoxControllerTimingReply {
  uint32_t size;
  uint32_t hTotal;
  uint32_t hDisplay;
  uint32_t vTotal;
  uint32_t vDisplay;
  uint32_t pixelClock;  // 10 kHz
  std::array<uint32_t, 18> reserved;
};
static_assert(sizeof(VoxControllerTimingReply) == 96);

template <typename Channel>
struct VoxGammaEntry {
  Channel red;
  Channel green;
  Channel blue;
  Channel reserved;
};

// The reply of VOX_ESC_GET_CONTROLLER_GAMMA and VOX_ESC_GET_CONTROLLER_GAMMA16 and the payload of the setters.
template <typename Channel>
struct VoxGammaRecord {
  uint32_t size;
  std::array<VoxGammaEntry<Channel>, 256> ramp;
  uint32_t reserved;
};
using VoxGammaRecord8 = VoxGammaRecord<uint8_t>;
using VoxGammaRecord16 = VoxGammaRecord<uint16_t>;
static_assert(sizeof(VoxGammaRecord8) == 1032);
static_assert(sizeof(VoxGammaRecord16) == 2056);

namespace controller_config_state {
inline constexpr uint32_t kInterlaced = 0x1;
inline constexpr uint32_t kDoubleScan = 0x2;
inline constexpr uint32_t kOutputEnabled = 0x4;
inline constexpr uint32_t kPlayback = 0x8;
}  // namespace controller_config_state

namespace controller_config_request {
inline constexpr uint32_t kApplyUnchanged = 0x1;
inline constexpr uint32_t kNotifyRouting = 0x2;
}  // namespace controller_config_request

struct VoxControllerConfig {
  uint32_t size;
  uint32_t controller;
  uint32_t width;
  uint32_t height;
  int32_t x;  // Where the image lies on the view's desktop.
  int32_t y;
  std::array<int32_t, 4> placement;  // Left, top, right and bottom within the controller; all 0 for none.
  uint32_t displays;
  uint32_t refresh;
  uint32_t expansion;
  uint32_t overlayValue;
  uint32_t cursorBlink;
  uint32_t separateSize;
  uint32_t state;    // Reply only.
  uint32_t request;  // Request only.
  uint32_t reserved;
};
static_assert(sizeof(VoxControllerConfig) == 76);

// VOX_ESC_VALIDATE_DISPLAY_MAPPING takes one for each controller.
struct VoxDisplayMapping {
  uint32_t size;
  uint32_t controller;
  uint32_t displays;
};
static_assert(sizeof(VoxDisplayMapping) == 12);

// The reply of VOX_ESC_ENUM_CONTROLLER_MODE; that of VOX_ESC_VALIDATE_DISPLAY_MAPPING is a size word and several.
struct VoxModeAnswer {
  uint32_t size;
  uint32_t controller;
  uint32_t width;
  uint32_t height;
  uint32_t refresh;
  uint32_t reserved;
};
static_assert(sizeof(VoxModeAnswer) == 24);

// ---- Displays ----

// The adjustments of a display in the escapes' own order. A value that the display lacks is 0.
struct VoxAdjustmentValues {
  uint32_t size;
  std::array<int32_t, 25> values;
};
static_assert(sizeof(VoxAdjustmentValues) == 104);

// A kind's range sits at the same place as its value in VoxAdjustmentValues.
struct VoxAdjustmentRanges {
  uint32_t size;
  std::array<VoxAdjustmentRange, 25> ranges;
};
static_assert(sizeof(VoxAdjustmentRanges) == 404);

// All but `valid` are 0 unless the EDID was read over DDC.
struct VoxTimingOverrideReply {
  uint32_t size;
  uint32_t valid;
  uint32_t manufacturer;
  uint32_t product;
  std::array<char, 20> name;
  std::array<uint32_t, 59> reserved0;
  uint32_t width;  // Of the largest mode
  uint32_t height;
  uint32_t refresh;
  std::array<uint32_t, 3> reserved1;
};
static_assert(sizeof(VoxTimingOverrideReply) == 296);

struct VoxRefreshRatesReply {
  uint32_t size;
  uint32_t nativeRefresh;
  uint32_t count;
  std::array<uint32_t, 4> rates;
  std::array<uint32_t, 5> reserved;
};
static_assert(sizeof(VoxRefreshRatesReply) == 48);

// The reply of VOX_ESC_GET_REFRESH_RATE and the payload of VOX_ESC_SET_REFRESH_RATE.
struct VoxRefreshRateRecord {
  uint32_t size;
  uint32_t refresh;
  std::array<uint32_t, 2> reserved;
};
static_assert(sizeof(VoxRefreshRateRecord) == 16);

// VOX_ESC_GET_DISPLAY_EDID needs no payload; one that is shorter than this is not read.
struct VoxDisplayEdidRequest {
  static constexpr uint32_t kOnlyAsRead = 0x1;  // Of options: do not read the monitor again

  uint32_t size;
  uint32_t options;
  std::array<uint32_t, 4> reserved;
};
static_assert(sizeof(VoxDisplayEdidRequest) == 24);

// The reply's size word is not written.
struct VoxDisplayEdidReply {
  uint32_t size;
  uint32_t length;
  std::array<uint8_t, 256> data;
  std::array<uint32_t, 4> reserved;
};
static_assert(sizeof(VoxDisplayEdidReply) == 280);

struct VoxConnectorReply {
  uint32_t size;
  uint32_t signalClass;
  std::array<uint32_t, 4> reserved;
};
static_assert(sizeof(VoxConnectorReply) == 24);

struct VoxConflictingDisplay {
  uint32_t display;
  uint32_t sharesHardware;  // Bit 0
  std::array<uint32_t, 2> reserved;
};
static_assert(sizeof(VoxConflictingDisplay) == 16);

// Long enough for every other display of an instance.
struct VoxConflictingDisplaysReply {
  uint32_t size;
  uint32_t count;
  std::array<VoxConflictingDisplay, 7> conflicts;
  uint32_t reserved;
};
static_assert(sizeof(VoxConflictingDisplaysReply) == 124);

// Past the connector only for a display with a component-video dongle.
struct VoxDisplayDetailsReply {
  static constexpr uint32_t kBothFormatWordsValid = 3;  // The value of formatWordsValid

  uint32_t size;
  uint32_t signalClass;
  uint32_t connectorKind;
  uint32_t supportedFormats;
  uint32_t formatWordsValid;
  uint32_t dongleId;
  uint32_t dongleData;
  uint32_t centredTiming;  // Bit 0
  std::array<uint32_t, 16> reserved;
};
static_assert(sizeof(VoxDisplayDetailsReply) == 96);

struct VoxDisplayOptionRequest {
  uint32_t size;
  uint32_t operation;
  uint32_t value;
  uint32_t flags;
  std::array<uint32_t, 4> reserved;
};
static_assert(sizeof(VoxDisplayOptionRequest) == 32);

enum class DisplayClass : uint32_t { kCrt = 0, kTv = 1, kLcd = 2, kFlatPanel = 3, kComponentVideo = 4 };
inline constexpr uint32_t kDisplayClassCount = 7;

struct VoxDisplayInfoReply {
  uint32_t size;
  DisplayClass displayClass;
  uint32_t maxWidth;
  uint32_t maxHeight;
  uint32_t adjustments;
  uint32_t flags;
  uint32_t connector;
  uint32_t hotPlugSources;
};
static_assert(sizeof(VoxDisplayInfoReply) == 32);

namespace display_info_flag {
inline constexpr uint32_t kVideoEncoder = 0x1;
inline constexpr uint32_t kHotPlug = 0x2;
inline constexpr uint32_t kPictureControls = 0x4;
}  // namespace display_info_flag

// The user's limits when they are on; otherwise a reply gives the display's own.
struct VoxDisplayLimits {
  uint32_t size;
  uint32_t enabled;
  uint32_t width;
  uint32_t height;
  uint32_t refresh;
  uint32_t monitorInfoApplies;  // Bit 0: the next word counts.
  uint32_t keepMonitorInfo;     // Bit 0
  uint32_t reserved;
};
static_assert(sizeof(VoxDisplayLimits) == 32);

// VOX_ESC_DDC_I2C_ACCESS, in and out. The reply's data is what was read, and its read count how much of it there is.
struct VoxDdcAccessRecord {
  uint32_t size;
  uint32_t operation;
  uint32_t options;
  uint32_t writeCount;
  uint32_t readCount;
  std::array<uint32_t, 3> reserved;
  std::array<uint8_t, 256> data;
};
static_assert(sizeof(VoxDdcAccessRecord) == 288);

// ---- The overlay and the video services ----

struct VoxOverlayAcquireRequest {
  uint32_t size;
  uint32_t mode;  // 1 to 3; 3 is exclusive
  uint32_t reserved;
};
static_assert(sizeof(VoxOverlayAcquireRequest) == 12);

struct VoxBandwidthRequest {
  uint32_t size;
  std::array<uint32_t, 5> stream;  // Refresh and width first; the reservation keeps all five
  uint32_t type;                   // 1 or 2
  uint32_t reserved;
};
static_assert(sizeof(VoxBandwidthRequest) == 32);

struct VoxOverlayOwnerReply {
  uint32_t size;
  uint32_t deviceId;
  uint32_t reserved;
};
static_assert(sizeof(VoxOverlayOwnerReply) == 12);

// The table's bytes follow, up to the end of the reply.
struct VoxBiosTableReply {
  uint32_t size;
  uint32_t length;
};
static_assert(sizeof(VoxBiosTableReply) == 8);

struct VoxOverlayOptionsRequest {
  static constexpr uint32_t kCheckBandwidth = 0x1;  // Of flags
  static constexpr uint32_t kCheckHorizontalTime = 0x2;

  uint32_t size;
  uint32_t flags;
  uint32_t reserved;
};
static_assert(sizeof(VoxOverlayOptionsRequest) == 12);

struct VoxOverlayEnableRequest {
  uint32_t size;
  uint32_t flags;
  std::array<uint32_t, 2> reserved;
};
static_assert(sizeof(VoxOverlayEnableRequest) == 16);

// Bandwidths are fixed-point: a whole part, then a fraction in 1/256.
struct VoxOverlayModeInfoReply {
  uint32_t size;
  std::array<uint32_t, 2> bandwidthLimit;
  std::array<uint32_t, 2> bandwidthNeeded;
  std::array<uint32_t, 26> reserved0;
  VoxModeRecord mode;
  uint32_t displayTypes;
  uint32_t reserved1;
};
static_assert(sizeof(VoxOverlayModeInfoReply) == 152);

// The payload of VOX_ESC_OVERLAY_SET_DISPLAY_OFFSET, which starts with the access's flags rather than a size.
struct VoxRegisterAccessRequest {
  uint32_t flags;
  uint32_t index;  // Dword index
  uint32_t mask;
  uint32_t value;
  uint32_t shift;
  uint32_t readBackIndex;
  std::array<uint32_t, 3> reserved;
};
static_assert(sizeof(VoxRegisterAccessRequest) == 36);

// ---- Video playback ----

// A field that is 0 keeps the controller's value.
struct VoxPlaybackMode {
  static constexpr uint32_t kKeepMode = 0x1;  // Of flags
  static constexpr uint32_t kTvPlayback = 0x2;

  uint32_t size;
  uint32_t flags;
  uint32_t width;
  uint32_t height;
  uint32_t bitsPerPixel;
  uint32_t refresh;
  std::array<uint32_t, 4> reserved;
};
static_assert(sizeof(VoxPlaybackMode) == 40);

}  // namespace zrv
