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
  uint32_t overlayControllerCount;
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

// ---- Controllers ----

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

}  // namespace zrv
