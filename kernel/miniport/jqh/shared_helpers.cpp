#include "kernel/miniport/jqh/shared_helpers.h"

namespace zrv::mini {
namespace {

struct DisplayBitPair {
  uint32_t type;
  uint32_t bios;
};

constexpr DisplayBitPair kBiosDisplayBits[] = {
    {VOX_DISPLAY_LCD, 0x01}, {VOX_DISPLAY_CRT, 0x02},  {VOX_DISPLAY_TV, 0x04},
    {VOX_DISPLAY_DFP, 0x08}, {VOX_DISPLAY_CRT2, 0x20}, {VOX_DISPLAY_DFP2, 0x80},
};

uint32_t Translate(uint32_t bits, uint32_t DisplayBitPair::*from, uint32_t DisplayBitPair::*to) {
  uint32_t result = 0;
  for (const DisplayBitPair& pair : kBiosDisplayBits) {
    if ((bits & pair.*from) != 0) result |= pair.*to;
  }
  return result;
}

void PowerPanelDown(const ChipAccess& chip, const BiosPanelInfo& panel) {
  {
    std::optional<ScopedBits<ClockRegister>> ungated;
    if (chip.Needs(access_workaround::kUngateForPanel)) {
      ungated.emplace(chip, kSecondCrtc.clockSource, pixel_clock_source::kGating);
    }
    chip.ClearBits(lvds_control::kRegister, lvds_control::kOn);
  }
  JqhWaitPanelPowerDown(panel);
}

void StopSpreadSpectrum(const ChipAccess& chip, uint32_t controller, const BiosPanelInfo& panel) {
  chip.ClearBits(lvds_pll::kRegister, lvds_pll::kJitterPath);
  if ((panel.clockFlags & BiosPanelInfo::kSpreadPll) != 0) {
    JqhResetPanelPll(chip);
  } else {
    const QuietPanelPath quiet(chip, controller);
    chip.ClearBits(lvds_spread::kRegister, lvds_spread::kEnable);
  }
}

}  // namespace

uint32_t JqhReadRegistryDword(LibraryServiceContext& service, const char* name) {
  return MpReadRegistryDword(service, name).value_or(0);
}

bool JqhIsBiosDisplayControlEnabled(LibraryServiceContext& service) {
  return JqhReadRegistryDword(service, "Kestrel_ENABLEVBIOSANDSBIOSCONTROL") == 1;
}

bool JqhReadCvUsesDacx(LibraryServiceContext& service, bool byDefault) {
  const auto value = MpReadRegistryDword(service, "KWZRule_CvUsesDacx");
  return value && *value <= 1 ? *value == 1 : byDefault;
}

uint32_t JqhReadTestEnvironment(LibraryServiceContext& service) { return JqhReadRegistryDword(service, "VOXTestEnvr"); }

uint32_t JqhEarlySecondDacControl(LibraryServiceContext& service, uint32_t chipStep) {
  constexpr uint32_t kFirstRecalibratedStep = 2;
  const bool firstSilicon = chipStep < kFirstRecalibratedStep || JqhReadRegistryDword(service, "Aspen_PA12N") != 0;
  return tv_dac::Calibration::Encode(firstSilicon ? tv_dac::kFirstSiliconCalibration : tv_dac::kRecalibrated);
}

std::optional<DdcLineSet> JqhGetDdcLineRecord(uint32_t number) {
  using namespace ddc_line;
  constexpr DdcLineSet::Line kDataLine{.driveMask = kDataDrive, .outputMask = kDataOutput, .inputMask = kDataInput};
  constexpr DdcLineSet::Line kClockLine{.driveMask = kClockDrive, .outputMask = kClockOutput, .inputMask = kClockInput};
  if (number < 1 || number > std::size(kDdcLines)) return std::nullopt;
  return DdcLineSet{kDdcLines[number - 1], {kDataLine, kClockLine}};
}

std::optional<VIDEO_X86_BIOS_ARGUMENTS> JqhCallBios(LibraryServiceContext& service, uint32_t function, uint32_t bx,
                                                    uint32_t cx) {
  VIDEO_X86_BIOS_ARGUMENTS registers{};
  registers.Eax = function;
  registers.Ebx = bx;
  registers.Ecx = cx;
  if (!MpCallVideoBios(service, registers)) return std::nullopt;
  return registers;
}

uint32_t JqhToBiosDisplays(uint32_t displayTypes) {
  return Translate(displayTypes, &DisplayBitPair::type, &DisplayBitPair::bios);
}

uint32_t JqhFromBiosDisplays(uint32_t biosDisplays) {
  return Translate(biosDisplays, &DisplayBitPair::bios, &DisplayBitPair::type);
}

bool JqhCallPanelBios(LibraryServiceContext& service, uint32_t displayType, bool on, SwitchReason reason) {
  // The displays in the high byte, beside the reason and whether they go on.
  using Displays = BitField<15, 8>;
  using On = Bit<0>;
  const uint32_t request =
      Displays::Encode(JqhToBiosDisplays(displayType)) | static_cast<uint32_t>(reason) | On::Encode(on);
  return JqhCallBios(service, display_bios_function::kOutputPower, 0, request).has_value();
}

void JqhSetHalfClockBit(const ChipAccess& chip, uint32_t controller, uint32_t displayEnd, uint32_t syncStart) {
  chip.AssignBits(Crtc(controller).clockControl, pixel_clock_control::kHalfClock, syncStart > displayEnd + 1);
}

void JqhResetPanelPll(const ChipAccess& chip) {
  chip.ClearBits(spread_pll::kModulation, spread_pll::kModulate);
  chip.SetBits(spread_pll::kControl, spread_pll::kResetAndSleep);
}

void JqhWaitPanelPowerDown(const BiosPanelInfo& panel) {
  constexpr uint32_t kDefaultDelayMs = 200;
  StallMilliseconds(panel.powerDelayMs != 0 ? panel.powerDelayMs : kDefaultDelayMs);
}

void JqhSequencePanelPll(const ChipAccess& chip, uint32_t controller, const BiosPanelInfo& panel, bool biosControl) {
  if (biosControl) {
    JqhCallPanelBios(*chip.service, VOX_DISPLAY_LCD, false, SwitchReason::kRouting);
    return;
  }
  if (chip.AnySet(lvds_control::kRegister, lvds_control::kOn)) PowerPanelDown(chip, panel);
  if (panel.spreadAmount != 0) StopSpreadSpectrum(chip, controller, panel);
  chip.ClearBits(lvds_control::kRegister, lvds_control::kFromSecondCrtc);
}

}  // namespace zrv::mini
