/*
 * Works out the scaling, filter, FIFO and start-phase numbers for showing a mode on a TV, and
 * stores them only if the mode fits. TvComputeTiming gets the line program and both clocks, then
 * fills a local TvTiming through the helpers, which read what earlier steps left in it: the filter
 * mode needs the vertical increment, and the start phase needs both as well as the field term. The
 * object's own timing must stay untouched meanwhile, because its previous filter mode may be
 * carried over.
 */
#include "kernel/miniport/outputs/tv/timing.h"

#include <algorithm>
#include <cstdlib>

#include "kernel/miniport/outputs/tv/tv_object.h"

namespace zrv::mini {
namespace {

// Ratios are held in ten-thousandths.
constexpr int64_t kOne = 10'000;
constexpr uint32_t kMaxClocksPerPixel = 12;

// Rounds halves away from zero for a positive divisor: 50 over 100 gives 1, -50 over 100 gives -1.
// The flicker filter relies on the negative case, since its tap count can go down.
int64_t Nearest(int64_t dividend, int64_t divisor) {
  return (2 * dividend + (dividend < 0 ? -divisor : divisor)) / (2 * divisor);
}

// Sets the filter mode, the chroma gain and the coarse increment.
void ChooseVerticalFilter(const TvObjectData& tv, int64_t ratio, TvTiming& timing) {
  using enum TvFilterMode;
  const bool unscaled = tv.timingSet.countedLines == timing.crtcPll.totals.vertical;
  // A picture that needs no scaling keeps the filter that it was last shown with.
  timing.filterMode = tv.modeState.noFilter ? kNone : unscaled ? tv.timing.filterMode : kScaling;

  int64_t span = timing.filterMode == kHalfLine ? 2 * kOne : timing.filterMode == kNone ? kOne : std::min(ratio, kOne);
  const int64_t base = timing.filterMode == kHalfLine ? kOne / 2 : timing.filterMode == kNone ? 0 : 156;
  const int64_t chroma = tv.modeState.saturation * 511 / 100;
  // The lower of two limits wins. With no filter and saturation 60, chroma is 306, the limits
  // truncate to 4 and 2, and the stored gain is 2 << 5 = 64.
  const int64_t gain = std::min(511 * kOne / ((span - base) * 127), chroma * kOne / (span * 127));
  timing.chromaGain = gain << 5 & 0xFF;
  if (!unscaled && span * gain * 127 / kOne >= 512) span = chroma * kOne / (gain * 127);

  // An increment below the span counts as 0. In scaling mode a ratio of 20000 gives 32768 - 16384
  // = 16384, which becomes a coarse increment of 32 on a classic or indexed encoder other than the
  // oldest.
  const int64_t excess = std::max<int64_t>(timing.vInc - (span << 14) / kOne, 0);
  if (tv.IsOldest()) {
    timing.vIncCoarse = timing.vInc >> 10;
  } else if (timing.filterMode != kScaling) {
    timing.vIncCoarse = timing.filterMode == kNone ? 32 : 0;
  } else {
    timing.vIncCoarse = tv.IsModern() ? 0 : excess >> 9;
  }
}

// The tap count starts at the rounded ratio, at least 3, and moves flickerFilter percent of the
// way to twice the ratio, capped at 6. Ratio 22857 with setting 60 gives 3 + Nearest(60, 100) = 4,
// the third row. With filtering off it stays 2, the row with the full step of 8 eighths.
TvFlickerFilter DesignFlickerFilter(const TvModeState& state, int64_t ratio, TvFilterMode mode) {
  struct Taps {
    bool select;
    uint32_t weight;
    int64_t step;
  };
  constexpr Taps kTwoToSixTaps[] = {{false, 0, 8}, {true, 4, 4}, {false, 0, 2}, {true, 2, 2}, {true, 2, 1}};
  constexpr Taps kOtherTaps = {true, 1, 6};

  int64_t count = 2;
  if (!state.noFilter) {
    count = std::max<int64_t>(Nearest(ratio, kOne), 3);
    count += Nearest((std::min<int64_t>(2 * ratio / kOne, 6) - count) * state.flickerFilter, 100);
  }
  const Taps& taps = count >= 2 && count <= 6 ? kTwoToSixTaps[count - 2] : kOtherTaps;
  const int64_t weight = ((ToUnderlying(mode) + (mode == TvFilterMode::kNone)) << 10) / 64;

  // Compares in 1024ths. Once the ratio passes the count less the weight, the fall leaves the
  // ratio out, as a negative result would wrap in the 16-bit tapPhase2.
  const bool past = (count << 10) - (ratio << 10) / kOne - weight < 0;
  const int64_t fall = past ? (((count << 10) - weight) * taps.step / 8 << 13) / 1024
                            : ((count * kOne - weight * kOne / 1024 - ratio) * taps.step / 8 << 13) / kOne;
  return {.tapSelect = taps.select,
          .tapWeight = taps.weight * 32,
          .tapStep = static_cast<uint16_t>((taps.step << 13) / 8),
          .tapPhase = static_cast<uint16_t>((ratio * taps.step * 8192 + 5001) / (8 * kOne)),
          .tapGain = static_cast<uint16_t>((weight * taps.step / 8 << 13) / 1024),
          .fallsPastLine = past,
          .tapPhase2 = static_cast<uint16_t>(fall)};
}

void ClassifyClockRatio(const TvObjectData& tv, uint32_t clocksPerPixel, TvTiming& timing) {
  const uint32_t crystal = tv.Crystal().tensOfKilohertz;
  const TvControllerClock& crtc = timing.crtcPll;
  const uint32_t encoder = crystal * timing.tvPll.feedback / (timing.tvPll.reference * timing.tvPll.post);
  const uint32_t pixel = crystal * crtc.multiplier * crtc.pll.feedback / crtc.pll.reference / clocksPerPixel;

  const bool tightStandard = tv.standard == TvStandard::kPalCn || tv.standard == TvStandard::kPal60;
  const bool tight = tightStandard && tv.modeState.width == 1024 && (tv.Is(TV_CLASS_INDEXED) || tv.Is(TV_CLASS_MAPPED));
  timing.fifoSplit = encoder >= 2 * pixel;
  // Mode 4 is tested first, so it also wins over a split FIFO. Encoder 5400 against pixel 2700
  // gives 3; encoder 2700 against pixel 4050 gives 4.
  timing.fifoMode = tight || 2 * pixel >= 3 * encoder ? 4 : timing.fifoSplit ? 3 : 2;
}

uint32_t FieldTerm(const TvObjectData& tv) {
  const int32_t fields = tv.timingSet.fieldsPerFrame / (!tv.overscanVariant && !tv.IsOldest() ? 2 : 1);
  // Holds the cycle length less one; TvComputeStartPhase adds the one back.
  return (Has625Lines(tv.standard) ? 4 : 2) * fields - 1;
}

// Where, in pixels from the top of its frame, the controller is when the vertical scaler takes its last line.
int64_t LastScaledPosition(const TvObjectData& tv, const TvTiming& timing) {
  constexpr uint32_t kFractionBits = 14;
  constexpr uint32_t kFractionMask = (1 << kFractionBits) - 1;
  const auto [hTotal, vTotal] = timing.crtcPll.totals;
  const bool halfLine =
      tv.standard == TvStandard::kPalM || Has625Lines(tv.standard) || tv.timingSet.countedLines == vTotal;
  const uint32_t start = tv.IsOldest() ? (halfLine ? 16 << 9 : 0) : ToUnderlying(timing.filterMode) << 8;

  uint32_t phase = start & kFractionMask;
  int32_t skip = start >> kFractionBits;
  int64_t position = 0;
  for (int64_t line = tv.modeState.height + (tv.IsOldest() ? 3 : 18); line <= vTotal - 2; ++line) {
    if (skip-- > 0) continue;
    position = line * hTotal + ((phase * 100 >> kFractionBits) * hTotal + 50) / 100;
    // Whole lines go to skip and the fraction to phase. From phase 4096, an increment of 37448
    // makes 41544: one line is skipped and phase becomes 8776. An increment below one line can
    // make skip -1, which simply takes the next line.
    skip = static_cast<int32_t>((phase + timing.vInc) >> kFractionBits) - 1;
    phase = (phase + timing.vInc) & kFractionMask;
  }
  return position;
}

TvStartPhase TvComputeStartPhase(const TvObjectData& tv, uint32_t clocksPerPixel, const TvTiming& timing) {
  const TvTimingSet& set = tv.timingSet;
  const TvControllerClock& crtc = timing.crtcPll;
  const int64_t crystal = tv.Crystal().hertz;
  const int64_t tickRate = crystal * timing.tvPll.feedback / (timing.tvPll.post * timing.tvPll.reference);
  const int64_t pixelRate = crystal * crtc.multiplier * crtc.pll.feedback / (clocksPerPixel * crtc.pll.reference);
  const auto toPixels = [&](int64_t ticks) { return ticks * pixelRate / tickRate; };

  const int64_t hTotal = crtc.totals.horizontal;
  const int64_t frame = hTotal * crtc.totals.vertical;
  const int64_t fields = timing.fieldTerm + 1;
  const int64_t ticksToPicture = ((set.linesPerFrame - set.pictureLines) / 2 - 2) * set.lineLength + set.pictureStart +
                                 set.backPorch + set.syncWidth - set.breezeway;
  // Adding a whole cycle of fields leaves the resulting phase unchanged but offsets the
  // subtractions, so that the remainders below do not turn negative.
  const int64_t sum = (tv.IsOldest() ? 8 : 9) + tv.modeState.width / 2 +
                      toPixels(set.lineLength - set.pictureLength) / 2 + fields * frame +
                      LastScaledPosition(tv, timing) - hTotal / 2 - toPixels(ticksToPicture + 3);
  return {.field = static_cast<uint32_t>(sum / frame % fields),
          .line = static_cast<uint32_t>(sum % frame / hTotal),
          .pixel = static_cast<uint32_t>(sum % hTotal)};
}

uint32_t LineRate(const TvObjectData& tv, uint32_t vTotal) {
  // The rate has eight fraction bits: 525 lines per frame against a total of 600 gives 134400 /
  // 1200 = 112.
  const int64_t rate = Nearest(tv.timingSet.linesPerFrame << 8, 2 * vTotal);
  return tv.Is(TV_CLASS_LATE) && tv.Has(TvFlag::kFastLineRate) ? rate * 1755 / 1000 : rate;
}

}  // namespace

bool TvComputeTiming(TvObjectData& tv) {
  const TvModeState& state = tv.modeState;
  if (!state.totals || state.width == 0 || state.width % 8 != 0) return false;
  const auto program = TvBuildLineProgram(tv);
  const auto encoderClock = TvSearchEncoderClock(tv);
  const auto controllerClock = encoderClock ? TvSearchCrtcClock(tv, *encoderClock) : std::nullopt;
  if (!program || !controllerClock) return false;

  // The line buffer takes what the program leaves of the memory, four pixels to a word.
  const uint32_t lineStart = (tv.bufferLines - program->vertical.Words() - program->horizontal.Words() - 2) / 2;
  const uint32_t clocksPerPixel = state.PixelRepeat() * controllerClock->FullPost();
  // lineStart is in pairs of words, so a width of 800 needs 200 words and a lineStart of at least
  // 100.
  if (2 * lineStart < state.width / 4 || clocksPerPixel > kMaxClocksPerPixel) return false;

  TvTiming timing{*program, lineStart, *encoderClock, *controllerClock};
  // The factor 2 compares the controller's frame with half a TV frame: 600 against 525 gives
  // 22857. The 2.14 increment has room only for ratios below 40000.
  const int64_t ratio = controllerClock->totals.vertical * 2 * kOne / tv.timingSet.linesPerFrame;
  timing.vInc = static_cast<uint16_t>((ratio << 14) / kOne);
  ChooseVerticalFilter(tv, ratio, timing);
  timing.flicker = DesignFlickerFilter(state, ratio, timing.filterMode);
  timing.hInc = TvHorizontalIncrement(tv);
  ClassifyClockRatio(tv, clocksPerPixel, timing);
  timing.fieldTerm = FieldTerm(tv);
  timing.startPhase = TvComputeStartPhase(tv, clocksPerPixel, timing);
  timing.lineRate = LineRate(tv, controllerClock->totals.vertical);

  // Nothing in the object changes before this point, so each earlier return leaves the old timing
  // and totals in place.
  tv.timing = timing;
  tv.modeState.totals = controllerClock->totals;
  return true;
}

uint32_t TvHorizontalIncrement(const TvObjectData& tv) {
  const uint32_t scaledWidth = 100'000'000 / tv.modeState.sizePercent * tv.modeState.width;
  return (scaledWidth << 12) / (tv.timingSet.pictureStart + tv.timingSet.pictureLength) / 100;
}

}  // namespace zrv::mini
