// Signal levels, gains and filters: everything about the picture but its geometry.
#include <algorithm>
#include <cstdlib>

#include "kernel/miniport/outputs/tv/encoder.h"

namespace zrv::mini {
namespace {

using enum TvStandard;
namespace modulator = tv::modulator;

uint32_t ModulatorWord(const TvObjectData& tv, const TvAdjustmentFields& fields) {
  using namespace modulator;
  const uint32_t levels = Pal::Encode(fields.pal) | SecondSetup::Encode(fields.secondSetup) |
                          BlackLevel::Encode(fields.blackLevel) | BlankLevel::Encode(fields.blankLevel);
  const uint32_t filters = TvChromaFilterBits(tv.modeState.chromaFilter) | TvLumaFilterBits(tv.modeState.lumaFilter);
  if (tv.IsOldest()) return levels | 0xC | (filters & (ChromaA::kMask | ChromaB::kMask | LumaA::kMask));
  if (!tv.IsModern()) return levels | 0x0800000C | filters;

  const uint32_t word = levels | 0x6880000C | (filters & Bypass::kMask);
  if (tv.Is(TV_CLASS_MAPPED)) return word | ChromaA::kMask;
  return tv.modeState.noFilter ? word & ~kLumaFilterTaps : word;
}

std::array<uint32_t, 2> SyncLevels(const TvObjectData& tv, const TvAdjustmentFields& fields) {
  constexpr std::array<uint32_t, 2> kOtherStandards = {0x3F7F382D, 0xB7CF};
  const uint32_t black = fields.blackLevel;
  const uint32_t blank = fields.blankLevel;

  // The third revision of the companion chip takes its levels relative to black and blank.
  if (!tv.Is(TV_CLASS_MAPPED) && tv.Read(tv::kRevision) == 3) {
    if (tv.standard == kNtsc)
      return {0x3F7F0000 | ((black - 14) & 0x7F) << 8 | ((blank - 14) & 0x7F), 0x8A00 | ((blank - 94) & 0xFF)};
    if (tv.standard != kPal) return kOtherStandards;
    return {
        ((blank + 18) & 0x7F) << 24 | ((blank + 82) & 0xFF) << 16 | ((black - 11) & 0x7F) << 8 | ((blank - 11) & 0x7F),
        0x8000 | ((blank - 108) & 0xFF)};
  }

  if (tv.standard == kPal || tv.standard == kPalCn) return {0x4D8D3030, 0xB0CF};
  if (tv.standard != kNtsc && tv.standard != kPalM) return kOtherStandards;
  return {0x4D8D0000 | (tv.Has(TvFlag::kNtscJ) ? ((black - 14) & 0x7F) * 0x101 : 0x382D),
          tv.Is(TV_CLASS_LATE) && !tv.Has(TvFlag::kHighDacTrim) ? 0xB7DAu : 0xB7DDu};
}

uint32_t GainScale(const TvObjectData& tv) {
  if (tv.Is(TV_CLASS_LATE) && tv.Has(TvFlag::kFastLineRate)) return tv.standard == kPal ? 297 : 288;
  return tv.Has(TvFlag::kNtscJ) ? 280 : 256;
}

}  // namespace

uint32_t TvChromaFilterBits(int32_t filter) {
  constexpr uint32_t kBits[] = {modulator::ChromaB::kMask, 0, modulator::ChromaA::kMask, modulator::Bypass::kMask};
  return kBits[filter];
}

uint32_t TvLumaFilterBits(int32_t filter) {
  using namespace modulator;
  constexpr uint32_t kBits[] = {0, LumaB::kMask, LumaA::kMask, LumaA::kMask | LumaC::kMask, Bypass::kMask};
  return kBits[filter];
}

TvAdjustmentFields TvDeriveAdjustmentFields(const TvObjectData& tv) {
  constexpr uint32_t kRgbOutput = 2;
  constexpr uint32_t kPalBurst = 62;
  if (tv.modeState.signalFormat == TvSignalFormat::kRgb) return {.outputMode = kRgbOutput};

  const bool indexed = tv.Is(TV_CLASS_INDEXED);
  const int32_t saturation = (tv.IsOldest() ? tv.modeState.saturation : 59) * 39 / 100;
  TvAdjustmentFields fields{.blackLevel = indexed ? 68u : 70u,
                            .blankLevel = indexed ? 58u : 59u,
                            .pal = tv.standard != kNtsc,
                            .secondSetup = true,
                            .burstLevel = tv.standard != kNtsc ? kPalBurst : 0,
                            .saturationOffset = ((saturation > 3 ? saturation - 43 : 0) * 10240 / 925 - 1) / 2};
  switch (tv.standard) {
    case kNtsc:
      if (tv.Has(TvFlag::kNtscJ)) fields.blackLevel = 59;
      break;
    case kPalM: fields.saturationOffset = 416; break;
    case kPal60: fields.saturationOffset = 440; break;
    default:
      fields.blackLevel = fields.blankLevel = indexed ? 57 : 59;
      if (!tv.IsOldest()) fields.saturationOffset = -78;
  }
  return fields;
}

void TvWritePicture(const TvObjectData& tv) {
  using namespace tv::picture;
  const TvModeState& state = tv.modeState;
  const uint32_t step = state.contrast * 7 / 100;
  uint32_t word = tv.IsModern() ? 0 : ContrastField::Encode(tv.contrastField == 2 ? 2 : step) | step;
  if (tv.IsOldest()) {
    const int32_t offset = state.brightness * 62 / 100 - 31;
    word |= step * kContrastStepCopies | BrightnessMagnitude::Encode(std::abs(offset)) | Darker::Encode(offset < 0) |
            WideMode::Encode(state.IsWide());
  } else {
    word |= FilterMode::Encode(ToUnderlying(tv.timing.filterMode));
    if (!tv.IsModern()) word |= BrightnessScale::Encode(state.brightness * 1023 / 100 * 64 / 1020);
  }
  tv.Write(kRegister, word);
  if (tv.IsModern()) TvWriteGains(tv, true);
}

// Up to the middle of its range, contrast scales both gains; above it, it lifts the limits instead.
void TvWriteGains(const TvObjectData& tv, bool withLuma) {
  using namespace tv::gain;
  constexpr int32_t kMiddle = 50;
  const uint32_t luma = std::min(tv.modeState.contrast, kMiddle) * GainScale(tv) / kMiddle;
  const uint32_t lift = std::max(tv.modeState.contrast - kMiddle, 0);

  tv.SetBits(kControl, kEnable);
  tv.WriteField<Chroma>(kFactors, tv.modeState.saturation * luma / 100);
  if (lift != 0 || withLuma) tv.WriteField<Chroma>(kLimits, lift * Chroma::kMax / kMiddle);
  if (!withLuma) return;
  tv.WriteField<Luma>(kFactors, luma);
  tv.WriteField<LumaLimit>(kLimits, lift * LumaLimit::kMax / kMiddle);
}

void TvWriteColourRegisters(const TvObjectData& tv) {
  constexpr uint32_t kSyncFromLink = 0x20;
  const TvAdjustmentFields fields = TvDeriveAdjustmentFields(tv);
  const bool rgb = tv.modeState.signalFormat == TvSignalFormat::kRgb;
  tv.Write(tv::kSyncControl, (rgb ? tv::kSyncForRgb : 0) | (tv.Has(TvFlag::kOwnClocks) ? kSyncFromLink : 0));
  tv.Write(tv::program_control::kRegister, 0);
  TvWriteHorizontalScaler(tv);

  tv.Write(modulator::kRegister, ModulatorWord(tv, fields));
  tv.Write(tv::burst::kRegister,
           tv::burst::Level::Encode(fields.burstLevel) | tv::burst::SaturationOffset::Encode(fields.saturationOffset));
  if (!tv.IsOldest()) {
    const uint32_t tall = Has625Lines(tv.standard);
    tv.Write(tv::kLineCode, (tall << 4 | (6 - tall + tv.IsModern())) << 2);
  }
  tv.Write(tv::kReg131, 0);
  if (tv.IsModern()) {
    const auto levels = SyncLevels(tv, fields);
    tv.Write(tv::kSyncLevels, levels[0]);
    tv.Write(tv::kSyncLevels + 1, levels[1]);
  }
}

void TvWriteDacControl(const TvObjectData& tv) {
  using namespace tv::dac;
  constexpr uint32_t kProgrammedBits = 0xF31E;
  uint32_t word = (tv.Read(kRegister) & ~kProgrammedBits) | kRun | kCompare;
  OutputMode::Set(word, TvDeriveAdjustmentFields(tv).outputMode);
  if (tv.IsModern()) word &= ~kBandGapSleep;
  if (tv.Is(TV_CLASS_LATE)) {
    ChannelsOff::Set(word, 0);
    OutputMode::Set(word, 1);
    if (!tv.Has(TvFlag::kHighDacTrim)) TrimHigh::Set(word, 4);
  }
  if (tv.Is(TV_CLASS_DUAL_LATE) || tv.IsFamily(44))
    Trim::Set(word, tv.Is(TV_CLASS_SPLIT) && tv.standard == kNtsc ? 0x67 : 0x68);
  if (tv.Is(TV_CLASS_TRIPLE)) Trim::Set(word, 0x88);
  tv.Write(kRegister, word);
}

}  // namespace zrv::mini
