/*
 * Stores the user's picture settings in tv.modeState and turns them into register values, in three
 * generations of formulas chosen by IsOldest and IsModern. TvInstallAdjustments fills the display
 * table with functions that report a range and functions that set a value. Most setters clamp and
 * store first, then hand an Apply function to TvApplyAdjustment, which runs it only while TvIsLive
 * holds; otherwise the value just stays stored. A change of standard goes through TvSetStandard,
 * which also records it in the registry, where the contrast default looks it up.
 */
#include "kernel/miniport/outputs/tv/adjust.h"

#include <algorithm>
#include <cstdlib>

#include "kernel/miniport/jqh/object_slots.h"
#include "kernel/miniport/outputs/tv/bios.h"
#include "kernel/miniport/outputs/tv/encoder.h"
#include "kernel/miniport/outputs/tv/set_mode.h"

namespace zrv::mini {
namespace {

namespace modulator = tv::modulator;

// TvSetStandard writes these two values and ContrastDefaultValue reads them, so the names must
// stay the same for both.
constexpr const char* kLastStandardValue = "TVLastStandardSet";
constexpr const char* kNtscJValue = "TVNTSCJFlagStatus";

// The default comes first, then the lowest, the highest and the step. The lowest is what gets
// reported; SetValue itself clamps at 0.
constexpr AdjustmentRange Percentage(int32_t byDefault, int32_t lowest = 20) { return {byDefault, lowest, 100, 1}; }
constexpr AdjustmentRange kChromaFilterRange = {1, 0, 3, 1};
constexpr AdjustmentRange kLumaFilterRange = {1, 0, 4, 1};

// ---- Ranges ----

TvStandardMask SupportedStandards(const TvObjectData& tv) {
  // The first entry that names a standard wins, so the second counts only when the first has none.
  // A BIOS that lists nothing leaves every standard open.
  for (TvStandardMask mask : tv.bios.standards) {
    if (mask & kAllTvStandards) return mask;
  }
  return kAllTvStandards;
}

void GetBrightnessRange(TvObjectData& tv, AdjustmentRange& range) {
  range = Percentage(tv.Has(TvFlag::kBrightnessToMax) ? 100 : 80);
}

void GetSaturationRange(TvObjectData& tv, AdjustmentRange& range) {
  range = Percentage(tv.IsModern() || tv.Has(TvFlag::kSaturationToMax) ? 100 : 60);
}

void GetPlainContrastRange(TvObjectData& tv, AdjustmentRange& range) { range = Percentage(tv.IsModern() ? 88 : 20); }

// A board's maker may give NTSC, NTSC-J and PAL a default of their own, for the standard that the user last chose.
const char* ContrastDefaultValue(const TvObjectData& tv) {
  TvStandard standard = tv.standard;
  // A missing value, one above 255 or a standard that the board does not support leaves the
  // current standard in charge. The size is checked before the cast, so a large number cannot be
  // cut down to a valid one.
  if (const auto last = MpReadRegistryDword(*tv.service, kLastStandardValue); last && *last <= UINT8_MAX) {
    if (TvStandardToMask(static_cast<TvStandard>(*last)) & SupportedStandards(tv))
      standard = static_cast<TvStandard>(*last);
  }
  // Standards other than these have no default of their own, and the null name makes
  // GetContrastRange keep the plain one. A missing NTSC-J flag counts as plain NTSC.
  if (standard != TvStandard::kNtsc) return standard == TvStandard::kPal ? "TVContrastDefaultPAL" : nullptr;
  return MpReadRegistryDword(*tv.service, kNtscJValue).value_or(0) ? "TVContrastDefaultNTSCJ" : "TVContrastDefaultNTSC";
}

void GetContrastRange(TvObjectData& tv, AdjustmentRange& range) {
  GetPlainContrastRange(tv, range);
  if (const char* name = ContrastDefaultValue(tv)) {
    range.defaultValue = MpReadRegistryDword(*tv.service, name).value_or(range.defaultValue);
  }
}

template <int32_t Horizontal, int32_t Vertical>
void GetGeometryRanges(void*, AdjustmentRange& horizontal, AdjustmentRange& vertical) {
  // The object is not needed, so these functions go into the table without kSlot. <10, 6> gives
  // -10 to 10 across and -6 to 6 down, both starting from 0.
  horizontal = {0, -Horizontal, Horizontal, 1};
  vertical = {0, -Vertical, Vertical, 1};
}

// The numbers are sets of bits: the default is the current mask, and the maximum is the union of
// all supported standards, not a largest choice.
void GetStandardRange(TvObjectData& tv, AdjustmentRange& range) {
  range = {static_cast<int32_t>(tv.standardMask), 1, static_cast<int32_t>(SupportedStandards(tv)), 1};
}

// The formats are bits here.
void GetSignalFormatRange(TvObjectData& tv, AdjustmentRange& range) {
  // 7 is the three format bits 1, 2 and 4 together; TvSetSignalFormat takes one of them.
  range = {1 << ToUnderlying(tv.modeState.signalFormat), 1, 7, 1};
}

// ---- Each of these brings the encoder into line with one stored value ----

void ApplyBrightness(TvObjectData& tv) {
  using namespace tv::picture;
  const TvModeState& state = tv.modeState;
  // Newer chips take a plain scale: 100 gives 64 and 80 gives 51.
  if (!tv.IsOldest()) return tv.WriteField<BrightnessScale>(kRegister, state.brightness * 64 / 100);
  // The oldest chips take a signed offset from the middle, as a magnitude and a sign bit. 30 gives
  // 18 - 31 = -13, written as 13 with Darker set; 100 gives 31, but only 18 in a wide mode, where
  // brightness is first cut to four fifths.
  const int32_t offset = (state.IsWide() ? state.brightness * 4 / 5 : state.brightness) * 62 / 100 - 31;
  tv.Modify(kRegister, BrightnessMagnitude::kMask | Darker::kMask,
            BrightnessMagnitude::Encode(std::abs(offset)) | Darker::Encode(offset < 0));
}

void ApplySaturation(TvObjectData& tv) {
  if (tv.IsModern()) return TvWriteGains(tv, false);
  if (tv.IsOldest()) {
    // For saturation 100 the level is 39, and the offset (39 - 44) * 5120 / 925 = -27. The burst
    // level shares the register and is derived again, because the whole register is written.
    const int32_t level = tv.modeState.saturation * 39 / 100;
    tv.Write(tv::burst::kRegister, tv::burst::Level::Encode(TvDeriveAdjustmentFields(tv).burstLevel) |
                                       tv::burst::SaturationOffset::Encode((level > 4 ? level - 44 : 0) * 5120 / 925));
  } else if (TvComputeTiming(tv)) {
    // The gain comes out of the timing, so it is computed anew first; when that fails the register
    // keeps its value.
    tv.WriteField<tv::horizontal_scaler::ChromaGain>(tv::horizontal_scaler::kRegister, tv.timing.chromaGain);
  }
}

void ApplyContrast(TvObjectData& tv) {
  using namespace tv::picture;
  if (tv.IsModern()) return TvWriteGains(tv, true);
  // Seven steps cover the scale: 50 gives 3, 88 gives 6 and 100 gives 7.
  const uint32_t step = tv.modeState.contrast * 7 / 100;
  // A field that holds 2 keeps it whatever the step. The oldest chips read the field back from the
  // register on each call, while the others use the value held in the TV object.
  if (tv.IsOldest()) tv.contrastField = ContrastField::Get(tv.Read(kRegister));
  tv.Modify(kRegister, ContrastHalf::kMask,
            ContrastField::Encode(tv.contrastField == 2 ? 2 : step) | step |
                (tv.IsOldest() ? step * kContrastStepCopies : 0));
}

void ApplyChromaFilter(TvObjectData& tv) {
  using namespace modulator;
  const int32_t filter = tv.modeState.chromaFilter;
  const uint32_t bits = TvChromaFilterBits(filter);
  if (!tv.IsModern()) {
    // The mask includes the bypass bit, so on the oldest chips, where it is taken out of the new
    // bits, it ends up clear for every filter.
    return tv.Modify(kRegister, ChromaA::kMask | ChromaB::kMask | Bypass::kMask,
                     tv.IsOldest() ? bits & ~Bypass::kMask : bits);
  }
  tv.AssignBits(kRegister, Bypass::kMask, Bypass::Get(bits));
  // A built-in encoder has no such register: the number would reach one of the chip's own.
  if (!Bypass::Get(bits) && !tv.Is(TV_CLASS_MAPPED)) {
    // The register counts the other way: filters 0 to 3 are written as 3 to 0.
    tv.WriteField<tv::chroma_filter::Format>(tv::chroma_filter::kRegister, 3 - filter);
  }
}

void ApplyLumaFilter(TvObjectData& tv) {
  using namespace modulator;
  const int32_t filter = tv.modeState.lumaFilter;
  const uint32_t bits = TvLumaFilterBits(filter);
  if (!tv.IsModern()) {
    // On the oldest chips these bits are removed from the new value but stay in the clear mask, so
    // they are written as zero.
    constexpr uint32_t kNewerBits = LumaC::kMask | Bypass::kMask;
    return tv.Modify(kRegister, LumaA::kMask | LumaB::kMask | kNewerBits, tv.IsOldest() ? bits & ~kNewerBits : bits);
  }
  tv.AssignBits(kRegister, Bypass::kMask, Bypass::Get(bits));
  // Counts downwards too: filters 0 to 4 become 7 to 3. In bypass the old filter number is left
  // standing.
  if (!Bypass::Get(bits)) tv.WriteField<LumaFilter>(kRegister, 7 - filter);
}

void ApplyFlickerFilter(TvObjectData& tv) {
  if (TvComputeTiming(tv)) TvWriteFlickerFilter(tv);
}

void ApplyScalers(TvObjectData& tv) {
  // Both scalers depend on the computed timing, so nothing is written for a mode whose timing
  // cannot be computed.
  if (tv.IsModern() || !TvComputeTiming(tv)) return;
  TvWriteVerticalScaler(tv);
  TvWriteHorizontalScaler(tv);
}

// The variant changes the length of a frame by a few ticks, and with it the controller's clock.
void ApplyOverscanVariant(TvObjectData& tv) {
  if (!TvComputeTiming(tv)) return;
  if (tv.IsModern()) {
    TvWriteClocks(tv);
    TvWriteLineTiming(tv);
  }
  TvWritePicturePosition(tv);
  TvWriteColourRegisters(tv);
  TvWriteStreamSettings(tv);
}

// Setters store their value before calling this, so returning early loses nothing that was stored.
// The line thresholds are derived again after the change on chips with kOwnClocks.
void TvApplyAdjustment(TvObjectData& tv, void (*apply)(TvObjectData&)) {
  if (!TvIsLive(tv)) return;
  apply(tv);
  if (tv.Has(TvFlag::kOwnClocks)) TvComputeLineThresholds(tv);
}

// ---- Setters ----

template <int32_t TvModeState::*Value, void (*Apply)(TvObjectData&), int32_t Highest = 100>
void SetValue(TvObjectData& tv, int32_t value) {
  // Highest is the top of the setting's own scale: 100 for percentages, 3 and 4 for the filters. A
  // value outside is brought to the nearest end, not refused.
  tv.modeState.*Value = std::clamp(value, 0, Highest);
  TvApplyAdjustment(tv, Apply);
}

// Unfiltered video has its own gains and filters, which the user's do not disturb.
template <void (*Set)(TvObjectData&, int32_t)>
void UnlessUnfiltered(TvObjectData& tv, int32_t value) {
  // While video is unfiltered the new value is dropped, not kept for later.
  if (!tv.modeState.noFilter) Set(tv, value);
}

void SetFlickerFilter(TvObjectData& tv, int32_t value) {
  const TvModeState& state = tv.modeState;
  if (tv.standard == TvStandard::kPal) {
    // In this PAL mode a mapped encoder ignores the setting altogether, and the stored value does
    // not change either.
    if (state.width == 640 && state.height == 480 && tv.Is(TV_CLASS_MAPPED)) return;
    // At this width PAL narrows the scale, so 100 is stored as 80 and 0 as 20.
    if (state.width == 1024) value = std::clamp(value, 20, 80);
  }
  SetValue<&TvModeState::flickerFilter, ApplyFlickerFilter>(tv, value);
}

// The value is ignored: the call only writes the scalers again from the current state.
void SetKind0002(TvObjectData& tv, int32_t) { TvApplyAdjustment(tv, ApplyScalers); }

void SetKind0100(TvObjectData& tv, int32_t value) {
  // The sense is inverted: 0 turns the variant on. The black level offset must change with it,
  // from 6 to 0 for 525 lines and from 14 to 9 for 625, before the registers are written.
  tv.overscanVariant = value == 0;
  const int32_t offsets[2][2] = {{6, 0}, {14, 9}};
  tv.timingSet.blackLevelOffset = offsets[Has625Lines(tv.standard)][tv.overscanVariant];
  TvApplyAdjustment(tv, ApplyOverscanVariant);
}

void SetOverscan(TvObjectData& tv, int32_t value) { TvSetOverscan(tv, value != 0); }

void SetNoFilter(TvObjectData& tv, int32_t value) {
  if (!tv.Has(TvFlag::kModeChangePending)) TvSetNoFilter(tv, value != 0);
}

void TvWriteCurrentStandard(TvObjectData& tv, TvStandard standard) {
  TvAdoptStandard(tv, standard);
  // PAL shown as RGB has a code of its own in the scratch byte, so the code can differ from the
  // standard that was adopted.
  const bool scart = tv.standard == TvStandard::kPal && tv.modeState.signalFormat == TvSignalFormat::kRgb;
  TvWriteStandardCode(tv, scart ? TvStandard::kScartPal : standard);
  // Cleared before the timing set is loaded anew, since SetKind0100 ties the variant to an offset
  // inside that set.
  tv.overscanVariant = false;
  TvRestoreGeometry(tv);
}

uint32_t TvSetStandard(TvObjectData& tv, TvStandardMask mask) {
  enum : uint32_t { kInForce = 1, kNothingToDo = 2, kAfterModeSet = 3 };
  // Repeating the last mask stops here, before any register or registry write.
  if (std::exchange(tv.lastMaskSet, mask) == mask) return kNothingToDo;
  // The fallback for a mask that TvMaskToStandard cannot turn into a standard. It is taken before
  // the new standard is adopted.
  const TvStandard current = tv.Has(TvFlag::kNtscJ) ? TvStandard::kNtscJ : TvStandard::kNtsc;
  TvWriteCurrentStandard(tv, TvMaskToStandard(mask).value_or(current));
  tv.standardMask = mask;
  TvSetBiosStandardCode(tv, TvStandardToBiosCode(tv, mask));

  const uint32_t standard = ToUnderlying(tv.standard);
  // Read after the new standard is adopted, so the registry receives the state now in force. Both
  // values are 32 bits wide, as MpReadRegistryDword reads them back.
  const uint32_t ntscJ = tv.Has(TvFlag::kNtscJ);
  MpWriteRegistryValue(*tv.service, kLastStandardValue, &standard, sizeof standard);
  MpWriteRegistryValue(*tv.service, kNtscJValue, &ntscJ, sizeof ntscJ);
  // A standard in the second BIOS set answers kInForce, and one found only in the first answers
  // kAfterModeSet. With neither the answer is kNothingToDo, although the standard has been written
  // and recorded.
  return mask & tv.bios.standards[1] ? kInForce : mask & tv.bios.standards[0] ? kAfterModeSet : kNothingToDo;
}

void WriteSignalLevels(const TvObjectData& tv, bool rgb) {
  if (rgb) {
    tv.SetBits(tv::kSyncControl, tv::kSyncForRgb);
  } else {
    tv.SetBits(modulator::kRegister, modulator::BlackLevel::Encode(59) | modulator::SecondSetup::kMask);
    tv.SetBits(tv::burst::kRegister, tv::burst::Level::Encode(62) | tv::burst::SaturationOffset::Encode(-78));
  }
  tv.WriteField<tv::dac::OutputMode>(tv::dac::kRegister, rgb ? 2 : 0);
}

void TvSetSignalFormat(TvObjectData& tv, int32_t bit) {
  using enum TvSignalFormat;
  // 2 and 4 are matched exactly; any other value, including a combination such as 6, counts as
  // encoded.
  const TvSignalFormat format = bit == 2 ? kRgb : bit == 4 ? kComponent : kEncoded;
  const bool changed = std::exchange(tv.modeState.signalFormat, format) != format;
  if (format == kRgb) tv.SetBits(tv::dac_source::kRegister, tv::dac_source::kRgb);
  if (!tv.Has(TvFlag::kOwnClocks)) {
    if (format == kComponent) tv.SetBits(tv::dac_source::kRegister, tv::dac_source::kComponent);
  } else if (changed && format != kComponent) {
    WriteSignalLevels(tv, format == kRgb);
  }

  if (tv.standard == TvStandard::kPal && !tv.Is(TV_CLASS_MAPPED) && !tv.Is(TV_CLASS_LEGACY)) {
    TvWriteStandardCode(tv, bit == 1 ? TvStandard::kPal : bit == 2 ? TvStandard::kScartPal : TvStandard::kNtsc);
  }
}

}  // namespace

// Only fills in stored values and loads the timing set; no Apply function runs here.
void TvSetDefaultAdjustments(TvObjectData& tv) {
  TvModeState& state = tv.modeState;
  // Of the raster that the video BIOS left running, until the first mode set.
  state.decimation = !state.IsWide();
  state.brightness = tv.IsOldest() ? 30 : 100;
  state.saturation = tv.IsModern() ? 100 : 60;
  state.contrast = tv.IsModern() ? 88 : 0;
  TvLoadTimingSet(tv);
}

void TvInstallAdjustments(DisplayObjectInterface& table) {
  using State = TvModeState;
  table.DisplayGetBrightnessRange = kSlot<GetBrightnessRange>;
  table.DisplaySetBrightness = kSlot<SetValue<&State::brightness, ApplyBrightness>>;
  table.DisplayGetSaturationRange = kSlot<GetSaturationRange>;
  table.DisplaySetSaturation = kSlot<UnlessUnfiltered<SetValue<&State::saturation, ApplySaturation>>>;
  table.DisplayGetContrastRange = kSlot<GetContrastRange>;
  table.DisplaySetContrast = kSlot<UnlessUnfiltered<SetValue<&State::contrast, ApplyContrast>>>;
  table.DisplayGetKind0800Range = kSlot<GetPlainContrastRange>;
  // Shares its stored value with the contrast setter above but lacks the UnlessUnfiltered wrapper,
  // so it still takes effect while video is unfiltered.
  table.DisplaySetKind0800 = kSlot<SetValue<&State::contrast, ApplyContrast>>;
  table.DisplayGetPositionRange = GetGeometryRanges<6, 6>;
  table.DisplaySetPosition = kSlot<TvSetPosition>;
  table.DisplayGetSizeRange = GetGeometryRanges<10, 6>;
  table.DisplaySetSize = kSlot<TvSetSize>;
  table.DisplayGetKind0002Range = ReportFixedRange<Percentage(100, 0)>;
  table.DisplaySetKind0002 = kSlot<SetKind0002>;
  table.DisplayGetKind0100Range = ReportFixedRange<OnOffRange(true)>;
  table.DisplaySetKind0100 = kSlot<UnlessUnfiltered<SetKind0100>>;
  table.DisplayGetKind0200Range = ReportFixedRange<kChromaFilterRange>;
  table.DisplaySetKind0200 =
      kSlot<UnlessUnfiltered<SetValue<&State::chromaFilter, ApplyChromaFilter, kChromaFilterRange.maximum>>>;
  table.DisplayGetKind0400Range = ReportFixedRange<kLumaFilterRange>;
  table.DisplaySetKind0400 =
      kSlot<UnlessUnfiltered<SetValue<&State::lumaFilter, ApplyLumaFilter, kLumaFilterRange.maximum>>>;
  table.DisplayGetKind1000Range = ReportFixedRange<Percentage(60, 0)>;
  table.DisplaySetKind1000 = kSlot<SetFlickerFilter>;
  table.DisplayGetKind2000Range = ReportFixedRange<OnOffRange(false)>;
  table.DisplaySetKind2000 = kSlot<UnlessUnfiltered<SetOverscan>>;
  table.DisplayGetKind10000Range = ReportFixedRange<OnOffRange(false)>;
  table.DisplaySetKind10000 = kSlot<SetNoFilter>;
  table.DisplayGetTvStandardRange = kSlot<GetStandardRange>;
  table.DisplaySetTvStandard = kSlot<TvSetStandard>;
  table.DisplayGetSignalFormatRange = kSlot<GetSignalFormatRange>;
  table.DisplaySetSignalFormat = kSlot<TvSetSignalFormat>;
}

}  // namespace zrv::mini
