// The built-in panel's DDC lines: one of the chip's line sets, or two general-purpose pins.
#include <utility>

#include "kernel/miniport/outputs/lcd/lcd_object.h"

namespace zrv::mini {
namespace {

#pragma pack(push, 1)
// Finds the DDC lines that the BIOS describes for the panel and fills the table with operations to
// match. LcdReadDdcDescription must run first: it gives gpioDdc a value for a pair of pins and
// leaves it empty for a line set, and LcdFillDdcSlots goes by that. On pins, a transaction is
// BorrowPins, then ReadPin and WritePin, then ReturnPins, with the earlier register contents held
// in `saved` meanwhile. The record is packed to match the BIOS layout.
struct DdcDescription {
  uint8_t reserved[2];
  uint8_t kind;  // A line set's number, or one of the two below
  uint32_t clockPin;
  uint32_t dataPin;
};
static_assert(sizeof(DdcDescription) == 11);
#pragma pack(pop)

constexpr uint8_t kOnPadPins = 5;
constexpr uint8_t kOnMediaPins = 6;

bool BorrowPins(LcdObjectData& lcd) {
  auto& [bank, pins, saved] = *lcd.gpioDdc;
  // Saved before the first change, or ReturnPins would put back our own settings.
  saved = {lcd.Read(bank.select), lcd.Read(bank.value), lcd.Read(bank.drive)};
  lcd.SetBits(bank.select, pins[0] | pins[1]);
  // With the output value at 0, WritePin needs to touch only the drive register.
  lcd.ClearBits(bank.value, pins[0] | pins[1]);
  return true;
}

bool ReadPin(const LcdObjectData& lcd, DdcLine line) {
  return lcd.AnySet(lcd.gpioDdc->bank.input, lcd.gpioDdc->pins[IndexOf(line)]);
}

void WritePin(const LcdObjectData& lcd, bool level, DdcLine line) {
  // The lines are open-drain: a low level drives the pin with the 0 from BorrowPins, and a high
  // level stops driving so that the line is pulled up.
  lcd.AssignBits(lcd.gpioDdc->bank.drive, lcd.gpioDdc->pins[IndexOf(line)], !level);
}

void ReturnPins(LcdObjectData& lcd, bool) {
  const GpioBank& bank = lcd.gpioDdc->bank;
  // Emptying `saved` makes a second call without a new BorrowPins do nothing.
  const auto saved = std::exchange(lcd.gpioDdc->saved, std::nullopt);
  if (!saved) return;
  lcd.Write(bank.drive, saved->drive);
  lcd.Write(bank.value, saved->value);
  lcd.Write(bank.select, saved->select);
}

// The panel has one pair of lines, which was chosen when the object was built.
bool HasNoFurtherConnector(void*, uint32_t) { return false; }

}  // namespace

bool LcdReadDdcDescription(LcdObjectData& lcd, const AdapterInfoRecord& adapter) {
  const auto description = JqhFindPowerGpioList(adapter, kPanelDdcLink).Get<DdcDescription>(0);
  if (!description || description->kind == 0) return false;
  if (description->kind == kOnPadPins || description->kind == kOnMediaPins) {
    // The record has the clock pin first, but `pins` is indexed by DdcLine, where data is 0.
    lcd.gpioDdc = {description->kind == kOnPadPins ? kPadGpio : kMediaGpio,
                   {description->dataPin, description->clockPin}};
  } else {
    lcd.ddc.Select(description->kind);
  }
  return true;
}

void LcdFillDdcSlots(const LcdObjectData& lcd, DisplayObjectInterface& table) {
  table.DisplaySetConnector = HasNoFurtherConnector;
  if (lcd.gpioDdc) {
    table.DisplayDdcPreQuery = kSlot<BorrowPins>;
    table.DisplayDdcReadLine = kSlot<ReadPin>;
    table.DisplayDdcWriteLine = kSlot<WritePin>;
    table.DisplayDdcPostQuery = kSlot<ReturnPins>;
  } else {
    table.DisplayDdcPreQuery = kSlot<DdcPreQuery<LcdObjectData>>;
    table.DisplayDdcReadLine = kSlot<DdcReadLine<LcdObjectData>>;
    table.DisplayDdcWriteLine = kSlot<DdcWriteLine<LcdObjectData>>;
    // Filled even with nothing to hand back, because the post-query bit below is announced for
    // both kinds of lines.
    table.DisplayDdcPostQuery = JqhDoNothing;
  }
  table.ObjectFlags |= display_object_flag::kOwnDdcLines;
  table.FeatureCaps |= VOX_DISPLAY_FEATURE_CONNECTOR_SELECT | VOX_DISPLAY_FEATURE_DDC_PRE |
                       VOX_DISPLAY_FEATURE_DDC_READ | VOX_DISPLAY_FEATURE_DDC_WRITE | VOX_DISPLAY_FEATURE_DDC_POST;
}

}  // namespace zrv::mini
