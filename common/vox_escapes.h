// The VOX escape functions, by which user-mode tools and the miniport itself configure the displays. A request is an
// EscapePacketHeader, whose last word is the view, and a payload; the records are in vox_escape_records.h.
#pragma once

#include <cstdint>

namespace zrv {

enum class VoxStatus : uint32_t {
  kDone = 0,
  kDoneAtNextModeSet = 1,
  kNotSupported = 2,
  kNotFound = 3,  // Also a value out of range.
  kInputTooShort = 4,
  kOutputTooShort = 5,
  kRefused = 6,  // A bad index or view, or not allowed in the present state.
  kFailed = 7,
  kValidAfterChange = 9,
};

// A code's family is its third byte: 0x11 the adapter, 0x12 controllers, 0x13 displays, 0x14 overlay and playback.
inline constexpr uint32_t kVoxFirstFamily = 0x11;
inline constexpr uint32_t kVoxLastFamily = 0x14;
constexpr uint32_t VoxFamilyOf(uint32_t code) { return code >> 16; }
constexpr bool IsVoxEscape(uint32_t code) {
  return VoxFamilyOf(code) >= kVoxFirstFamily && VoxFamilyOf(code) <= kVoxLastFamily;
}

// The adapter
inline constexpr uint32_t VOX_ESC_GET_VERSION = 0x110000;
inline constexpr uint32_t VOX_ESC_GET_ADAPTER_INFO = 0x110001;
inline constexpr uint32_t VOX_ESC_DETECT_DISPLAYS = 0x110002;
inline constexpr uint32_t VOX_ESC_GET_VIEW_CONTROLLERS = 0x110003;
inline constexpr uint32_t VOX_ESC_GET_REGISTRY_PATH = 0x110004;
inline constexpr uint32_t VOX_ESC_GET_NEXT_REGISTRY_SETTING = 0x110005;
inline constexpr uint32_t VOX_ESC_GET_SAVED_CONTROLLER_DISPLAYS = 0x110006;
inline constexpr uint32_t VOX_ESC_GET_VIEW_REGISTRY_NAMES = 0x110007;
inline constexpr uint32_t VOX_ESC_GET_SUGGESTED_SELECTION = 0x110009;
inline constexpr uint32_t VOX_ESC_GET_FEATURE_FLAG = 0x11000A;
inline constexpr uint32_t VOX_ESC_SET_FEATURE_FLAG = 0x11000B;
inline constexpr uint32_t VOX_ESC_GET_POWER_STATES = 0x11000C;
inline constexpr uint32_t VOX_ESC_GET_CURRENT_POWER_STATE = 0x11000D;
inline constexpr uint32_t VOX_ESC_SET_POWER_STATE = 0x11000E;
inline constexpr uint32_t VOX_ESC_GET_POWER_OPTIONS = 0x11000F;
inline constexpr uint32_t VOX_ESC_SET_POWER_OPTIONS = 0x110010;
inline constexpr uint32_t VOX_ESC_GET_VIEW_POWER_INFO = 0x110011;
inline constexpr uint32_t VOX_ESC_QUEUE_MESSAGE = 0x110012;
inline constexpr uint32_t VOX_ESC_GET_CLOCK_INFO = 0x110013;
inline constexpr uint32_t VOX_ESC_SET_CLOCKS = 0x110014;
inline constexpr uint32_t VOX_ESC_GET_TMDS_OPTION_SUPPORT = 0x110015;
inline constexpr uint32_t VOX_ESC_GET_TMDS_OPTION_RANGE = 0x110016;
inline constexpr uint32_t VOX_ESC_GET_TMDS_OPTION = 0x110017;
inline constexpr uint32_t VOX_ESC_SET_TMDS_OPTION = 0x110018;
inline constexpr uint32_t VOX_ESC_GET_POWER_SOURCE_SETTINGS = 0x110019;
inline constexpr uint32_t VOX_ESC_GET_DISPLAY_MAPPING = 0x11001A;
inline constexpr uint32_t VOX_ESC_GET_POWER_FEATURES = 0x11001B;
inline constexpr uint32_t VOX_ESC_GET_POWER_EVENT_SETTINGS = 0x11001C;
inline constexpr uint32_t VOX_ESC_SET_POWER_EVENT_SETTINGS = 0x11001D;

// The controller that the index names
inline constexpr uint32_t VOX_ESC_GET_CONTROLLER_DISPLAY_TYPES = 0x120000;
inline constexpr uint32_t VOX_ESC_GET_CONTROLLER_CAPS = 0x120001;
inline constexpr uint32_t VOX_ESC_GET_CONTROLLER_CONFIG = 0x120002;
inline constexpr uint32_t VOX_ESC_SET_CONTROLLER_CONFIG = 0x120003;
inline constexpr uint32_t VOX_ESC_FIND_MODE = 0x120004;
inline constexpr uint32_t VOX_ESC_TEST_CONTROLLER_CONFIG = 0x120005;
inline constexpr uint32_t VOX_ESC_GET_CONTROLLER_GAMMA = 0x120006;
inline constexpr uint32_t VOX_ESC_SET_CONTROLLER_GAMMA = 0x120007;
inline constexpr uint32_t VOX_ESC_VALIDATE_DISPLAY_MAPPING = 0x120008;
inline constexpr uint32_t VOX_ESC_ENUM_CONTROLLER_MODE = 0x120009;
inline constexpr uint32_t VOX_ESC_GET_CONTROLLER_TIMING = 0x12000A;
inline constexpr uint32_t VOX_ESC_GET_CONTROLLER_GAMMA16 = 0x12000B;
inline constexpr uint32_t VOX_ESC_SET_CONTROLLER_GAMMA16 = 0x12000C;
inline constexpr uint32_t VOX_ESC_GET_OVERLAY_ADJUSTMENT_RANGE = 0x12000D;
inline constexpr uint32_t VOX_ESC_GET_OVERLAY_ADJUSTMENT = 0x12000E;
inline constexpr uint32_t VOX_ESC_SET_OVERLAY_ADJUSTMENT = 0x12000F;
inline constexpr uint32_t VOX_ESC_CONTROLLER_QUERY = 0x120010;

// The display that the index names
inline constexpr uint32_t VOX_ESC_GET_DISPLAY_INFO = 0x130000;
inline constexpr uint32_t VOX_ESC_GET_DISPLAY_ADJUSTMENT_RANGES = 0x130001;
inline constexpr uint32_t VOX_ESC_GET_DISPLAY_ADJUSTMENT = 0x130002;
inline constexpr uint32_t VOX_ESC_SET_DISPLAY_ADJUSTMENT = 0x130003;
inline constexpr uint32_t VOX_ESC_GET_DISPLAY_TIMING_OVERRIDE = 0x130004;
inline constexpr uint32_t VOX_ESC_GET_DISPLAY_LIMITS = 0x130005;
inline constexpr uint32_t VOX_ESC_SET_DISPLAY_LIMITS = 0x130006;
inline constexpr uint32_t VOX_ESC_DISPLAY_QUERY = 0x130007;
inline constexpr uint32_t VOX_ESC_GET_ADJUSTMENT_KIND_RANGE = 0x130008;
inline constexpr uint32_t VOX_ESC_GET_ADJUSTMENT_KIND = 0x130009;
inline constexpr uint32_t VOX_ESC_SET_ADJUSTMENT_KIND = 0x13000A;
inline constexpr uint32_t VOX_ESC_GET_REFRESH_RATES = 0x13000B;
inline constexpr uint32_t VOX_ESC_GET_REFRESH_RATE = 0x13000C;
inline constexpr uint32_t VOX_ESC_SET_REFRESH_RATE = 0x13000D;
inline constexpr uint32_t VOX_ESC_GET_DISPLAY_EDID = 0x13000E;
inline constexpr uint32_t VOX_ESC_DDC_I2C_ACCESS = 0x13000F;
inline constexpr uint32_t VOX_ESC_GET_CONNECTOR = 0x130010;
inline constexpr uint32_t VOX_ESC_GET_CONFLICTING_DISPLAYS = 0x130011;
inline constexpr uint32_t VOX_ESC_GET_DISPLAY_DETAILS = 0x130012;
inline constexpr uint32_t VOX_ESC_SET_DISPLAY_OPTION = 0x130013;

// Overlay and video playback
inline constexpr uint32_t VOX_ESC_OVERLAY_GET_VERSION = 0x140000;
inline constexpr uint32_t VOX_ESC_OVERLAY_ACQUIRE = 0x140001;
inline constexpr uint32_t VOX_ESC_OVERLAY_RESERVE_BANDWIDTH = 0x140002;
inline constexpr uint32_t VOX_ESC_OVERLAY_RELEASE = 0x140003;
inline constexpr uint32_t VOX_ESC_OVERLAY_FREE_BANDWIDTH = 0x140004;
inline constexpr uint32_t VOX_ESC_OVERLAY_GET_OWNER = 0x140005;
inline constexpr uint32_t VOX_ESC_OVERLAY_GET_BIOS_TABLE = 0x140006;
inline constexpr uint32_t VOX_ESC_OVERLAY_GET_BIOS_TABLE2 = 0x140007;
inline constexpr uint32_t VOX_ESC_OVERLAY_SET_OPTIONS = 0x14000A;
inline constexpr uint32_t VOX_ESC_OVERLAY_ENABLE = 0x140010;
inline constexpr uint32_t VOX_ESC_OVERLAY_GET_MODE_INFO = 0x140011;
inline constexpr uint32_t VOX_ESC_OVERLAY_SET_DISPLAY_OFFSET = 0x140012;
inline constexpr uint32_t VOX_ESC_OVERLAY_TEST_CONTROLLER_MODE = 0x140017;
inline constexpr uint32_t VOX_ESC_OVERLAY_SET_CONTROLLER_MODE = 0x140018;
inline constexpr uint32_t VOX_ESC_OVERLAY_RESTORE_CONTROLLER_MODE = 0x140019;

}  // namespace zrv
