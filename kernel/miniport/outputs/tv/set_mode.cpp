/*
 * Turns a requested mode into the totals, timing set and options held in the TV object, and
 * decides when they reach the encoder. TvPrepareModeChange marks a change as pending, TvSetMode
 * fills the state, and TvApplyPendingChange makes the adjustments, clears the mark and programs
 * the encoder. While the mark is set TvReprogram reports success without programming, though
 * TvSetMode itself programs at once outside the mapped class. The size kept in modeState is the
 * encoded one, which can differ from the size asked for.
 */
#include "kernel/miniport/outputs/tv/set_mode.h"

#include "kernel/miniport/outputs/tv/adjust.h"
#include "kernel/miniport/outputs/tv/encoder.h"

namespace zrv::mini {
namespace {

using enum TvStandard;

constexpr uint32_t kDisable1024x768 = 0x1;

struct Size {
  uint32_t width;
  uint32_t height;

  bool operator==(const Size&) const = default;
};

Size SizeOf(const TvModeState& state) { return {state.width, state.height}; }

// Low modes run with every line doubled, and family 8 halves the width of its largest.
Size EncodedSize(const TvObjectData& tv, const VoxModeRecord& mode) {
  const Size size = {mode.width, mode.height};
  if (tv.IsFamily(8) && size == Size{1024, 768}) return {512, 768};
  // The result is the key for later lookups by modeState: 320 x 200 becomes 320 x 400, which has
  // totals but no row in the mode table, so NTSC and PAL allow it neither overscan nor the filter
  // switch.
  const bool doubled = size.height == 200 || size.height == 240 || size.height == 300;
  return {size.width, doubled ? 2 * size.height : size.height};
}

// How far a short picture is moved down, to sit in the middle of the screen.
int32_t CentringLines(uint32_t modeHeight, TvStandard standard) {
  // The height must be the one before doubling: modes of 240 and 480 lines are both encoded as
  // 480, but the shift is meant for 240 alone.
  const bool tall = Has625Lines(standard);
  switch (modeHeight) {
    case 200:
    case 400: return tall ? 15 : 5;
    case 240: return standard == kPal ? 0 : 4;
    case 350: return tall ? 24 : 12;
    case 384: return tall ? 22 : 10;
    default: return 0;
  }
}

// Must run after TvLookupModeTotals, which overwrites the totals. Some cases change the totals in
// use, others the table's copy, so the two may differ afterwards.
void CorrectVerticalTotal(TvObjectData& tv, uint32_t modeHeight) {
  TvModeState& state = tv.modeState;
  const bool pal240 = tv.standard == kPal && modeHeight == 240;
  if (tv.Is(TV_CLASS_LEGACY_B)) {
    // A 200-line mode was looked up as 400 lines, so its 525 becomes 514; a 240-line one goes from
    // 600 to 590, and a 300-line one from 716 to 708.
    if (tv.standard == kNtsc)
      state.totals.vertical -= modeHeight == 200 ? 11 : modeHeight == 240 ? 10 : modeHeight == 300 ? 8 : 0;
    if (pal240) state.totals.vertical -= 11;
    if (pal240 && tv.IsFamily(5)) state.tableTotals.vertical += 35;
  } else if (tv.Is(TV_CLASS_LEGACY)) {
    if (pal240) state.tableTotals.vertical += 31;
  } else if (tv.Is(FamilySet{44, 47, 48}) && tv.standard == kPal && state.height == 480) {
    state.tableTotals.vertical -= 30;
  }
}

// Works on the caller's set, matching the encoded size. Each step trades border for picture: 89
// lines more on top cut the normal NTSC picture from 440 to 351, and a negative count makes it
// taller.
void TvApplyModeCorrections(const TvObjectData& tv, TvTimingSet& set) {
  const Size size = SizeOf(tv.modeState);
  if (tv.Is(TV_CLASS_MAPPED) || tv.IsFamily(39)) {
    if (size == Size{1024, 768} && tv.standard == kNtsc) set.GrowTopBorder(10);
    if (size == Size{1024, 480}) set.GrowTopBorder(tv.standard == kNtsc ? 89 : 99);
  }
  if (tv.standard != kPal) return;
  if (tv.IsFamily(8) && size == Size{512, 768}) set.GrowTopBorder(-10);
  if ((tv.IsFamily(8) || tv.Is(TV_CLASS_LATE)) && size == Size{800, 600}) set.GrowTopBorder(-5);
}

bool IsVideoMode(const TvObjectData& tv) {
  const Size size = SizeOf(tv.modeState);
  return (tv.standard == kNtsc && size == Size{720, 480}) || (tv.standard == kPal && size == Size{720, 576});
}

}  // namespace

// Rows are looked up by the size asked for, totals by the encoded size. Nothing in the object
// changes.
bool TvIsModeSupported(TvObjectData& tv, const VoxModeRecord& mode) {
  const Size size = {mode.width, mode.height};
  const Size encoded = EncodedSize(tv, mode);
  const TvModeRow* row = TvFindModeRow(size.width, size.height);
  // Being in the table is not enough: 704 x 480 has a row without kOffered and is refused.
  if ((mode.refresh != 60 && mode.refresh != 50) || row == nullptr || !(row->abilities & TvModeRow::kOffered))
    return false;
  // Family 8 passes here with 1024 x 768, since it encodes that as 512; the flag tested further
  // down decides for it.
  if (encoded.width == 1024 && !tv.Is(TV_CLASS_INDEXED) && !tv.Is(TV_CLASS_MAPPED)) return false;
  if (tv.IsOldest() && (size == Size{720, 480} || size == Size{848, 480})) return false;
  if (size == Size{1024, 768}) {
    if (tv.disableModes & kDisable1024x768 || (tv.IsFamily(8) && !tv.Has(TvFlag::kAllows1024x768))) return false;
  }
  // A missing row and zero totals both end as false, as for 720 x 576 in PAL-M.
  return static_cast<bool>(
      TvFindModeTotals(encoded.width, encoded.height, tv.standard, false).value_or(TvModeTotals{}));
}

void TvPrepareModeChange(TvObjectData& tv) {
  tv.flags.Set(TvFlag::kModeChangePending);
  tv.ClearBits(tv::dac::kRegister, tv::dac::kUnblank);
}

bool TvSetMode(TvObjectData& tv, VoxModeRecord& mode, uint32_t controller, TimingAdjustProc adjust, void* context) {
  const Size size = EncodedSize(tv, mode);
  const auto totals = TvFindModeTotals(size.width, size.height, tv.standard, false);
  // Checked before the first write, so a refusal here leaves the object as it was.
  if (controller >= kMaxControllers || !totals || !*totals) return false;
  tv.controller = controller;
  tv.adjustController = adjust;
  tv.adjustContext = context;

  TvModeState& state = tv.modeState;
  state.width = size.width;
  state.height = size.height;
  state.centringLines = CentringLines(mode.height, tv.standard);
  // TvModeAllows reads the size from the state, so width and height must be stored first. A
  // request that the mode does not allow is dropped: 720 x 480 keeps overscan in NTSC but loses it
  // in PAL.
  state.overscan &= TvModeAllows(tv, TvModeRow::kOverscanNtsc, TvModeRow::kOverscanPal);
  state.noFilter &= TvModeAllows(tv, TvModeRow::kNoFilterNtsc, TvModeRow::kNoFilterPal);
  state.decimation = tv.Is(TV_CLASS_MAPPED) || !state.IsWide();
  state.totals = state.tableTotals = *totals;
  // With overscan this replaces the totals in use and leaves the table's copy: 640 x 480 in NTSC
  // then has 525 lines against 600. It can still fail, as PAL-M has no overscan totals for 848 x
  // 480.
  if (!TvLookupModeTotals(tv)) return false;
  CorrectVerticalTotal(tv, mode.height);
  TvLoadTimingSet(tv);

  // A built-in encoder is programmed once, with its adjustments, when the batch ends.
  return tv.Is(TV_CLASS_MAPPED) || TvProgramMode(tv);
}

bool TvApplyPendingChange(TvObjectData& tv) {
  if (!tv.Has(TvFlag::kModeChangePending)) return true;
  const TvModeState& state = tv.modeState;
  // Doubling has been applied to this height, so modes of 240 and 300 lines, held as 480 and 600,
  // are left out.
  if (state.height <= 400) TvAdjustGeometry(tv, TvGeometry::kVerticalPosition, state.position.vertical);
  if (state.overscan || state.noFilter || (tv.Has(TvFlag::kOverscanVideoModes) && IsVideoMode(tv)))
    TvSetOverscan(tv, true);

  // Must come before TvReprogram, which would otherwise find the object not live and return true
  // with nothing programmed.
  tv.flags.Clear(TvFlag::kModeChangePending);
  if (!TvReprogram(tv)) return false;
  if (state.noFilter) TvSetNoFilter(tv, true);
  return true;
}

// A width of zero means that neither TvSetMode nor TvReadCrtcTiming has supplied a raster yet.
bool TvIsLive(const TvObjectData& tv) { return !tv.Has(TvFlag::kModeChangePending) && tv.modeState.width != 0; }

bool TvReprogram(TvObjectData& tv) { return !TvIsLive(tv) || TvProgramMode(tv); }

void TvAdoptStandard(TvObjectData& tv, TvStandard standard) {
  // Taken before the standard is folded below, so that NTSC-J still reports its own bit, 0x2,
  // rather than that of NTSC.
  tv.standardMask = TvStandardToMask(standard);
  if (standard == kNtsc || standard == kNtscJ) tv.flags.Set(TvFlag::kNtscJ, standard == kNtscJ);
  if (standard == kScartPal) tv.modeState.signalFormat = TvSignalFormat::kRgb;
  tv.standard = standard == kNtscJ ? kNtsc : standard == kScartPal || standard == kListedPal ? kPal : standard;
  // Uses the folded standard: NTSC-J passed as it is would get 910'000 instead of the 880'000 of
  // NTSC.
  tv.modeState.sizePercent = TvDefaultSizePercent(tv.standard);
}

void TvReadCrtcTiming(TvObjectData& tv) {
  const bool wideFields = tv.Is(TV_CLASS_LEGACY_B);
  const TvRegister base = tv.Is(TV_CLASS_LEGACY) ? tv::kCrtcTiming[0] : tv::kExternalCrtcTiming;
  namespace h = tv::crtc_h_totals;
  namespace v = tv::crtc_v_totals;
  const uint32_t horizontal = tv.Read(base);
  const uint32_t vertical = tv.Read(base + tv::crtc_timing::kVerticalTotals);
  TvModeState& state = tv.modeState;
  // The registers count characters less one, so a display field of 79 gives 79 * 8 + 8 = 640
  // pixels; a line field of 479 gives 480.
  state.width = (wideFields ? h::Display::Get(horizontal) : h::NarrowDisplay::Get(horizontal)) * 8 + 8;
  state.height = (wideFields ? v::Display::Get(vertical) : v::NarrowDisplay::Get(vertical)) + 1;
  state.totals.horizontal =
      static_cast<uint16_t>((wideFields ? h::Total::Get(horizontal) : h::NarrowTotal::Get(horizontal)) * 8 + 8);
  state.totals.vertical =
      static_cast<uint16_t>((wideFields ? v::Total::Get(vertical) : v::NarrowTotal::Get(vertical)) + 1);
  state.tableTotals = state.totals;
}

void TvLoadTimingSet(TvObjectData& tv) {
  const auto overscanSet = tv.modeState.overscan ? TvOverscanTimingSet(tv.standard) : std::nullopt;
  // Standards without an overscan set fall back to the normal one even when overscan is on.
  TvTimingSet set = overscanSet.value_or(TvNormalTimingSet(tv.standard, tv.modeState.IsWide(), tv.overscanVariant));
  TvApplyModeCorrections(tv, set);
  tv.timingSet = tv.tableTimingSet = set;
}

// Needs the size, standard and overscan to be in the state already. A size without a row counts as
// success.
bool TvLookupModeTotals(TvObjectData& tv) {
  TvModeState& state = tv.modeState;
  if (const auto totals = TvFindModeTotals(state.width, state.height, tv.standard, state.overscan)) {
    if (!*totals) return false;
    state.totals = *totals;
    if (!state.overscan) state.tableTotals = *totals;
  }
  return true;
}

bool TvModeAllows(const TvObjectData& tv, TvModeRow::Ability forNtsc, TvModeRow::Ability forPal) {
  // Other standards are not restricted here, so their requests stay as they are.
  if (tv.standard != kNtsc && tv.standard != kPal) return true;
  const TvModeRow* row = TvFindModeRow(tv.modeState.width, tv.modeState.height);
  return row != nullptr && row->abilities & (tv.standard == kNtsc ? forNtsc : forPal);
}

}  // namespace zrv::mini
