// The records that VOX, the controller object and the display objects all speak: display types, modes and timings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/vox_mode.h"

namespace zrv::mini {

inline constexpr uint32_t kMaxControllers = 2;
inline constexpr uint32_t kMaxDisplays = 7;

// One bit for each kind of output; a set of displays is their union.
inline constexpr uint32_t VOX_DISPLAY_CRT = 0x01;
inline constexpr uint32_t VOX_DISPLAY_LCD = 0x02;
inline constexpr uint32_t VOX_DISPLAY_TV = 0x04;
inline constexpr uint32_t VOX_DISPLAY_DFP = 0x08;
inline constexpr uint32_t VOX_DISPLAY_CRT2 = 0x10;
inline constexpr uint32_t VOX_DISPLAY_DFP2 = 0x20;
inline constexpr uint32_t VOX_DISPLAY_CV = 0x40;

inline constexpr uint32_t kAnalogDisplays = VOX_DISPLAY_CRT | VOX_DISPLAY_CRT2;
inline constexpr uint32_t kFlatPanelDisplays = VOX_DISPLAY_DFP | VOX_DISPLAY_DFP2;
inline constexpr uint32_t kDigitalDisplays = kFlatPanelDisplays | VOX_DISPLAY_LCD;
inline constexpr uint32_t kAllDisplayTypes = kAnalogDisplays | kDigitalDisplays | VOX_DISPLAY_TV | VOX_DISPLAY_CV;

// Requests that travel above the display types in the display vector of a mode set.
namespace display_request {
inline constexpr uint32_t kCentredComponentTiming = 0x02000000;
inline constexpr uint32_t kPreferBuiltInTiming = 0x04000000;
inline constexpr uint32_t kKeepRefresh = 0x08000000;
inline constexpr uint32_t kExpansion = 0x20000000;  // Scale the mode to the panel.
}  // namespace display_request

// The bits of VoxModeRecord::flags that the objects read or write.
namespace mode_flag {
inline constexpr uint32_t kInterlaced = 0x0001;
inline constexpr uint32_t kNonStandard = 0x0080;  // Listed only on request.
inline constexpr uint32_t kWideAspect = 0x1000;   // Not 4:3.
inline constexpr uint32_t kKeepDisplayOffset = 0x2000;
inline constexpr uint32_t kNativeTiming = 0x8000;  // The timing may come from the BIOS or from the output.
}  // namespace mode_flag

namespace timing_flag {
inline constexpr uint16_t kDoubleScan = 0x01;  // The vertical values are already doubled.
inline constexpr uint16_t kInterlace = 0x02;
inline constexpr uint16_t kHSyncNegative = 0x04;
inline constexpr uint16_t kVSyncNegative = 0x08;
inline constexpr uint16_t kBuiltInPolarity = 0x10;  // Take the sync polarities from the matching built-in row.
inline constexpr uint16_t kLowResolution = 0x40;    // Carried along; nothing acts on it.
inline constexpr uint16_t kPanelMode = 0x1000;
inline constexpr uint16_t kSyncPolarities = kHSyncNegative | kVSyncNegative;
}  // namespace timing_flag

// A raster in pixels and lines.
struct ControllerTiming {
  uint16_t flags = 0;
  uint16_t hTotal = 0;
  uint16_t hDisplay = 0;
  uint16_t hSyncStart = 0;
  uint16_t hSyncWidth = 0;
  uint16_t vTotal = 0;
  uint16_t vDisplay = 0;
  uint16_t vSyncStart = 0;
  uint16_t vSyncWidth = 0;
  uint16_t pixelClock = 0;  // 10 kHz
  uint8_t hBorderA = 0;     // Characters of 8 pixels
  uint8_t reserved0 = 0;
  uint8_t hBorderB = 0;
  uint8_t reserved1 = 0;
  uint16_t vBorderA = 0;
  uint16_t vBorderB = 0;
  std::array<uint8_t, 4> reserved2{};

  constexpr bool HasRaster() const { return hTotal != 0 && hDisplay != 0 && vTotal != 0 && vDisplay != 0; }

  friend constexpr bool operator==(const ControllerTiming&, const ControllerTiming&) = default;
};
static_assert(sizeof(ControllerTiming) == 32);

// What VOX knows of one display's preferred or native timing.
struct DisplayTimingRecord {
  uint32_t reserved0;
  uint32_t displayType;
  uint32_t panelWidth;
  uint32_t panelHeight;
  uint32_t reserved1;
  ControllerTiming timing;
};
static_assert(sizeof(DisplayTimingRecord) == 52);

using DisplayTimingRecords = std::array<DisplayTimingRecord, kMaxDisplays>;

struct AdjustmentRange {
  int32_t defaultValue;
  int32_t minimum;
  int32_t maximum;
  int32_t step;

  constexpr bool Contains(int32_t value) const { return value >= minimum && value <= maximum; }

  friend constexpr bool operator==(const AdjustmentRange&, const AdjustmentRange&) = default;
};
static_assert(sizeof(AdjustmentRange) == 16);

namespace timing_adjust_flag {
inline constexpr uint32_t kDefaultHSize = 0x01;
inline constexpr uint32_t kDefaultVSize = 0x02;
inline constexpr uint32_t kDefaultHPosition = 0x04;
inline constexpr uint32_t kDefaultVPosition = 0x08;
inline constexpr uint32_t kNativeRefresh = 0x10;
inline constexpr uint32_t kDefaultSize = kDefaultHSize | kDefaultVSize;
inline constexpr uint32_t kDefaultPosition = kDefaultHPosition | kDefaultVPosition;
}  // namespace timing_adjust_flag

// A change that an output asks of its running controller. The totals are register values; a zero field asks for
// nothing.
struct DisplayTimingAdjust {
  uint16_t hTotal = 0;
  uint16_t hSyncStart = 0;
  uint16_t vTotal = 0;
  uint16_t vSyncStart = 0;
  uint16_t referenceDivider = 0;
  uint16_t feedbackDivider = 0;
  uint16_t fraction = 0;
  uint8_t postDivider = 0;
  uint16_t pixelClock = 0;  // 10 kHz
  uint32_t flags = 0;
};

}  // namespace zrv::mini
