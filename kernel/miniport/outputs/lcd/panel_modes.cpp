// The modes and refresh rates that the built-in panel shows.
#include <algorithm>

#include "kernel/miniport/jqh/timing_tables.h"
#include "kernel/miniport/outputs/lcd/lcd_object.h"

namespace zrv::mini {
namespace {

// At this rate the controller's own table already offers the smaller modes.
constexpr uint32_t kStandardRefresh = 60;

// Answers mode queries from the BIOS panel description and remembers the last mode set. LcdSetMode
// writes no register: it stores the controller, callback, refresh and pixel clock, from which
// LcdSetRefreshRate later has the controller reprogrammed. ModeOf turns a BIOS entry into a mode
// record: 400 scan lines at a double-scanned width become a height of 200, and 1280 by 800 is
// marked wide because 1280 * 3 = 3840 differs from 800 * 4 = 3200.
VoxModeRecord ModeOf(const BiosPanelMode& entry, uint32_t refresh) {
  const uint32_t height = IsDoubleScanned(entry.width) ? entry.scanLines / 2 : entry.scanLines;
  const uint32_t aspect = entry.width * 3 != height * 4 ? mode_flag::kWideAspect : 0;
  return {mode_flag::kNativeTiming | aspect, entry.width, height, 0, refresh};
}

}  // namespace

bool LcdIsModeSupported(const LcdObjectData& lcd, const VoxModeRecord& mode) {
  return lcd.panel.FindMode(mode).has_value();
}

uint32_t LcdGetNativeModes(const LcdObjectData& lcd, std::span<VoxModeRecord> modes) {
  const BiosPanelInfo& panel = lcd.panel;
  if (modes.empty() || !panel.ModeAt(0)) return 0;
  // The panel's own mode comes first and without the native-timing flag that ModeOf gives the
  // others.
  modes[0] = {.width = panel.width, .height = panel.height, .refresh = panel.refresh};
  uint32_t count = 1;
  if (panel.refresh == kStandardRefresh) return count;
  // Starts at entry 0 because modes[0] was built from the panel's size, not from an entry. `index`
  // runs ahead of `count` when an unusable entry is skipped.
  for (uint32_t index = 0; const auto entry = panel.ModeAt(index); ++index) {
    if (count == modes.size()) break;
    if (entry->usable && entry->width != 0 && entry->scanLines != 0) modes[count++] = ModeOf(*entry, panel.refresh);
  }
  return count;
}

bool LcdGetNativeTiming(const LcdObjectData& lcd, const VoxModeRecord& mode, ControllerTiming& timing) {
  const auto entry = lcd.panel.FindMode(mode);
  if (entry) timing = ToControllerTiming(entry->centred);
  return entry.has_value();
}

bool LcdSetMode(LcdObjectData& lcd, VoxModeRecord& mode, uint32_t controller, TimingAdjustProc adjust, void* context) {
  const auto entry = lcd.panel.FindMode(mode);
  lcd.controller = controller;
  lcd.adjust = adjust;
  lcd.adjustContext = context;
  lcd.refresh = lcd.panel.refresh;
  // A mode that is not found still replaces the stored state, but its clock of 0 makes
  // LcdSetRefreshRate return early.
  lcd.pixelClock = entry ? entry->centred.pixelClock : 0;
  return entry.has_value();
}

bool LcdSetModeExtended(LcdObjectData& lcd, VoxModeRecord& mode, uint32_t controller, TimingAdjustProc adjust,
                        void* context, uint32_t displayVector) {
  lcd.displayVector = displayVector;
  return LcdSetMode(lcd, mode, controller, adjust, context);
}

uint32_t LcdGetRefreshRates(const LcdObjectData& lcd, RefreshRateList& list, uint32_t capacity) {
  list.nativeRefresh = lcd.panel.refresh;
  list.count = 0;
  // The test is `<=` because the caller has room for capacity + 1 rates: a capacity of 3 allows
  // four. The size of the array is the second limit.
  for (uint32_t code = 0; code < kRefreshCodeCount && list.count <= capacity && list.count < list.rates.size();
       ++code) {
    const uint32_t rate = JqhRefreshFromCode(code);
    // Only rates below the native one are listed, which is reported in its own field.
    if (rate < lcd.panel.refresh && lcd.panel.AcceptsRefresh(rate)) list.rates[list.count++] = rate;
  }
  return list.count;
}

void LcdSetRefreshRate(LcdObjectData& lcd, uint32_t refresh) {
  const auto code = JqhRefreshToCode(refresh);
  if (!code || lcd.refresh == 0 || lcd.pixelClock == 0 || lcd.adjust == nullptr) return;
  // Scaled from the rate in use, so clock and refresh must change together: 6500 at 60 becomes
  // 6500 * 50 / 60 = 5416 at 50, with the remainder dropped.
  lcd.pixelClock = lcd.pixelClock * refresh / lcd.refresh;
  lcd.refresh = refresh;
  lcd.WriteField<bios_panel_state::RefreshCode>(bios_panel_state::kRegister, *code);

  DisplayTimingAdjust adjust{
      .pixelClock = static_cast<uint16_t>(std::min<uint32_t>(lcd.pixelClock, UINT16_MAX)),
      .flags = refresh == lcd.panel.refresh ? timing_adjust_flag::kNativeRefresh : 0,
  };
  // LVDS stays off while the callback changes the clock. Because it was off, LcdPowerLvdsUp then
  // starts any spread spectrum afresh, from the new clock.
  LcdPowerLvdsDown(lcd);
  lcd.adjust(lcd.adjustContext, lcd.controller, adjust);
  LcdPowerLvdsUp(lcd);
}

}  // namespace zrv::mini
