// The payloads and replies of the VOX escape functions. A reply's first word is its size.
#pragma once

#include <array>
#include <cstdint>

namespace zrv {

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

// The payload or reply of every function that moves a single value.
struct VoxValueRecord {
  uint32_t size = sizeof(VoxValueRecord);
  uint32_t value = 0;
};
static_assert(sizeof(VoxValueRecord) == 8);

struct VoxRegistrySetting {
  uint32_t size;
  std::array<char, 256> name;
  uint32_t length;
  std::array<uint8_t, 1024> data;
};
static_assert(sizeof(VoxRegistrySetting) == 1288);

enum class VoxFeatureFlag : uint32_t {
  kDisplaysRestrictModes = 1,
  kRestrictToLowest = 2,
  kRestrictLargeDesktop = 3,
  kPseudoLargeDesktop = 4,  // Read only.
  kDriverModePruning = 5,
  kLowBatteryEvent = 6,  // Write only.
};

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

// Payload word 1 of VOX_ESC_GET_DISPLAY_MAPPING; word 2 is a display vector. The reply holds a selection record.
enum class VoxMappingKind : uint32_t { kRedetect = 1, kByConnected = 2, kBySelected = 3, kCurrent = 4 };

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
