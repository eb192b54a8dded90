// The chip families that the controller library drives.
#include <algorithm>

#include "common/boards.h"
#include "kernel/miniport/jqh/configuration.h"
#include "kernel/miniport/jqh/pixel_clock.h"
#include "kernel/miniport/jqh/shared_helpers.h"

namespace zrv::mini {
namespace {

struct FamilyRow {
  Family family;
  const char* name;
  uint32_t chipFlags;  // This and the next two are the words of JqhTraits.
  uint32_t features;
  uint32_t outputCaps;
  uint32_t workarounds;
  uint32_t maxDisplayClock;
  uint32_t dacCalibration;
  uint32_t memoryIndexMask;
  uint32_t modeCaps;
};

constexpr uint32_t kSingleCaps = controller_mode_cap::kComponentVideoAlone | controller_mode_cap::kCheckBandwidth;
constexpr uint32_t kDualCaps = 0x10718;
constexpr uint32_t kComponentCaps = kDualCaps | controller_mode_cap::kComponentVideoAlone;

// clang-format off
constexpr FamilyRow kFamilies[] = {
    //                            chip        feature output  access  clock  DAC   index
    {Family::k5,  "Kestrel JQH",  0x00000026, 0x000D, 0x0000, 0x0000, 17500, 0x00, 0x00, kSingleCaps},
    {Family::k6,  "Aspen",        0x000010BE, 0x000C, 0x0010, 0x0000, 16600, 0x00, 0x00, kDualCaps},
    {Family::k7,  "ZRV Pine",     0x400030FF, 0x100C, 0x0010, 0x0010, 16600, 0x00, 0x00, kDualCaps},
    {Family::k8,  "Ebony",        0x1A3B043E, 0x0000, 0x0410, 0x0200, 20000, 0x00, 0x0F, kComponentCaps},
    {Family::k22, "ZRV Teak",     0xA00400FF, 0x0D0C, 0x0020, 0x0012, 17500, 0x00, 0x00, kDualCaps},
    {Family::k23, "ZRV Birch",    0xA00430FF, 0x0D0C, 0x0020, 0x0012, 17500, 0x00, 0x00, kDualCaps},
    {Family::k42, "Cedar",        0x212014BE, 0x000C, 0x1410, 0x0201, 16600, 0x88, 0x1F, kDualCaps},
    {Family::k43, "ZRV Rowan",    0x21E03CFF, 0x600C, 0x1410, 0x0211, 16600, 0x88, 0x1F, kDualCaps},
    {Family::k44, "Larch",        0x283B04BE, 0x1000, 0x045E, 0x0200, 20000, 0x88, 0x3F, kComponentCaps},
    {Family::k45, "Maple",        0x283B04BE, 0x0000, 0x045E, 0x0200, 20000, 0x88, 0x3F, kComponentCaps},
    {Family::k47, "Juniper",      0x2020043E, 0x0000, 0x1410, 0x4200, 20000, 0x77, 0x1F, kDualCaps},
    {Family::k48, "ZRV Spruce",   0x20E0347F, 0x6000, 0x1410, 0x0210, 20000, 0x88, 0x1F, kDualCaps},
    {Family::k49, "Hazel",        0x2020043E, 0x0000, 0x1454, 0x4200, 20000, 0x77, 0x1F, kDualCaps},
};
// clang-format on

constexpr uint32_t kAnyFrequency = UINT32_MAX;

void ApplyFractionalDividerFamily(JqhObjectData& jqh) {
  constexpr uint32_t kFamily44FractionVcoLimit = 37000;
  jqh.chipFlags.Set(JqhChipFlag::kComponentOnSecondDac, JqhReadCvUsesDacx(*jqh.service, true));
  jqh.outputCaps.Set(JqhOutputCap::kFractionalDividers, jqh.Has(JqhRule::kFractionalDividers));
  jqh.fractionVcoLimit = jqh.adapter.ChipFamily == Family::k44 ? kFamily44FractionVcoLimit : kAnyFrequency;
  jqh.highReferenceDivider = true;
  jqh.longGammaCurves = true;
  jqh.offsetMask = BitField<27, 0>::kMask;
}

// What depends on the revision of the silicon, on the board or on a rule.
void ApplyVariant(JqhObjectData& jqh) {
  const uint32_t step = jqh.adapter.ChipStep;
  switch (jqh.adapter.ChipFamily) {
    case Family::k6:
    case Family::k7:
      jqh.features.Set(JqhFeature::kWidthLimit, step < 2);
      jqh.secondDacControl = JqhEarlySecondDacControl(*jqh.service, step);
      break;
    case Family::k8:
      jqh.features.Set(JqhFeature::kTvClockDoubling, jqh.Has(JqhRule::kTvClockWorkaround));
      jqh.features.Set(JqhFeature::kScalerClockSlip, step == 2);
      jqh.longGammaCurves = true;
      break;
    case Family::k22: jqh.chipFlags.Set(JqhChipFlag::kPanelTypeTwo, jqh.panel.type == 2); break;
    case Family::k42:
    case Family::k43:
      if (step != 1) break;
      jqh.chipFlags.Set(JqhChipFlag::kNoSvgaPanelExpansion);
      jqh.chipFlags.Clear(JqhChipFlag::kExplicitScalerRatio);
      jqh.features.Set(JqhFeature::kNoVerticalBlend);
      break;
    case Family::k44:
      if (step == 1) jqh.workarounds |= access_workaround::kParkClockIndex;
      [[fallthrough]];
    case Family::k45: ApplyFractionalDividerFamily(jqh); break;
    case Family::k47:
    case Family::k48: jqh.features.Set(JqhFeature::kPllUpdateMayStick, step == 1); break;
    default: break;
  }
}

void ReadBuiltInPanel(JqhObjectData& jqh) {
  constexpr FamilySet kLaterMobileFamilies{43, 48};
  constexpr uint32_t kIgnorePanelDividers = 1u << 2;
  jqh.panel = JqhReadBiosPanelInfo(jqh.adapter);
  const char* name =
      kLaterMobileFamilies.Contains(jqh.adapter.ChipFamily) ? "Rowan_REGASICFEATURESET" : "Pine_REGASICFEATURESET";
  jqh.panelDividersDisabled = (JqhReadRegistryDword(*jqh.service, name) & kIgnorePanelDividers) != 0;
}

PllControlTable DefaultTmdsPllControl(Family family) {
  if (FamilySet{44, 45, 49}.Contains(family)) return {{kAnyFrequency, 0xB01D7}};
  if (family == Family::k47) return {{15500, 0x81B}, {kAnyFrequency, 0x83F}};
  return {{FamilySet{8, 42, 43, 48}.Contains(family) ? 15000u : 12000u, 0xA1B}, {kAnyFrequency, 0xA3F}};
}

PllControlTable DefaultPixelPllControl(uint32_t deviceId) {
  return {{25000, 0xA700}, {kAnyFrequency, deviceId == device_id::kVireo6500 ? 0xBC00u : 0xBF00u}};
}

// Family 22 has no TMDS transmitter, and a pixel PLL that is best left as the BIOS set it.
void ReadPllControlTables(JqhObjectData& jqh) {
  const Family family = jqh.adapter.ChipFamily;
  jqh.pixelPllControl = JqhReadPllControlOption(*jqh.service, "JQHOPTION_PllCntl");
  if (family == Family::k22) return;
  if (jqh.pixelPllControl.empty()) jqh.pixelPllControl = DefaultPixelPllControl(jqh.adapter.DeviceId);

  PllControlTable& tmds = jqh.tmdsPllControl;
  tmds = JqhReadPllControlOption(*jqh.service, "JQHOPTION_TmdsPllCntl");
  if (tmds.empty() && family != Family::k5) tmds = JqhReadBiosTmdsPllControl(jqh.adapter);
  if (tmds.empty()) tmds = DefaultTmdsPllControl(family);
}

}  // namespace

std::optional<JqhFamilyDescription> JqhApplyFamily(JqhObjectData& jqh) {
  const Family family = jqh.adapter.ChipFamily;
  const auto row = std::ranges::find(kFamilies, family, &FamilyRow::family);
  if (row == std::end(kFamilies)) return std::nullopt;

  jqh.chipFlags = Flags<JqhChipFlag>::FromWord(row->chipFlags);
  jqh.features = Flags<JqhFeature>::FromWord(row->features);
  jqh.outputCaps = Flags<JqhOutputCap>::FromWord(row->outputCaps);
  jqh.workarounds = row->workarounds;
  jqh.maxDisplayClock = row->maxDisplayClock;
  jqh.secondDacControl = tv_dac::Calibration::Encode(row->dacCalibration);
  jqh.memoryIndexMask = row->memoryIndexMask;
  jqh.offsetMask = BitField<26, 0>::kMask;
  if (family != Family::k5) jqh.rules.Set(JqhRule::kExpansion);

  if (kJqhPanelFamilies.Contains(family)) ReadBuiltInPanel(jqh);
  ApplyVariant(jqh);
  ReadPllControlTables(jqh);
  return JqhFamilyDescription{row->name, row->modeCaps};
}

}  // namespace zrv::mini
