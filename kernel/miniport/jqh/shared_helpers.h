// What the controller library does for the output libraries directly, outside its operation table.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "kernel/miniport/jqh/bios_tables.h"
#include "kernel/miniport/jqh/chip_access.h"

namespace zrv::mini {

// Rounds to nearest. A zero divisor, which only a blank register or a damaged BIOS supplies, gives 0.
constexpr uint32_t JqhDivRound(uint64_t value, uint64_t divisor) {
  return divisor == 0 ? 0 : static_cast<uint32_t>((value + divisor / 2) / divisor);
}

// A fraction in 1/256 to the nearest fifth, and at most 4/5.
constexpr uint32_t JqhLevelOfValue(uint32_t fraction) {
  constexpr uint32_t kFifth = 51;
  constexpr uint32_t kHighestLevel = 4;
  return std::min((fraction + kFifth / 2 - 1) / kFifth, kHighestLevel);
}

// ---- Registry ----

// 0 when the value is absent.
uint32_t JqhReadRegistryDword(LibraryServiceContext& service, const char* name);
// Whether the video BIOS, not the driver, switches the outputs.
bool JqhIsBiosDisplayControlEnabled(LibraryServiceContext& service);
bool JqhReadCvUsesDacx(LibraryServiceContext& service, bool byDefault);
// Non-zero on a test bench, where parts of the chip are missing.
uint32_t JqhReadTestEnvironment(LibraryServiceContext& service);
// What the second DAC's control register takes on the first chips that had one.
uint32_t JqhEarlySecondDacControl(LibraryServiceContext& service, uint32_t chipStep);

// ---- DDC ----

struct DdcLineSet {
  struct Line {
    uint32_t driveMask;
    uint32_t outputMask;
    uint32_t inputMask;
  };

  ChipRegister reg;
  std::array<Line, 2> lines;  // Data, then clock
};

// The BIOS numbers the line sets from 1 to 4.
std::optional<DdcLineSet> JqhGetDdcLineRecord(uint32_t number);

// ---- The video BIOS ----

namespace display_bios_function {
inline constexpr uint32_t kNotifyRouting = 0xA08B;
inline constexpr uint32_t kOutputPower = 0xA08E;
inline constexpr uint32_t kDisplayQuery = 0xA08F;
}  // namespace display_bios_function

// The registers after the call, or nothing when there is no BIOS to call.
std::optional<VIDEO_X86_BIOS_ARGUMENTS> JqhCallBios(LibraryServiceContext& service, uint32_t function, uint32_t bx,
                                                    uint32_t cx = 0);

// The BIOS has its own bits for the display types.
uint32_t JqhToBiosDisplays(uint32_t displayTypes);
uint32_t JqhFromBiosDisplays(uint32_t biosDisplays);

// Why an output is switched: the BIOS treats power management apart from a change of routing.
enum class SwitchReason : uint32_t { kRouting = 0x00, kPowerState = 0x80 };

bool JqhCallPanelBios(LibraryServiceContext& service, uint32_t displayType, bool on, SwitchReason reason);

// ---- Clocks and the built-in panel ----

// Both positions count characters.
void JqhSetHalfClockBit(const ChipAccess& chip, uint32_t controller, uint32_t displayEnd, uint32_t syncStart);

void JqhResetPanelPll(const ChipAccess& chip);

// Holds the way from a controller to the panel still while the panel's clock path is changed.
class [[nodiscard]] QuietPanelPath {
 public:
  QuietPanelPath(const ChipAccess& chip, uint32_t controller)
      : gating_(chip, kFirstCrtc.clockSource, 0, pixel_clock_source::kGating),
        verticalStretch_(chip, panel_scaler::kVertical, panel_scaler::kStretch),
        horizontalStretch_(chip, panel_scaler::kHorizontal, panel_scaler::kStretch),
        pixelFormat_(chip, Crtc(controller).control, crtc_control::PixelFormat::kMask) {}

 private:
  ScopedBits<ClockRegister> gating_;
  ScopedBits<ChipRegister> verticalStretch_;
  ScopedBits<ChipRegister> horizontalStretch_;
  ScopedBits<ChipRegister> pixelFormat_;
};

// How long the panel must stay off before it is touched again.
void JqhWaitPanelPowerDown(const BiosPanelInfo& panel);

// Powers the panel down so that its pixel clock may change.
void JqhSequencePanelPll(const ChipAccess& chip, uint32_t controller, const BiosPanelInfo& panel, bool biosControl);

}  // namespace zrv::mini
