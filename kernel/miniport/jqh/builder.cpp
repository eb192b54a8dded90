// Builds the controller object and fills its operation table with what the chip and the hooks allow.
#include <memory>

#include "common/boards.h"
#include "kernel/miniport/jqh/bandwidth.h"
#include "kernel/miniport/jqh/chip_clocks.h"
#include "kernel/miniport/jqh/configuration.h"
#include "kernel/miniport/jqh/mode_operations.h"
#include "kernel/miniport/jqh/object_slots.h"
#include "kernel/miniport/jqh/overlay.h"
#include "kernel/miniport/jqh/palette.h"
#include "kernel/miniport/jqh/pixel_clock.h"
#include "kernel/miniport/jqh/power_levels.h"
#include "kernel/miniport/jqh/shared_helpers.h"
#include "kernel/miniport/jqh/status.h"

namespace zrv::mini {
namespace {

namespace cap_a = controller_cap_a;
namespace cap_b = controller_cap_b;
using Table = ControllerObjectInterface;

constexpr char kBanner[] = "[ZRV LIB=KestrelJQH.LIB,73.15.1.1]";

// Controller 0 gets these bits on top of the family's own mode bits. Controller 1 gets the
// family's bits alone, and only on a chip with two controllers.
constexpr uint32_t kFirstControllerCaps = 0x6C | controller_mode_cap::kPrimary;

// These families gate two separate things: power levels, through OffersPowerLevels, and the system
// BIOS display query in FillStatusSlots. Adding a family here affects both.
constexpr FamilySet kPowerManagedFamilies{7, 23, 43, 48};
constexpr FamilySet kValueQueryFamilies{7, 43};
constexpr FamilySet kOriginRegisterFamilies{44, 45};
constexpr FamilySet kTileLineFamilies{5, 6, 7, 8, 22, 23, 42, 43};
// Families listed here get the panel size slot even when JqhHook::kSetDfpSize is clear; other
// families need the hook.
constexpr FamilySet kAlwaysDfpSizeFamilies{7, 22, 23};
constexpr FamilySet kPanelMayForbidExpansion{7, 43, 48};

bool IsOneOf(const JqhObjectData& jqh, FamilySet families) { return families.Contains(jqh.adapter.ChipFamily); }

// Fills the descriptive part of the table. The chip's own controller count and the count offered
// to the caller are kept apart: with kForceSingleController on a dual chip, ControllerCount is 1
// while DualControllerChip stays true and ModeCaps[1] still holds the family's bits.
void DescribeControllers(const JqhObjectData& jqh, const JqhFamilyDescription& family, Table& table) {
  const bool dual = jqh.Has(JqhChipFlag::kTwoControllers);
  table.Version = kControllerInterfaceVersion;
  table.Name = family.name;
  table.ControllerCount = dual && !jqh.Has(JqhRule::kForceSingleController) ? 2 : 1;
  table.DualControllerChip = dual;
  // The enable bit of controller 0 is consulted only on single-controller chips; a dual chip
  // reports false here whatever its controllers are doing.
  table.ActiveAtStart = !dual && jqh.IsControllerOn(0);
  // This is a plain assignment that replaces both entries, so the expansion and bandwidth
  // adjustments below have to come after it.
  table.ModeCaps = {kFirstControllerCaps | family.modeCaps | JqhReadBiosOverlayModes(jqh), dual ? family.modeCaps : 0};

  if (jqh.Has(JqhRule::kExpansion)) {
    table.CapsA |= cap_a::kExpansion;
    // A panel can veto expansion only in the listed families. The veto withholds the mode bit of
    // controller 0, but the kExpansion bit in CapsA stays set, so the two bits answer different
    // questions.
    const bool forbidden =
        IsOneOf(jqh, kPanelMayForbidExpansion) && (jqh.panel.format & BiosPanelInfo::kNoExpansion) != 0;
    if (!forbidden) table.ModeCaps[0] |= controller_mode_cap::kExpansion;
  }
  // Only a value of exactly 1 takes effect. It removes the bandwidth check bit from both
  // controllers' mode bits and leaves the bandwidth slots themselves to FillBandwidthSlots.
  if (JqhReadRegistryDword(*jqh.service, "JQHOPTION_NOBWCALFORMODETABLE") == 1) {
    for (uint32_t& caps : table.ModeCaps) caps &= ~controller_mode_cap::kCheckBandwidth;
  }
}

// Installs the mode-setting entries. The first group is unconditional and has no capability bit.
// Each optional entry below is written in the same branch as its bit, and a clear hook leaves the
// slot as the caller's table had it, so a new optional entry should keep pointer and bit together.
void FillModeSlots(const JqhObjectData& jqh, Table& table) {
  table.ControllerInitializeHardware = JqhDoNothing;
  // The table hands out the same creation routine that is filling it, so a caller can build a
  // further object through this slot with its own data block and table.
  table.ControllerCreateNextObject = JqhCreateControllerObject;
  table.ControllerGetStartupMode = kSlot<JqhGetStartupMode>;
  table.ControllerIsModeSupported = kSlot<JqhIsModeSupported>;
  table.ControllerSetModeBasic = kSlot<JqhSetModeBasic>;
  table.ControllerProgramTiming = kSlot<JqhProgramTiming>;
  table.ControllerHook40 = JqhDoNothing;
  table.ControllerHook41 = JqhDoNothing;

  if (jqh.Has(JqhHook::kSetModeExtended)) {
    table.ControllerSetMode = kSlot<JqhSetMode>;
    table.CapsA |= cap_a::kSetModeExtended;
  }
  if (jqh.Has(JqhHook::kValidateMode)) {
    table.ControllerValidateMode = kSlot<JqhValidateMode>;
    table.CapsB |= cap_b::kValidateMode;
  }
  if (jqh.Has(JqhHook::kModeTiming)) {
    table.ControllerGetModeTiming = kSlot<JqhGetModeTiming>;
    table.CapsA |= cap_a::kModeTiming;
  }
  if (jqh.Has(JqhHook::kCrtcTimings)) {
    table.ControllerGetCrtcTimings = kSlot<JqhGetCrtcTimings>;
    table.CapsA |= cap_a::kCrtcTimings;
  }
  if (jqh.Has(JqhHook::kDeviceMapping)) {
    table.ControllerIsDeviceMappingSupported = JqhReturnTrue;
    table.CapsA |= cap_a::kDeviceMapping;
  }
}

void FillFlatPanelSlots(const JqhObjectData& jqh, Table& table) {
  // Either condition is enough: family 22 gets the slot without the hook, while family 43 gets it
  // only when the hook is set.
  if (jqh.Has(JqhHook::kSetDfpSize) || IsOneOf(jqh, kAlwaysDfpSizeFamilies)) {
    table.ControllerSetDfpSize = kSlot<JqhSetPanelSize>;
    table.CapsA |= cap_a::kDfpSize;
  }
  if (jqh.Has(JqhOutputCap::kReducedBlanking)) {
    table.ControllerGetReducedBlankingRange = kSlot<JqhGetReducedBlankingRange>;
    table.ControllerSetReducedBlanking = kSlot<JqhSetReducedBlanking>;
    table.CapsB |= cap_b::kGetReducedBlanking | cap_b::kSetReducedBlanking;
  }
  // Both the chip's output capability and the hook of the same name must be set; either one alone
  // leaves the two slots and both bits out.
  if (jqh.Has(JqhOutputCap::kCoherentMode) && jqh.Has(JqhHook::kCoherentMode)) {
    table.ControllerGetCoherentModeRange = kSlot<JqhGetCoherentModeRange>;
    table.ControllerSetCoherentMode = kSlot<JqhSetCoherentMode>;
    table.CapsB |= cap_b::kGetCoherentMode | cap_b::kSetCoherentMode;
  }
}

void FillScanOutSlots(const JqhObjectData& jqh, Table& table) {
  table.ControllerGetDisplayStart = kSlot<JqhGetDisplayStart>;
  // The capability is announced although the routine behind the slot has nothing to do, so a
  // caller that sees the bit can call the slot without a special case.
  if (jqh.Has(JqhHook::kDisplayOffset)) {
    table.ControllerSetDisplayOffset = JqhDoNothing;
    table.CapsA |= cap_a::kDisplayOffset;
  }
  if (IsOneOf(jqh, kOriginRegisterFamilies)) {
    table.ControllerGetOffsetRegisters = kSlot<JqhGetDisplayOffsetRegisters>;
    table.ControllerSetOffsetRegisters = kSlot<JqhSetDisplayOffsetRegisters>;
    table.CapsB |= cap_b::kGetOffsetRegisters | cap_b::kSetOffsetRegisters;
  }
  if (IsOneOf(jqh, kTileLineFamilies)) {
    table.ControllerSetOffsetControlBits = kSlot<JqhSetOffsetControlBits>;
    table.CapsB |= cap_b::kOffsetControlBits;
  }
}

// All or nothing: without the hook the limits, the slots and the capability bits are left
// untouched. With it, one limit is computed once and copied to each entry of BandwidthLimit.
void FillBandwidthSlots(const JqhObjectData& jqh, Table& table) {
  if (!jqh.Has(JqhHook::kBandwidth)) return;
  table.BandwidthLimit.fill(JqhComputeBandwidthLimit(jqh));
  table.ControllerGetBandwidthUsage = kSlot<JqhGetBandwidthUsage>;
  table.ControllerGetModeBandwidth = kSlot<JqhGetModeBandwidth>;
  // Both mode bandwidth slots share one routine, whereas the two limit slots below have a routine
  // each.
  table.ControllerGetModeBandwidth2 = kSlot<JqhGetModeBandwidth>;
  table.ControllerGetBandwidthLimit = kSlot<JqhGetModeBandwidthLimit>;
  table.ControllerGetBandwidthLimit2 = kSlot<JqhGetModeBandwidthLimit2>;
  table.ControllerGetBandwidthTiming = kSlot<JqhGetBandwidthTiming>;
  // One CapsA bit stands for the usage, mode bandwidth and timing slots together; the two limit
  // slots have their own bits in CapsB.
  table.CapsA |= cap_a::kBandwidth;
  table.CapsB |= cap_b::kBandwidthLimit | cap_b::kBandwidthLimit2;
}

void FillPaletteSlots(const JqhObjectData& jqh, Table& table) {
  table.ControllerSetPaletteEntries = kSlot<JqhSetPaletteEntries>;
  if (jqh.Has(JqhHook::kGamma16)) {
    table.ControllerGetDefaultGamma16 = kSlot<JqhGetDefaultGamma16>;
    table.ControllerSetGamma16 = kSlot<JqhLoadPalette16>;
    table.CapsA |= cap_a::kGamma16;
  }
  // The 8-bit routines are also the fallback, so the table always ends up with some gamma support.
  // With neither hook set only the 8-bit pair is installed, with kGamma16 alone only the 16-bit
  // pair, and with both hooks both pairs.
  if (jqh.Has(JqhHook::kGamma8) || !jqh.Has(JqhHook::kGamma16)) {
    table.ControllerGetDefaultGamma = kSlot<JqhGetDefaultGamma>;
    table.ControllerSetGamma = kSlot<JqhLoadPalette8>;
    table.CapsA |= cap_a::kGamma8;
  }
}

// An adjustment that one hook switches on.
struct AdjustmentRow {
  JqhHook hook;
  // A pointer to member, because the capability bits are split over two words: the overlay alpha
  // row targets CapsB and the other rows target CapsA. The word and the bit in `cap` must belong
  // together, since both are plain uint32_t and the compiler cannot catch a mismatch.
  uint32_t Table::*capsWord;
  uint32_t cap;
  AdjustmentRangeProc Table::*rangeSlot;
  AdjustmentRangeProc range;
  AdjustmentSetProc Table::*setSlot;
  AdjustmentSetProc set;
};

// A new adjustment with one hook, one range routine and one set routine needs only a row here;
// FillAdjustmentSlots needs no change.
constexpr AdjustmentRow kAdjustments[] = {
    {JqhHook::kCursorBlink, &Table::CapsA, cap_a::kCursorBlink, &Table::ControllerGetCursorBlinkRange,
     kSlot<JqhGetCursorBlinkRange>, &Table::ControllerSetCursorBlink, kSlot<JqhSetCursorBlink>},
    {JqhHook::kOverlayBrightness, &Table::CapsA, cap_a::kOverlayBrightness, &Table::ControllerGetOverlayBrightnessRange,
     kSlot<JqhGetOverlayBrightnessRange>, &Table::ControllerSetOverlayBrightness, kSlot<JqhSetOverlayBrightness>},
    {JqhHook::kOverlayGamma, &Table::CapsA, cap_a::kOverlayGamma, &Table::ControllerGetOverlayGammaRange,
     kSlot<JqhGetOverlayGammaRange>, &Table::ControllerSetOverlayGamma, kSlot<JqhSetOverlayGamma>},
    {JqhHook::kOverlayContrast, &Table::CapsA, cap_a::kOverlayContrast, &Table::ControllerGetOverlayContrastRange,
     kSlot<JqhGetOverlayContrastRange>, &Table::ControllerSetOverlayContrast, kSlot<JqhSetOverlayContrast>},
    {JqhHook::kOverlaySaturation, &Table::CapsA, cap_a::kOverlaySaturation, &Table::ControllerGetOverlaySaturationRange,
     kSlot<JqhGetOverlaySaturationRange>, &Table::ControllerSetOverlaySaturation, kSlot<JqhSetOverlaySaturation>},
    {JqhHook::kOverlayHue, &Table::CapsA, cap_a::kOverlayHue, &Table::ControllerGetOverlayHueRange,
     kSlot<JqhGetOverlayHueRange>, &Table::ControllerSetOverlayHue, kSlot<JqhSetOverlayHue>},
    {JqhHook::kOverlayAlpha, &Table::CapsB, cap_b::kOverlayAlpha, &Table::ControllerGetOverlayAlphaRange,
     kSlot<JqhGetOverlayAlphaRange>, &Table::ControllerSetOverlayAlpha, kSlot<JqhSetOverlayAlpha>},
};

// Applies the rows whose hook is set. Each row's member pointers say which slots and which
// capability word of this table to write, so a range routine is never installed without its set
// routine and bit.
void FillAdjustmentSlots(const JqhObjectData& jqh, Table& table) {
  for (const AdjustmentRow& row : kAdjustments) {
    if (!jqh.Has(row.hook)) continue;
    table.*row.rangeSlot = row.range;
    table.*row.setSlot = row.set;
    table.*row.capsWord |= row.cap;
  }
}

void FillOverlaySlots(const JqhObjectData& jqh, Table& table) {
  if (jqh.Has(JqhHook::kOverlayAllocation)) {
    table.ControllerAllocateOverlay = kSlot<JqhAllocateOverlay>;
    table.ControllerFreeOverlay = kSlot<JqhFreeOverlay>;
    table.CapsB |= cap_b::kOverlayAllocation;
  }
  if (jqh.Has(JqhHook::kEnableOverlay)) {
    table.ControllerEnableOverlay = JqhDoNothing;
    table.CapsA |= cap_a::kEnableOverlay;
  }
}

void FillStatusSlots(const JqhObjectData& jqh, Table& table) {
  const bool dual = jqh.Has(JqhChipFlag::kTwoControllers);
  // The capability bit is the same for both routines; the caller need not know which kind of chip
  // answers.
  table.ControllerIsOutputEnabled = dual ? kSlot<JqhIsScalerActive> : kSlot<JqhIsScalerActiveSingle>;
  table.CapsA |= cap_a::kOutputEnabled;
  // This tests the chip and not ControllerCount, so a dual chip held to a single controller by
  // kForceSingleController still offers register access and display routing.
  if (dual) {
    table.ControllerAccessRegister = kSlot<JqhAccessRegister>;
    table.ControllerSetDisplayRouting = kSlot<JqhSetDisplayRouting>;
    table.CapsA |= cap_a::kAccessRegister | cap_a::kDisplayRouting;
  }
  // No capability bit goes with this slot, so CapsA and CapsB do not tell whether it was filled.
  if (jqh.Has(JqhHook::kCrtcLine)) table.ControllerGetCrtcLine = kSlot<JqhGetCrtcLine>;
  if (jqh.Has(JqhHook::kCrc)) {
    table.ControllerGetCrc = kSlot<JqhGetCrc>;
    table.CapsA |= cap_a::kCrc;
  }
  if (jqh.Has(JqhHook::kBiosTables)) {
    table.ControllerGetBiosTable = kSlot<JqhGetBiosModeTable>;
    table.ControllerGetBiosTable2 = kSlot<JqhGetBiosPanelTable>;
    table.CapsA |= cap_a::kBiosTable | cap_a::kBiosTable2;
  }
  if (jqh.Has(JqhHook::kSystemBiosInfo) && IsOneOf(jqh, kPowerManagedFamilies)) {
    table.ControllerGetSystemBiosInfo = kSlot<JqhGetSystemBiosDisplays>;
    table.CapsB |= cap_b::kSystemBiosInfo;
  }
  if (IsOneOf(jqh, kValueQueryFamilies)) {
    table.ControllerQueryValue = kSlot<JqhQueryValue>;
    table.CapsB |= cap_b::kQueryValue;
  }
}

// Shared by ReadClocks, which builds the levels, and FillPowerSlots, which exposes them, so that
// levels are never offered without having been built. FillPowerSlots adds a board check of its
// own: an excluded board has its levels built but gets no slots for them.
bool OffersPowerLevels(const JqhObjectData& jqh) {
  return jqh.Has(JqhHook::kPowerLevels) && IsOneOf(jqh, kPowerManagedFamilies);
}

// Clock setting is worth offering only if at least one clock has room to move. JqhReadClockLimits
// starts each range as a single point, so 20000 to 20000 counts as closed and 18000 to 25000 as
// open. The answer is meaningful only after ReadClocks has run.
bool OffersClockSetting(const JqhObjectData& jqh) {
  const auto isOpen = [](ClockRange range) { return range.minimum < range.maximum; };
  return jqh.Has(JqhChipFlag::kVariableClocks) && jqh.clocks.biosTable &&
         (isOpen(jqh.clocks.memoryRange) || isOpen(jqh.clocks.engineRange));
}

void FillPowerSlots(const JqhObjectData& jqh, Table& table) {
  if (OffersPowerLevels(jqh) && !BoardHas(jqh.adapter.DeviceId, kBoardNoPowerLevels)) {
    table.ControllerGetPowerLevels = kSlot<JqhGetPowerLevels>;
    table.ControllerSetPowerLevel = kSlot<JqhSetPowerLevel>;
    table.ControllerSwitchPowerState = kSlot<JqhPreparePowerLevel>;
    table.CapsB |= cap_b::kPowerLevels;
  }
  if (jqh.Has(JqhHook::kGpioState) && IsOneOf(jqh, kJqhPanelFamilies)) {
    table.ControllerSetGpioState = kSlot<JqhSetGpioState>;
    table.CapsB |= cap_b::kGpio;
  }
  if (jqh.Has(JqhHook::kClockInfo)) {
    table.ControllerGetClockInfo = kSlot<JqhGetClockInfo>;
    table.CapsB |= cap_b::kClockInfo;
  }
  if (OffersClockSetting(jqh)) {
    table.ControllerSetClocks = kSlot<JqhSetClocks>;
    table.CapsB |= cap_b::kSetClocks;
  }
  if (jqh.Has(JqhHook::kSetEvent)) {
    table.ControllerSetEvent = kSlot<JqhSetEvent>;
    table.CapsB |= cap_b::kSetEvent;
  }
}

// The order matters: JqhReadClockLimits derives the default clocks from the figures in jqh.pll, so
// the BIOS PLL information is read first, and the power levels are built last. The single level
// for the overlay workaround is built only where full power levels are not offered.
void ReadClocks(JqhObjectData& jqh) {
  JqhReadBiosPllInfo(jqh);
  JqhReadClockLimits(jqh);
  if (OffersPowerLevels(jqh)) {
    JqhBuildPowerLevels(jqh);
  } else if (jqh.Has(JqhFeature::kOverlayPowerWorkaround)) {
    JqhBuildSinglePowerLevel(jqh);
  }
}

}  // namespace

// Builds the object in memory the caller supplies: `data` must be large enough and suitably
// aligned for JqhObjectData. The object keeps pointers to `service` and `table`, so both must
// outlive it. False means a table of another size or a family that JqhApplyFamily did not accept;
// in either case the slots have not been filled by the steps below.
bool JqhCreateControllerObject(LibraryServiceContext& service, void* data, const AdapterInfoRecord& adapter,
                               ControllerObjectInterface& table) {
  // An exact match is required, because a caller with a different table layout would find the
  // pointers at the wrong offsets. The check precedes any write to `data`.
  if (table.Size != sizeof table) return false;
  // Starts the object's lifetime in the raw block, giving its members their initial values before
  // the assignments below.
  JqhObjectData& jqh = *std::construct_at(static_cast<JqhObjectData*>(data));
  jqh.registers = adapter.Registers;
  jqh.service = &service;
  jqh.banner = kBanner;
  jqh.table = &table;
  jqh.adapter = adapter;

  JqhReadSwitches(jqh);
  const auto family = JqhApplyFamily(jqh);
  if (!family) return false;
  JqhReadOptions(jqh);
  JqhReadOverlayDefaults(jqh);
  JqhResetPalettes(jqh);
  ReadClocks(jqh);

  // From here on jqh is passed as const, so the flags, options and clocks that these functions
  // test must be settled by now. They add to CapsA and CapsB with OR and do not clear them first,
  // so bits already set in the caller's table survive.
  DescribeControllers(jqh, *family, table);
  FillModeSlots(jqh, table);
  FillFlatPanelSlots(jqh, table);
  FillScanOutSlots(jqh, table);
  FillBandwidthSlots(jqh, table);
  FillPaletteSlots(jqh, table);
  FillAdjustmentSlots(jqh, table);
  FillOverlaySlots(jqh, table);
  FillStatusSlots(jqh, table);
  FillPowerSlots(jqh, table);
  return true;
}

}  // namespace zrv::mini
