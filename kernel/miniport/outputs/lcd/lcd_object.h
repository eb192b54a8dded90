// The built-in panel of a notebook, on the LVDS transmitter or behind the external digital port. All that is known of
// it comes from the video BIOS.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "common/flags.h"
#include "kernel/miniport/outputs/builder.h"
#include "kernel/miniport/outputs/ddc_lines.h"

namespace zrv::mini {

enum class LcdRule : uint32_t { kFollowLid = 0x1, kBiosDpms = 0x2, kBlankDelay = 0x4, kJitterPath = 0x8 };

// DDC lines on general-purpose pins, which are borrowed for one transaction at a time.
struct LcdGpioLines {
  struct Saved {
    uint32_t select;
    uint32_t value;
    uint32_t drive;
  };

  GpioBank bank;
  std::array<uint32_t, 2> pins;  // Data, then clock
  std::optional<Saved> saved;
};

struct LcdObjectData : DisplayObjectData {
  Flags<LcdRule> rules;
  bool biosControlsOutputs = false;
  BiosPanelInfo panel;
  DdcLines ddc;
  std::optional<LcdGpioLines> gpioDdc;

  uint32_t controller = 0;
  uint32_t displayVector = 0;  // Of the controller, when the last mode set told it
  uint32_t refresh = 0;        // 0 before the first mode set
  uint32_t pixelClock = 0;
  TimingAdjustProc adjust = nullptr;
  void* adjustContext = nullptr;

  bool Has(LcdRule rule) const { return rules.Has(rule); }
};

// ---- Power ----

bool LcdIsPanelOn(const LcdObjectData& lcd);
bool LcdDetect(const LcdObjectData& lcd);
void LcdEnableOutput(LcdObjectData& lcd, uint32_t controller);
void LcdDisableOutput(const LcdObjectData& lcd, uint32_t controller);
void LcdSetPowerState(const LcdObjectData& lcd, uint32_t state);
void LcdBlank(const LcdObjectData& lcd, uint32_t controller, bool blank);

void LcdPowerLvdsUp(const LcdObjectData& lcd);
void LcdPowerLvdsDown(const LcdObjectData& lcd);

// ---- Spread spectrum, which smears the LVDS clock to lower its emissions ----

// With the panel off.
void LcdStartSpreadSpectrum(const LcdObjectData& lcd);
void LcdStopSpreadSpectrum(const LcdObjectData& lcd);
// With the panel on, after its controller or its company there has changed.
void LcdRerouteSpreadSpectrum(const LcdObjectData& lcd);

// ---- Modes ----

bool LcdIsModeSupported(const LcdObjectData& lcd, const VoxModeRecord& mode);
uint32_t LcdGetNativeModes(const LcdObjectData& lcd, std::span<VoxModeRecord> modes);
bool LcdGetNativeTiming(const LcdObjectData& lcd, const VoxModeRecord& mode, ControllerTiming& timing);
bool LcdSetMode(LcdObjectData& lcd, VoxModeRecord& mode, uint32_t controller, TimingAdjustProc adjust, void* context);
bool LcdSetModeExtended(LcdObjectData& lcd, VoxModeRecord& mode, uint32_t controller, TimingAdjustProc adjust,
                        void* context, uint32_t displayVector);
uint32_t LcdGetRefreshRates(const LcdObjectData& lcd, RefreshRateList& list, uint32_t capacity);
void LcdSetRefreshRate(LcdObjectData& lcd, uint32_t refresh);

// ---- DDC ----

// Returns whether the panel has DDC lines.
bool LcdReadDdcDescription(LcdObjectData& lcd, const AdapterInfoRecord& adapter);
void LcdFillDdcSlots(const LcdObjectData& lcd, DisplayObjectInterface& table);

}  // namespace zrv::mini
