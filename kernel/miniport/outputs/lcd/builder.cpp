// Builds the built-in panel's object.
#include <bit>

#include "common/boards.h"
#include "kernel/miniport/outputs/lcd/lcd_object.h"
#include "kernel/miniport/support/switches.h"

namespace zrv::mini {
namespace {

// Fills the operation table for the built-in panel. LcdCreateObject passes LcdFillInterface to the
// shared builder. LcdFillInterface refuses adapters without a connected panel they can drive, then
// reads the BIOS description and the switches into the object. Only after that are the slots
// filled, because which ones are offered depends on both. Each optional slot is set together with
// the capability bit that announces it.
constexpr char kBanner[] = "[ZRV LIB=KestrelLCD.LIB,73.15.0]";
constexpr uint32_t kTypes[] = {VOX_DISPLAY_LCD};

enum class Hook : uint32_t { kBlank = 0x1, kDpms = 0x100, kPanelModes = 0x200, kDdc = 0x400, kSetModeExtended = 0x800 };

constexpr SwitchRow kHooks[] = {
    OnByDefault("LCDHOOK_BLANK", Hook::kBlank),
    OnByDefault("LCDHOOK_DPMS", Hook::kDpms),
    OnByDefault("LCDHOOK_GETPANELMODES", Hook::kPanelModes),
    OnByDefault("LCDHOOK_READDDCINFO", Hook::kDdc),
    OnByDefault("LCDHOOK_SetModeExtended", Hook::kSetModeExtended),
};

// The hooks above are on unless switched off, while these rules change behaviour only when a
// switch asks for them.
constexpr SwitchRow kRules[] = {
    OffByDefault("KestrelLCD_FOLLOWLIDSTATE", LcdRule::kFollowLid),
    OffByDefault("KestrelLCD_USEVBIOSVESADPMS", LcdRule::kBiosDpms),
    OffByDefault("KestrelLCD_USEPANELBLANKDELAY", LcdRule::kBlankDelay),
    OffByDefault("KestrelLCD_ENABLESSJITTERDISPLAYPATH", LcdRule::kJitterPath),
};

// Four families qualify by family alone. Family 23 also needs kBoardPanel for its device id.
bool CanDrivePanel(const AdapterInfoRecord& adapter) {
  return FamilySet{7, 22, 43, 48}.Contains(adapter.ChipFamily) ||
         (adapter.ChipFamily == Family::k23 && BoardHas(adapter.DeviceId, kBoardPanel));
}

// The panel's own rate must be among the accepted ones, and at least one other known rate beside
// it. A mask of 0b101 has two bits and offers a choice, 0b100 does not. Bits from
// kRefreshCodeCount upwards are masked off and do not count.
bool HasChoiceOfRefresh(const BiosPanelInfo& panel) {
  constexpr uint32_t kKnownRates = (1u << kRefreshCodeCount) - 1;
  return panel.AcceptsRefresh(panel.refresh) && std::popcount(panel.refreshMask & kKnownRates) > 1;
}

void FillPowerSlots(Flags<Hook> hooks, DisplayObjectInterface& table) {
  table.DisplayDetect = kSlot<LcdDetect>;
  table.DisplayEnableOutput = kSlot<LcdEnableOutput>;
  table.DisplayDisableOutput = kSlot<LcdDisableOutput>;
  if (hooks.Has(Hook::kBlank)) {
    table.DisplayBlank = kSlot<LcdBlank>;
    table.AdjustCaps |= VOX_DISPLAY_CAP_BLANK;
  }
  if (hooks.Has(Hook::kDpms)) {
    table.DisplaySetDpms = kSlot<LcdSetPowerState>;
    table.AdjustCaps |= VOX_DISPLAY_CAP_DPMS;
  }
}

void FillModeSlots(const LcdObjectData& lcd, Flags<Hook> hooks, DisplayObjectInterface& table) {
  table.DisplayIsModeSupported = kSlot<LcdIsModeSupported>;
  table.DisplaySetMode = kSlot<LcdSetMode>;
  if (hooks.Has(Hook::kSetModeExtended)) {
    table.DisplaySetModeExtended = kSlot<LcdSetModeExtended>;
    table.FeatureCaps |= VOX_DISPLAY_FEATURE_SET_MODE_EX;
  }
  // One feature value announces both slots, so they are filled or left out together.
  if (hooks.Has(Hook::kPanelModes)) {
    table.DisplayGetNativeModes = kSlot<LcdGetNativeModes>;
    table.DisplayGetNativeTiming = kSlot<LcdGetNativeTiming>;
    table.FeatureCaps |= VOX_DISPLAY_FEATURE_NATIVE_MODES;
  }
  if (HasChoiceOfRefresh(lcd.panel)) {
    table.DisplayGetRefreshRates = kSlot<LcdGetRefreshRates>;
    table.DisplaySetRefreshRate = kSlot<LcdSetRefreshRate>;
    table.FeatureCaps |= VOX_DISPLAY_FEATURE_REFRESH_LIST;
  }
}

bool LcdFillInterface(LcdObjectData& lcd, const AdapterInfoRecord& adapter, DisplayObjectInterface& table) {
  // Refused before anything is written to the object or the table.
  if (!CanDrivePanel(adapter) || !lcd.AnySet(bios_connected::kRegister, bios_connected::kLcd)) return false;

  LibraryServiceContext& service = *lcd.service;
  lcd.banner = kBanner;
  lcd.workarounds = access_workaround::kUngateForPanel;
  if (adapter.ChipFamily == Family::k43) lcd.workarounds |= access_workaround::kSettleClockIndex;
  lcd.panel = JqhReadBiosPanelInfo(adapter);
  lcd.biosControlsOutputs = JqhIsBiosDisplayControlEnabled(service);
  lcd.rules = ReadFlags<LcdRule>(service, kRules, SwitchPolicy::kExactlyOne);
  const auto hooks = ReadFlags<Hook>(service, kHooks, SwitchPolicy::kExactlyOne);

  table.Name = "Kestrel LCD";
  // A plain assignment, so it has to come before LcdFillDdcSlots, which adds kOwnDdcLines to these
  // flags.
  table.ObjectFlags = display_object_flag::kBuiltInPanel;
  table.DefaultRefresh = lcd.panel.refresh;
  table.DisplayCreateNextObject = LcdCreateObject;
  FillPowerSlots(hooks, table);
  FillModeSlots(lcd, hooks, table);
  // The order inside the condition matters: LcdFillDdcSlots chooses its slots by what
  // LcdReadDdcDescription has left in the object.
  if (hooks.Has(Hook::kDdc) && LcdReadDdcDescription(lcd, adapter)) LcdFillDdcSlots(lcd, table);

  // The panel must not see the clock change under it when the first mode is set.
  table.ActiveAtStart = LcdIsPanelOn(lcd);
  // ActiveAtStart keeps the state from before this call. Switching off takes its route from the
  // panel description and biosControlsOutputs, so both must have been read by now.
  if (table.ActiveAtStart) LcdDisableOutput(lcd, lcd.controller);
  return true;
}

}  // namespace

bool LcdCreateObject(LibraryServiceContext& service, void* data, const AdapterInfoRecord& adapter,
                     DisplayObjectInterface& table) {
  return CreateDisplayObject(kTypes, LcdFillInterface, service, data, adapter, table);
}

}  // namespace zrv::mini
