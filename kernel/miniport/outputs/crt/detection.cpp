// A monitor's terminating resistors pull a DAC's output down, so forcing a known level and comparing tells whether one
// is plugged in.
#include "kernel/miniport/outputs/crt/component_video.h"
#include "kernel/miniport/outputs/crt/crt_object.h"

namespace zrv::mini {
namespace {

constexpr uint32_t kComparatorSettleMs = 1;
constexpr uint32_t kBothGatings = pixel_clock_source::kGating | pixel_clock_source::kDacGating;
constexpr uint32_t kSecondDacAsCrt = tv_dac::Standard::Encode(tv_dac::kStandardCrt) | tv_dac::kRun | tv_dac::kUnblank;

bool IsAssumedConnected(const CrtObjectData& crt) { return crt.testEnvironment >= 1 && crt.testEnvironment <= 3; }

bool SensePrimaryDac(const CrtObjectData& crt) {
  using namespace primary_dac;
  std::optional<ScopedBits<ChipRegister>> channels;
  if (crt.Has(CrtCap::kDacChannelPower)) channels.emplace(crt, dac_macro::kRegister, dac_macro::kChannelsOff);
  const ScopedBits ungated(crt, kFirstCrtc.clockSource, kBothGatings);
  const SavedRegisters saved(crt, crtc_ext_control::kRegister, dac_force::kRegister, kRegister);

  crt.SetBits(crtc_ext_control::kRegister, crtc_ext_control::kDacOn);
  crt.Modify(dac_force::kRegister, dac_force::Level::kMask,
             dac_force::Level::Encode(crt.detectionLevel) | dac_force::kPrimary);
  crt.Modify(kRegister, kRangeLow | kPowerDown, kRangeHigh | kComparator);
  StallMilliseconds(kComparatorSettleMs);
  return crt.AnySet(kRegister, kLoadSensed);
}

// Forces the level through the TV encoder's output stage.
bool SenseSecondDac(const CrtObjectData& crt) {
  const ScopedBits ungated(crt, kSecondCrtc.clockSource, kBothGatings);
  const SavedRegisters saved(crt, tv_master::kRegister, dac_routing::kRegister, tv_dac::kRegister,
                             tv_dac_force::kRegister);

  crt.ClearBits(tv_master::kRegister, tv_master::kClockGating);
  crt.ClearBits(dac_routing::kRegister, dac_routing::kSecondDacIsCrt);
  crt.Write(tv_dac::kRegister, crt.secondDacControl | kSecondDacAsCrt | tv_dac::kComparator);
  crt.Write(tv_dac_force::kRegister, tv_dac_force::Level::Encode(crt.detectionLevel) | tv_dac_force::kAllChannels);
  StallMilliseconds(kComparatorSettleMs);
  return crt.AnySet(tv_dac::kRegister, tv_dac::kLoadSensed);
}

// A DAC chip cannot be forced, so the second controller sends it a tiny white raster. The chip's own comparator pulls a
// pin low whenever it sees no load.
bool SenseExternalDac(const CrtObjectData& crt) {
  // The chip's comparator pulls the first DDC line's data wire.
  constexpr ChipRegister kSensePins = ddc_line::kLine1;
  constexpr uint32_t kDriveSensePin = ddc_line::kDataDrive;
  constexpr uint32_t kSensePin = ddc_line::kDataInput;
  using namespace transmitter;
  constexpr uint32_t kPortForDac = kEnable | kFullColor | Source::Encode(Source::kMax) | kPortEnable | kPortSingleRate;
  constexpr uint32_t kWhite = 0x3F0;
  constexpr PollLimit kWatch{.stepMicroseconds = 1000, .steps = 199};

  const auto& m = kComponentMatrix;
  const CrtcRegisters& crtc = kSecondCrtc;
  const SavedRegisters saved(crt, kSensePins, transmitter::kExternal, output_select::kRegister, crtc.control, m[0],
                             m[1], m[2], m[3], m[4], m[5], crtc.hTotalDisplay, crtc.vTotalDisplay, crtc.hSync,
                             crtc.vSync);
  crt.ClearBits(kSensePins, kDriveSensePin);
  crt.Write(transmitter::kExternal, kPortForDac);
  crt.Write(output_select::kRegister, output_select::kExternalDacThroughMatrix |
                                          (crt.controller == 1 ? output_select::kMatrixFromSecondCrtc : 0));
  crt.Write(crtc.control, crtc_control::kEnable | crtc_control::kNoMemoryRequests);
  for (size_t i = 0; i < m.size(); ++i) crt.Write(m[i], i % 2 == 0 ? 0 : kWhite);
  crt.Write(crtc.hTotalDisplay, crtc_horizontal::Total::Encode(8) | crtc_horizontal::Display::Encode(256));
  crt.Write(crtc.hSync, crtc_hsync::StartCharacter::Encode(256));
  crt.Write(crtc.vTotalDisplay, crtc_vertical::Total::Encode(1) | crtc_vertical::Display::Encode(8));
  crt.Write(crtc.vSync, crtc_vsync::Start::Encode(128));
  return !PollUntil([&] { return !crt.AnySet(kSensePins, kSensePin); }, kWatch);
}

bool SenseTvDac(const CrtObjectData& crt) {
  constexpr uint32_t kReferenceSettleMs = 50;
  const bool mediaBank = crt.dacSwitchPin == DacSwitchPin::kOnMediaBank;
  const GpioBank& pins = mediaBank ? kMediaGpio : kPadGpio;
  const SavedRegisters savedPins(crt, pins.select, pins.drive, pins.value);
  CrtSwitchDacToMonitor(crt);
  const ScopedBits ungated(crt, Crtc(mediaBank ? 1 : 0).clockSource, kBothGatings);
  const SavedRegisters saved(crt, output_select::kRegister, dac_routing::kRegister, kSecondCrtc.control,
                             tv_dac::kRegister, dac_force::kRegister);

  // The DAC needs the clock of a controller that runs.
  if (!crt.Has(CrtCap::kFixedTvDacSource) && !crt.secondDacOn) {
    crt.WriteField<output_select::TvDacSource>(output_select::kRegister, crt.IsControllerOn(0) ? 0 : 1);
  }
  crt.SetBits(dac_routing::kRegister, dac_routing::kSecondDacIsCrt);
  crt.SetBits(kSecondCrtc.control, crtc_control::kSecondDacOn);
  crt.Write(tv_dac::kRegister, (crt.secondDacControl & ~(tv_dac::kPowerDown | tv_dac::kComparator)) | kSecondDacAsCrt);
  StallMilliseconds(kReferenceSettleMs);
  crt.SetBits(dac_force::kRegister, dac_force::kSecond | dac_force::Level::Encode(crt.detectionLevel));
  crt.SetBits(tv_dac::kRegister, tv_dac::kComparator);
  StallMilliseconds(kComparatorSettleMs);
  return crt.AnySet(tv_dac::kRegister,
                    tv_dac::kLoadSensed | (crt.type == VOX_DISPLAY_CV ? tv_dac::kLuminanceLoadSensed : 0));
}

bool IsDetectionRuledOut(const CrtObjectData& crt) {
  return crt.type == VOX_DISPLAY_CRT2 && crt.Has(CrtRule::kNoSecondDacDetection);
}

}  // namespace

bool CrtDetect(const CrtObjectData& crt) {
  if (IsAssumedConnected(crt)) return true;
  if (crt.type == VOX_DISPLAY_CRT) return SensePrimaryDac(crt);
  if (crt.type == VOX_DISPLAY_CV) return CvIsPresent(crt);
  return !IsDetectionRuledOut(crt) && (crt.externalSecondDac ? SenseExternalDac(crt) : SenseSecondDac(crt));
}

bool CrtDetectTvDacLoad(const CrtObjectData& crt) {
  return IsAssumedConnected(crt) || (!IsDetectionRuledOut(crt) && SenseTvDac(crt));
}

}  // namespace zrv::mini
