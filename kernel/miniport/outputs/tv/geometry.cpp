// The position and size of the picture, and overscan, which overrides both.
#include <algorithm>

#include "kernel/miniport/outputs/tv/adjust.h"
#include "kernel/miniport/outputs/tv/encoder.h"
#include "kernel/miniport/outputs/tv/set_mode.h"

namespace zrv::mini {
namespace {

// Both ends belong to the range. HoldAgainst checks one end per call: with {6, 32}, a step of -3
// that arrives at 40 is held to 32, and a step of 0 that arrives at 4 is raised to 6.
struct Limits {
  int32_t lowest;
  int32_t highest;
};

// A step up is held to the lowest value and a step down to the highest, which brings a mode whose own value lies
// outside the limits back inside them. Answers whether the value could stay as it was.
bool HoldAgainst(int32_t& value, int32_t step, Limits limits) {
  return std::exchange(value, step < 0 ? std::min(value, limits.highest) : std::max(value, limits.lowest)) == value;
}

void MovePicture(TvObjectData& tv) {
  // The timing is computed again first, because TvWritePicturePosition takes the start phase and
  // line program from tv.timing. If the output is not live, the new position stays in the timing
  // set only.
  if (TvIsLive(tv) && TvComputeTiming(tv)) TvWritePicturePosition(tv);
}

void SetVerticalPosition(TvObjectData& tv, int32_t step) {
  // Counts from the table's border and not from the current one, so repeated calls do not add up.
  int32_t top = tv.tableTimingSet.topBorder + step;
  const bool inside = HoldAgainst(top, step, tv.IsOldest() ? Limits{6, 32} : Limits{-4, 44});
  // GrowTopBorder gets a difference. With a wanted top of 24, 3 centring lines and a current
  // border of 23, it is 24 + 3 - 23 = 4.
  tv.timingSet.GrowTopBorder(top + tv.modeState.centringLines - tv.timingSet.topBorder);
  if (inside) MovePicture(tv);
}

void SetHorizontalPosition(TvObjectData& tv, int32_t step) {
  TvTimingSet& set = tv.timingSet;
  set.pictureStart = tv.tableTimingSet.pictureStart + 5 * step;
  const bool inside = HoldAgainst(set.pictureStart, step, {tv.IsOldest() ? 15 : -50, 210});
  // The length follows the start, so the picture still ends with the active part of the line: 1400
  // active and a start of 100 leave 1300.
  set.pictureLength = set.activeLength - set.pictureStart;
  if (inside) MovePicture(tv);
}

void SetVerticalSize(TvObjectData& tv, int32_t value) {
  TvModeState& state = tv.modeState;
  if (!state.tableTotals) return;
  state.totals = state.tableTotals;
  // Counted from the table's total: a value of 3 takes away 6 lines and -2 adds 4, while -1 leaves
  // the total unchanged.
  if (value != -1) state.totals.vertical -= 2 * value;
  TvReprogram(tv);
}

void SetHorizontalSize(TvObjectData& tv, int32_t step) {
  TvModeState& state = tv.modeState;
  const int32_t oldestWidest = tv.standard == TvStandard::kNtsc && state.IsWide() ? 911'000 : 930'000;
  const Limits limits = tv.IsOldest() ? Limits{870'000, oldestWidest} : Limits{820'000, 1'020'000};
  const int32_t wanted = TvDefaultSizePercent(tv.standard) + step * 10'000;
  const int32_t size = std::clamp(wanted, limits.lowest, limits.highest);
  // Stored before the calls below, which are handed only the object.
  state.sizePercent = size;

  if (!tv.Is(TV_CLASS_MAPPED)) {
    // A size cut to the limits is stored but does not reprogram the encoder.
    if (size == wanted) TvReprogram(tv);
  } else if (TvIsLive(tv)) {
    tv.timing.hInc = TvHorizontalIncrement(tv);
    tv.WriteField<tv::horizontal_scaler::Increment>(tv::horizontal_scaler::kRegister, tv.timing.hInc);
  }
}

bool ShowsOverscan(const TvObjectData& tv) { return tv.modeState.overscan && TvOverscanTimingSet(tv.standard); }

}  // namespace

void TvAdjustGeometry(TvObjectData& tv, TvGeometry operation, int32_t value) {
  if (tv.modeState.overscan) return;
  // One unit of value counts double on the newer encoders: a horizontal position of 3 becomes step
  // 6 and moves the start by 30. The vertical size takes the value undoubled.
  const int32_t step = tv.IsOldest() ? value : 2 * value;
  switch (operation) {
    case TvGeometry::kVerticalPosition: return SetVerticalPosition(tv, step);
    case TvGeometry::kHorizontalPosition: return SetHorizontalPosition(tv, step);
    case TvGeometry::kVerticalSize: return SetVerticalSize(tv, value);
    case TvGeometry::kHorizontalSize: return SetHorizontalSize(tv, step);
  }
}

void TvSetPosition(TvObjectData& tv, int32_t horizontal, int32_t vertical) {
  // Kept even while overscan ignores the adjustment, so that TvRestoreGeometry can apply it when
  // overscan ends.
  tv.modeState.position = {std::clamp(horizontal, -6, 6), std::clamp(vertical, -6, 6)};
  TvAdjustGeometry(tv, TvGeometry::kVerticalPosition, tv.modeState.position.vertical);
  TvAdjustGeometry(tv, TvGeometry::kHorizontalPosition, tv.modeState.position.horizontal);
}

bool TvSetSize(TvObjectData& tv, int32_t horizontal, int32_t vertical) {
  tv.modeState.size = {std::clamp(horizontal, -10, 10), std::clamp(vertical, -6, 6)};
  TvAdjustGeometry(tv, TvGeometry::kVerticalSize, tv.modeState.size.vertical);
  TvAdjustGeometry(tv, TvGeometry::kHorizontalSize, tv.modeState.size.horizontal);
  return true;
}

void TvRestoreGeometry(TvObjectData& tv) {
  const TvModeState& state = tv.modeState;
  // The table's timing set is loaded first, as the position is then worked into it.
  TvLoadTimingSet(tv);
  TvSetPosition(tv, state.position.horizontal, state.position.vertical);
  TvSetSize(tv, state.size.horizontal, state.size.vertical);
}

void TvSetOverscan(TvObjectData& tv, bool on) {
  constexpr uint32_t kOverscanSizePercent = 980'000;
  TvModeState& state = tv.modeState;
  state.overscan = on && TvModeAllows(tv, TvModeRow::kOverscanNtsc, TvModeRow::kOverscanPal);
  // If overscan was asked for and the mode does not allow it, the flag is off and nothing is
  // reprogrammed.
  if (state.overscan != on) return;
  if (!TvLookupModeTotals(tv)) state.overscan = false;

  state.sizePercent = ShowsOverscan(tv) ? kOverscanSizePercent : TvDefaultSizePercent(tv.standard);
  TvLoadTimingSet(tv);
  TvReprogram(tv);
  // Must wait until the flag is off, since TvAdjustGeometry returns at once during overscan.
  if (!state.overscan) TvRestoreGeometry(tv);
}

void TvSetNoFilter(TvObjectData& tv, bool on) {
  TvModeState& state = tv.modeState;
  state.noFilter = on && TvModeAllows(tv, TvModeRow::kNoFilterNtsc, TvModeRow::kNoFilterPal);
  if (state.noFilter != on) return;
  // The filter setting takes overscan with it, both on and off.
  TvSetOverscan(tv, on);
  if (!on || !tv.IsModern() || !ShowsOverscan(tv)) return;

  using namespace tv::gain;
  // TvProgramMode writes this register as a whole, so the enable bit has to go in after the mode
  // is programmed.
  tv.SetBits(kControl, kEnable);
  tv.Write(kFactors, Chroma::Encode(288) | Luma::Encode(320));
  tv.Write(kLimits, Chroma::kMask | LumaLimit::kMask);
  if (tv.Has(TvFlag::kOwnClocks)) {
    tv.WriteField<tv::chroma_filter::Format>(tv::chroma_filter::kRegister, 0);
    tv.ClearBits(tv::modulator::kRegister, tv::modulator::kLumaFilterTaps);
  }
}

}  // namespace zrv::mini
