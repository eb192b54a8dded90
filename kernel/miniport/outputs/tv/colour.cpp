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
  if (tv.IsOldest()) return levels | kOldestFixed | (filters & (ChromaA::kMask | ChromaB::kMask | LumaA::kMask));
  if (!tv.IsModern()) return levels | kMiddleFixed | filters;

  const uint32_t word = levels | kModernFixed | (filters & Bypass::kMask);
  if (tv.Is(TV_CLASS_MAPPED)) return word | ChromaA::kMask;
  return tv.modeState.noFilter ? word & ~kLumaFilterTaps : word;
}

std::array<uint32_t, 2> SyncLevels(const TvObjectData& tv, const TvAdjustmentFields& fields) {
  using namespace tv::sync_levels;
  const uint32_t black = fields.blackLevel;
  const uint32_t blank = fields.blankLevel;

  // The third revision of the companion chip takes its levels relative to black and blank.
  if (!tv.Is(TV_CLASS_MAPPED) && tv.Read(tv::kRevision) == 3) {
    if (tv.standard == kNtsc) {
      return {kBuiltNtscUpper | Level1::Encode(black - 14) | Level0::Encode(blank - 14),
              kBuiltNtscSecond | SecondLevel::Encode(blank - 94)};
    }
    if (tv.standard != kPal) return kOtherStandards;
    return {Level3::Encode(blank + 18) | Level2::Encode(blank + 82) | Level1::Encode(black - 11) |
                Level0::Encode(blank - 11),
            kBuiltPalSecond | SecondLevel::Encode(blank - 108)};
  }

  if (tv.standard == kPal || tv.standard == kPalCn) return tv::sync_levels::kPal;
  if (tv.standard != kNtsc && tv.standard != kPalM) return kOtherStandards;
  // NTSC-J sets both of the lower levels to its black.
  const uint32_t lower = tv.ShowsNtscJ() ? Level1::Encode(black - 14) | Level0::Encode(black - 14) : kNtscLower;
  return {kNtscUpper | lower, tv.Is(TV_CLASS_LATE) && !tv.Has(TvFlag::kHighDacTrim) ? kNtscSecondLowTrim : kNtscSecond};
}

uint32_t GainScale(const TvObjectData& tv) {
  if (tv.Is(TV_CLASS_LATE) && tv.Has(TvFlag::kFastLineRate)) return tv.standard == kPal ? 297 : 288;
  return tv.ShowsNtscJ() ? 280 : 256;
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
      if (tv.ShowsNtscJ()) fields.blackLevel = 59;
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
  const TvAdjustmentFields fields = TvDeriveAdjustmentFields(tv);
  const bool rgb = tv.modeState.signalFormat == TvSignalFormat::kRgb;
  tv.Write(tv::kSyncControl, (rgb ? tv::kSyncForRgb : 0) | (tv.Has(TvFlag::kOwnClocks) ? tv::kSyncFromLink : 0));
  tv.Write(tv::program_control::kRegister, 0);
  TvWriteHorizontalScaler(tv);

  tv.Write(modulator::kRegister, ModulatorWord(tv, fields));
  tv.Write(tv::burst::kRegister,
           tv::burst::Level::Encode(fields.burstLevel) | tv::burst::SaturationOffset::Encode(fields.saturationOffset));
  if (!tv.IsOldest()) {
    namespace line_code = tv::line_code;
    const bool tall = Has625Lines(tv.standard);
    tv.Write(tv::kLineCode, line_code::Has625Lines::Encode(tall) | line_code::Code::Encode(6 - tall + tv.IsModern()));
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
  uint32_t word = (tv.Read(kRegister) & ~kProgrammedBits) | kRun | kCompare;
  OutputMode::Set(word, TvDeriveAdjustmentFields(tv).outputMode);
  if (tv.IsModern()) word &= ~kBandGapSleep;
  if (tv.Is(TV_CLASS_LATE)) {
    ChannelsOff::Set(word, 0);
    OutputMode::Set(word, 1);
    if (!tv.Has(TvFlag::kHighDacTrim)) TrimHigh::Set(word, 4);
  }
  if (tv.Is(TV_CLASS_DUAL_LATE) || tv.IsFamily(44))
    Trim::Set(word, tv.Is(TV_CLASS_SPLIT) && tv.standard == kNtsc ? kSplitChipNtscRunTrim : kDualLateRunTrim);
  if (tv.Is(TV_CLASS_TRIPLE)) Trim::Set(word, kHighTrim);
  tv.Write(kRegister, word);
}

}  // namespace zrv::mini
