// The video BIOS's display tables: where the header points to them, and the built-in panel's description.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel/miniport/jqh/display_types.h"
#include "kernel/miniport/jqh/register_timing.h"
#include "kernel/miniport/support/adapter_info.h"
#include "kernel/miniport/support/bios_reader.h"

namespace zrv::mini {

// Offsets of 16-bit table pointers in the BIOS header.
namespace display_bios_pointer {
inline constexpr uint32_t kPllBlock = 48;
inline constexpr uint32_t kTmdsTable = 52;
inline constexpr uint32_t kModeInfo = 54;
inline constexpr uint32_t kOutputInfo = 56;
inline constexpr uint32_t kPanelInfo = 64;
inline constexpr uint32_t kPowerAndGpio = 66;
inline constexpr uint32_t kPanelEdid = 76;
inline constexpr uint32_t kConnectorTable = 80;
inline constexpr uint32_t kClockTable = 90;
}  // namespace display_bios_pointer

// The lists that the power and GPIO table points to. Each came with one revision of that table.
struct PowerGpioLink {
  uint32_t pointer;
  uint8_t sinceRevision;
};
inline constexpr PowerGpioLink kPowerLevelLink{17, 3};
inline constexpr PowerGpioLink kGpioListLink{19, 4};
inline constexpr PowerGpioLink kPanelDdcLink{21, 5};
inline constexpr PowerGpioLink kPanelPowerLink{23, 6};

// Each of these is empty when the BIOS has no such table, or too old a one.
BiosReader JqhBiosHeader(const AdapterInfoRecord& adapter);
BiosReader JqhFindBiosTmdsTable(const AdapterInfoRecord& adapter);
BiosReader JqhFindPowerGpioList(const AdapterInfoRecord& adapter, PowerGpioLink link);

// The 5-bit codes by which the BIOS names a panel's refresh rates. A code without a rate gives 0.
inline constexpr uint32_t kRefreshCodeCount = 18;
uint32_t JqhRefreshFromCode(uint32_t code);
std::optional<uint32_t> JqhRefreshToCode(uint32_t refresh);

// One entry of the panel's mode list.
struct BiosPanelMode {
  uint32_t width;
  uint32_t scanLines;
  bool usable;
  CrtcRegisterTiming centred;
  BiosReader expanded;         // Empty when the mode cannot be expanded
  BiosReader expandedWithCrt;  // Empty unless a CRT on the same controller needs another raster
};

// All zero without a panel table.
struct BiosPanelInfo {
  static constexpr uint32_t kMaxModes = 25;

  // `format`
  static constexpr uint8_t kWideVerticalStretch = 0x04;
  static constexpr uint8_t kPulseSpreadStart = 0x08;
  static constexpr uint8_t kNoExpansion = 0x10;
  static constexpr uint8_t kSlowBacklight = 0x20;
  // `clockFlags`
  static constexpr uint8_t kCentreSpread = 0x01;
  static constexpr uint8_t kSpreadPll = 0x80;  // It needs the panel's own reference divider.

  BiosReader table;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t type = 0;
  uint8_t format = 0;
  uint8_t clockFlags = 0;
  bool lvds = false;
  uint32_t refresh = 0;
  uint32_t refreshMask = 0;  // One bit for each refresh code
  uint32_t powerDelayMs = 0;
  uint16_t referenceDivider = 0;
  uint16_t feedbackDivider = 0;
  uint8_t postDivider = 0;
  uint32_t spreadAmount = 0;  // Hundredths of a percent
  uint32_t spreadRate = 1;
  uint32_t spreadStep = 0;

  bool HasOwnDividers() const { return referenceDivider != 0 && feedbackDivider != 0; }
  bool AcceptsRefresh(uint32_t rate) const;
  // Nothing at the end of the list.
  std::optional<BiosPanelMode> ModeAt(uint32_t index) const;
  std::optional<BiosPanelMode> FindSize(uint32_t modeWidth, uint32_t modeHeight) const;
  // As FindSize, for a mode that fits the panel at a rate that the panel accepts.
  std::optional<BiosPanelMode> FindMode(const VoxModeRecord& mode) const;
  // The stretched raster of an entry, or nothing when it has none.
  std::optional<CrtcRegisterTiming> ExpandedTiming(const BiosPanelMode& mode, bool withCrt) const;
};

BiosPanelInfo JqhReadBiosPanelInfo(const AdapterInfoRecord& adapter);

}  // namespace zrv::mini
