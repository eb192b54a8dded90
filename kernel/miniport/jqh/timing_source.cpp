/*
 * Turns a mode and a display vector into register values for one controller. JqhChooseTiming picks
 * a single path by display type: BIOS panel data, a digital panel, component video, CRT or TV. On
 * the component and CRT paths a raster supplied by the display beats a built-in one. The digital
 * path chooses a raster for the panel, adjusts it to the transmitter's limits, and only then fits
 * the mode into it. Every path returns the display vector with the timing, and an empty result
 * means that no raster suits.
 */
#include "kernel/miniport/jqh/timing_source.h"

#include <algorithm>

#include "kernel/miniport/jqh/timing_tables.h"

namespace zrv::mini {
namespace {

using display_request::kExpansion;

constexpr PanelSize kLargestExpandedMode{1280, 1024};
constexpr PanelSize kSvgaSize{800, 600};
constexpr uint32_t kPanelRefresh = 60;

PanelSize SizeOf(const VoxModeRecord& mode) { return {mode.width, mode.height}; }
// This height counts scan lines, so a double-scanned raster does not compare equal to the size of
// its mode.
PanelSize SizeOf(const ControllerTiming& timing) { return {timing.hDisplay, timing.vDisplay}; }
PanelSize SizeOf(const DisplayTimingRecord& record) { return {record.panelWidth, record.panelHeight}; }

// Both sides must exceed the limit: against 1280x1024, 1600x1200 is larger but 1600x900 is not.
bool IsLargerBothWays(PanelSize size, PanelSize limit) {
  return size.width > limit.width && size.height > limit.height;
}

const ControllerTiming* TimingOf(const ControllerTimingRow* row) { return row != nullptr ? &row->timing : nullptr; }

const ControllerTiming* BuiltInTiming(PanelSize size, uint32_t refresh) {
  return TimingOf(JqhFindBuiltInTiming({.width = size.width, .height = size.height, .refresh = refresh}));
}

// Resolves a display timing's request for the polarities of the built-in one.
ControllerTiming WithPolarities(ControllerTiming timing, const ControllerTiming* builtIn) {
  if ((timing.flags & timing_flag::kBuiltInPolarity) == 0) return timing;
  // With no row to copy from, the request is replaced by all the kSyncPolarities bits.
  if (builtIn == nullptr) {
    timing.flags = (timing.flags & ~timing_flag::kBuiltInPolarity) | timing_flag::kSyncPolarities;
  } else {
    timing.flags = (timing.flags & ~timing_flag::kSyncPolarities) | (builtIn->flags & timing_flag::kSyncPolarities);
  }
  return timing;
}

// ---- Analogue outputs ----

struct AnalogTimings {
  const ControllerTiming* crt = nullptr;
  const ControllerTiming* component = nullptr;
};

// The results point into `displays`, which must outlive them. If several records fit, the last one
// wins. A record with both the CRT and the component bit counts as CRT, and one with the DFP bit
// is passed over even if it has analogue bits too.
AnalogTimings FindAnalogTimings(const DisplayTimingRecords* displays) {
  AnalogTimings found;
  if (displays == nullptr) return found;
  for (const DisplayTimingRecord& record : *displays) {
    if (!record.timing.HasRaster() || (record.displayType & VOX_DISPLAY_DFP) != 0) continue;
    if ((record.displayType & VOX_DISPLAY_CRT) != 0) {
      found.crt = &record.timing;
    } else if ((record.displayType & VOX_DISPLAY_CV) != 0) {
      found.component = &record.timing;
    }
  }
  return found;
}

std::optional<ChosenTiming> ComponentTiming(const JqhObjectData& jqh, VoxModeRecord mode, uint32_t displayVector,
                                            const ControllerTiming* own) {
  if (!jqh.Has(JqhChipFlag::kInterlacedOutput)) {
    // The component tables list their rows at 30 (interlaced) and 60, so this rewrite keeps the
    // interlaced ones out of reach. 720x480 becomes 59, is not found there, and falls through to
    // the progressive 59 Hz row of the main table.
    const bool broadcastRate = SizeOf(mode) == PanelSize{720, 480} || SizeOf(mode) == PanelSize{1280, 720};
    mode.refresh = broadcastRate ? 59 : 60;
  }
  const bool centred =
      jqh.Has(JqhRule::kCentredComponentTimings) || (displayVector & display_request::kCentredComponentTiming) != 0;
  // `builtIn` may point at this local, so it has to live until ToRegisterTiming has run.
  ControllerTiming listed;
  const bool isListed = (centred ? JqhCopyCentredComponentTiming : JqhCopyComponentTiming)(mode, listed);
  const ControllerTiming* builtIn = isListed ? &listed : TimingOf(JqhFindBuiltInTiming(mode));

  if (own != nullptr) return ChosenTiming{ToRegisterTiming(WithPolarities(*own, builtIn)), displayVector};
  if (builtIn != nullptr) return ChosenTiming{ToRegisterTiming(*builtIn), displayVector};
  return std::nullopt;
}

std::optional<ChosenTiming> CrtTiming(const JqhObjectData& jqh, const VoxModeRecord& mode, uint32_t displayVector,
                                      const ControllerTiming* own) {
  displayVector &= ~kExpansion;
  const ControllerTiming* builtIn = TimingOf(JqhFindBuiltInTiming(mode));
  if (own != nullptr) return ChosenTiming{ToRegisterTiming(WithPolarities(*own, builtIn)), displayVector};
  if (builtIn != nullptr) return ChosenTiming{ToRegisterTiming(*builtIn), displayVector};
  if ((mode.flags & mode_flag::kNativeTiming) != 0) return JqhGetBiosModeTiming(jqh, mode, displayVector);
  return std::nullopt;
}

std::optional<ChosenTiming> TvTiming(const JqhObjectData& jqh, const VoxModeRecord& mode, uint32_t displayVector) {
  const ControllerTimingRow* row = JqhFindTvTiming(mode);
  if (row == nullptr) return std::nullopt;
  CrtcRegisterTiming timing = ToRegisterTiming(row->timing);
  if (jqh.Needs(access_workaround::kEarlyTvSync) && mode.height == kSvgaSize.height &&
      (displayVector & VOX_DISPLAY_CRT) != 0) {
    // Horizontal register fields count characters, so the sync moves by a whole character.
    --timing.hSyncStart;
  }
  return ChosenTiming{timing, displayVector};
}

// ---- Flat panels ----

const DisplayTimingRecord* FindPanelRecord(const DisplayTimingRecords* displays, uint32_t kind) {
  if (displays == nullptr) return nullptr;
  // The type must equal `kind` exactly, unlike the bit tests for the analogue displays, and the
  // first match wins.
  const auto record = std::ranges::find(*displays, kind, &DisplayTimingRecord::displayType);
  return record == displays->end() ? nullptr : &*record;
}

// Until somebody records the panel's size, its own timing tells it.
PanelSize NativeSize(const JqhObjectData& jqh, uint32_t kind, const DisplayTimingRecord* record) {
  const PanelSize recorded = kind == VOX_DISPLAY_DFP ? jqh.dfpSize : jqh.dfp2Size;
  if (recorded != PanelSize{} || record == nullptr) return recorded;
  return record->timing.HasRaster() ? SizeOf(record->timing) : SizeOf(*record);
}

// Compares the rates in pixels per second, since a rate a fraction of a hertz beyond the margin is beyond it.
void RetimeTo(ControllerTiming& timing, uint32_t refresh) {
  constexpr uint64_t kHertzPerClockUnit = 10'000;
  const uint64_t pixels = uint64_t{timing.hTotal} * timing.vTotal;
  const uint64_t own = timing.pixelClock * kHertzPerClockUnit;
  const uint64_t wanted = pixels * refresh;
  // One raster's worth of pixels per second is one hertz, so this is a margin of 1 Hz either way,
  // written as sums because an unsigned difference could wrap. A 1688x1066 raster at 10800 runs at
  // 108,000,000 pixels per second; 60 Hz wants 107,964,480, so it stays. For 75 Hz, 134,955,600
  // are wanted and the clock becomes 13495.
  if (own + pixels >= wanted && own <= wanted + pixels) return;
  timing.pixelClock = static_cast<uint16_t>(std::min<uint64_t>(wanted / kHertzPerClockUnit, UINT16_MAX));
}

struct PanelTimingSources {
  const DisplayTimingRecord* record;
  const ControllerTiming* native;  // The built-in row of the panel's size
  const ControllerTiming* ofMode;  // The built-in row of the mode
};

// Prefers the panel's own raster, then the mode's built-in row if that was asked for and the mode
// is non-standard, then the row of the panel's size. A request to keep the refresh rate can
// override the choice twice: a recorded raster is retimed or gives way to the native row, and at
// the end a raster of another size gives way to the mode's own row. Any of the three sources may
// be null.
std::optional<ControllerTiming> PanelTiming(const VoxModeRecord& mode, uint32_t displayVector,
                                            const PanelTimingSources& sources) {
  const auto& [record, native, ofMode] = sources;
  const bool keepRefresh = (displayVector & display_request::kKeepRefresh) != 0;
  std::optional<ControllerTiming> timing;

  if (record != nullptr && record->timing.HasRaster()) {
    timing = WithPolarities(record->timing, native);
    if (native != nullptr) timing->flags |= native->flags & timing_flag::kDoubleScan;
    if (keepRefresh && SizeOf(*record) == SizeOf(mode)) {
      RetimeTo(*timing, mode.refresh);
    } else if (keepRefresh && native != nullptr) {
      timing = *native;
    }
  } else if (ofMode != nullptr && (displayVector & display_request::kPreferBuiltInTiming) != 0 &&
             (mode.flags & mode_flag::kNonStandard) != 0) {
    timing = *ofMode;
  } else if (native != nullptr) {
    timing = *native;
  }

  if (timing && keepRefresh && ofMode != nullptr && SizeOf(*timing) != SizeOf(mode)) timing = *ofMode;
  return timing;
}

void ApplyTmdsRules(const JqhObjectData& jqh, uint32_t kind, ControllerTiming& timing) {
  // A digital CRT needs its full blanking for the beam to return.
  if (std::ranges::find(jqh.digitalCrtSizes, SizeOf(timing)) != jqh.digitalCrtSizes.end()) return;

  const bool internal = kind == VOX_DISPLAY_DFP;
  const TmdsLimitRecord& limits = internal ? jqh.internalTmds : jqh.externalTmds;
  const bool blanking = jqh.Has(internal ? JqhRule::kInternalReduceBlanking : JqhRule::kExternalReduceBlanking);
  const bool refresh = jqh.Has(internal ? JqhRule::kInternalReduceRefresh : JqhRule::kExternalReduceRefresh);
  // The minimum timing replaces the two separate reductions and receives both flags itself.
  // Otherwise the refresh reduction works on what the blanking reduction has left.
  if (jqh.Has(internal ? JqhRule::kInternalMinimumTiming : JqhRule::kExternalMinimumTiming)) {
    JqhUseMinimumTiming(timing, limits, blanking, refresh);
    return;
  }
  if (blanking) JqhReduceBlanking(timing, limits);
  if (refresh) JqhReduceRefresh(timing, limits);
}

// One direction of a register timing.
struct FittedAxis {
  uint32_t& total;
  uint32_t& display;
  uint32_t& syncStart;
  uint32_t& borderA;
  uint32_t& borderB;
};

// Makes room in the panel's raster for a picture of `size` characters or lines. The scaler adds what the controller
// leaves out; without it the rest is border. Returns whether the scaler is needed.
bool FitAxis(FittedAxis axis, uint32_t size, bool expand) {
  // Register sizes are stored less one, so this also catches a picture that fills the axis
  // exactly. For 800 pixels on a 1280-pixel panel, `size` is 100 and `display` 159, so `spare` is
  // 60. Without expansion each border gets 30 and the sync moves back by 30. With it, the sync and
  // the total both shrink by 60. Either way the gap between picture or border and sync stays as it
  // was.
  if (size > axis.display) return false;
  const uint32_t spare = axis.display + 1 - size;
  const uint32_t border = expand ? 0 : spare / 2;
  axis.display = size - 1;
  axis.syncStart -= spare - border;
  axis.borderA = axis.borderB = border;
  if (expand) axis.total -= spare;
  return expand;
}

CrtcRegisterTiming FitToPanel(const VoxModeRecord& mode, const ControllerTiming& panel, bool expand) {
  CrtcRegisterTiming t = ToRegisterTiming(panel);
  if (FitAxis({t.hTotal, t.hDisplay, t.hSyncStart, t.hBorderA, t.hBorderB}, mode.width / kCharacterPixels, expand)) {
    // Set only when the scaler has to stretch this direction; otherwise the value from
    // ToRegisterTiming stands.
    t.panelWidth = panel.hDisplay;
  }
  if (FitAxis({t.vTotal, t.vDisplay, t.vSyncStart, t.vBorderA, t.vBorderB}, ScanLines(mode), expand)) {
    t.panelHeight = panel.vDisplay;
  }
  return t;
}

}  // namespace

std::optional<ChosenTiming> JqhGetBiosModeTiming(const JqhObjectData& jqh, const VoxModeRecord& mode,
                                                 uint32_t displayVector) {
  const BiosPanelInfo& panel = jqh.panel;
  const auto entry = panel.FindMode(mode);
  if (!entry) return std::nullopt;

  const bool withCrt = (displayVector & VOX_DISPLAY_CRT) != 0;
  const bool expand = (displayVector & kExpansion) != 0 && SizeOf(mode) != PanelSize{panel.width, panel.height} &&
                      !IsLargerBothWays(SizeOf(mode), kLargestExpandedMode) &&
                      !(withCrt && jqh.Has(JqhRule::kNoExpansionAt1280WithCrt) && SizeOf(mode) == kLargestExpandedMode);
  const auto expanded = expand ? panel.ExpandedTiming(*entry, withCrt) : std::nullopt;

  // If the BIOS has no expanded timing, the centred one is used and the expansion bit is cleared,
  // so the caller can tell which it got.
  ChosenTiming chosen{expanded.value_or(entry->centred), expanded ? displayVector : displayVector & ~kExpansion};
  // Rescales the clock from the panel's rate to the mode's, rounding down: 6500 for 60 Hz becomes
  // 5416 for 50 Hz. A panel rate of zero leaves it alone and avoids the division.
  if (panel.refresh != 0) chosen.timing.pixelClock = chosen.timing.pixelClock * mode.refresh / panel.refresh;
  return chosen;
}

std::optional<ChosenTiming> JqhComputeDigitalTiming(const JqhObjectData& jqh, const VoxModeRecord& mode, uint32_t kind,
                                                    uint32_t displayVector, const DisplayTimingRecords* displays) {
  const DisplayTimingRecord* record = FindPanelRecord(displays, kind);
  const PanelSize nativeSize = NativeSize(jqh, kind, record);
  // A panel of unknown size counts as 0x0, so its modes are refused here.
  if (IsLargerBothWays(SizeOf(mode), nativeSize)) return std::nullopt;

  PanelTimingSources sources{record, BuiltInTiming(nativeSize, mode.refresh),
                             BuiltInTiming(SizeOf(mode), mode.refresh)};
  // Many panel sizes are listed at 60 Hz only: a 1400x1050 panel asked for 75 Hz still gets its 60
  // Hz row.
  if (sources.native == nullptr) sources.native = BuiltInTiming(nativeSize, kPanelRefresh);
  auto timing = PanelTiming(mode, displayVector, sources);
  if (!timing) return std::nullopt;
  ApplyTmdsRules(jqh, kind, *timing);

  // This must follow the transmitter rules and precede FitToPanel, which relies on the remaining
  // expansion bit to choose between scaling and borders.
  if (SizeOf(*timing) == SizeOf(mode) || IsLargerBothWays(SizeOf(mode), kLargestExpandedMode) ||
      (jqh.Has(JqhChipFlag::kNoSvgaPanelExpansion) && nativeSize == kSvgaSize)) {
    displayVector &= ~kExpansion;
  }
  const bool expand = (displayVector & kExpansion) != 0;
  if (expand && mode.width < timing->hDisplay && sources.ofMode == nullptr) return std::nullopt;
  return ChosenTiming{FitToPanel(mode, *timing, expand), displayVector};
}

std::optional<ChosenTiming> JqhChooseTiming(const JqhObjectData& jqh, const VoxModeRecord& mode, uint32_t displayVector,
                                            const DisplayTimingRecords* displays) {
  // The order of the tests is the order of priority. The first type present decides alone: if its
  // path finds nothing, the other displays are not tried. A vector with none of the tested bits is
  // treated as TV.
  if ((displayVector & VOX_DISPLAY_LCD) != 0) return JqhGetBiosModeTiming(jqh, mode, displayVector);
  for (uint32_t kind : {VOX_DISPLAY_DFP, VOX_DISPLAY_DFP2}) {
    if ((displayVector & kind) != 0) return JqhComputeDigitalTiming(jqh, mode, kind, displayVector, displays);
  }
  const AnalogTimings own = FindAnalogTimings(displays);
  if ((displayVector & VOX_DISPLAY_CV) != 0) return ComponentTiming(jqh, mode, displayVector, own.component);
  if ((displayVector & kAnalogDisplays) != 0) return CrtTiming(jqh, mode, displayVector, own.crt);
  return TvTiming(jqh, mode, displayVector);
}

}  // namespace zrv::mini
