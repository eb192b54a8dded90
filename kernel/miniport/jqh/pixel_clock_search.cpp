// Where the pixel PLL's limits come from, and how dividers are chosen within them.
#include <algorithm>
#include <array>

#include "kernel/miniport/jqh/pixel_clock.h"
#include "kernel/miniport/jqh/shared_helpers.h"

namespace zrv::mini {
namespace {

#pragma pack(push, 1)
// Byte-exact image of the BIOS block, so the reserved fields must stay: minOutput has to land at
// offset 18 and maxVco at 66. The extended fields from offset 52 on matter only from
// kFirstExtendedRevision.
struct PllBlockImage {
  uint8_t revision;
  uint8_t reserved1[7];
  uint16_t memoryClock;
  uint16_t engineClock;
  uint16_t reserved12;
  uint16_t referenceClock;
  uint16_t referenceDivider;
  uint32_t minOutput;
  uint32_t maxOutput;
  uint8_t reserved26[16];
  uint16_t minClockPllOutput;
  uint16_t reserved44;
  uint16_t maxClockPllOutput;
  uint8_t reserved48[4];
  uint16_t extendedReferenceClock;
  uint32_t minInput;
  uint32_t maxInput;
  uint32_t minVco;
  uint32_t maxVco;
};
static_assert(sizeof(PllBlockImage) == 70);

struct TmdsEntryImage {
  uint32_t value;
  uint16_t below;
};
#pragma pack(pop)

constexpr uint32_t kFirstExtendedRevision = 10;
constexpr uint32_t kSlowEdgeReferenceDivider = 12;

// Matched exactly on the reference clock. A crystal without a row here has no limits, and
// ComputeLegacy then returns nothing.
constexpr PixelPllLimits kLimitsOfOtherCrystals[] = {
    {1432, 31, 11800, 23500},
    {2863, 63, 11640, 23180},
    {2950, 64, 11800, 23600},
};

// The first byte is the most significant, whatever the CPU's order: 00 00 46 50 gives 0x4650,
// which is 18000.
uint32_t BigEndianDword(const std::array<uint8_t, 4>& bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// Refusing zero matters as much as the upper bounds, because the control lookups divide by the
// reference divider after this check.
bool FitsRegisters(const PixelPllRecord& record) {
  return record.referenceDivider != 0 && record.referenceDivider <= pixel_pll_reference::Divider::kMax &&
         record.feedbackDivider != 0 && record.feedbackDivider <= pixel_pll_dividers::Feedback::kMax;
}

// ---- The legacy computation, with a fixed reference divider ----

uint32_t LegacyPostDivider(uint32_t clock, const PixelPllLimits& limits) {
  constexpr uint32_t kDividers[] = {12, 8, 6, 4, 3, 2};
  // Below this point even the largest divider leaves the VCO under its minimum, so the loop would
  // find nothing and wrongly fall through to 1. With a minimum of 11800, every clock up to 983
  // gets 12.
  if (clock <= limits.minOutput / kDividers[0]) return kDividers[0];
  for (uint32_t divider : kDividers) {
    const uint64_t vco = uint64_t{clock} * divider;
    // The largest divider that keeps the VCO in range wins. With limits of 11800 and 23500, a
    // clock of 10800 gives 32400 with 3, which is too high, and 21600 with 2, which fits.
    if (vco >= limits.minOutput && vco <= limits.maxOutput) return divider;
  }
  return 1;
}

std::optional<PixelPllRecord> ComputeLegacy(const JqhObjectData& jqh, uint32_t target, bool panelDivider) {
  const auto limits = JqhGetPllLimits(jqh);
  if (!limits) return std::nullopt;
  // A target above the maximum is lowered to it rather than refused.
  const uint32_t clock = std::min(target, limits->maxOutput);

  PixelPllRecord record;
  record.referenceDivider = panelDivider ? jqh.panel.referenceDivider : limits->referenceDivider;
  record.postDivider = LegacyPostDivider(clock, *limits);
  const uint64_t scaledVco = uint64_t{clock} * record.postDivider * record.referenceDivider;
  // The last division cuts the fraction off. For a clock of 10800, post divider 2 and crystal 1432
  // with reference divider 31, 669600 / 1432 is about 467.598, and the feedback divider becomes
  // 467.
  record.feedbackDivider = JqhDivRound(scaledVco * 1000, limits->referenceClock) / 1000;
  if (!FitsRegisters(record)) return std::nullopt;
  record.control = JqhLookUpPllControl(jqh.pixelPllControl,
                                       limits->referenceClock * record.feedbackDivider / record.referenceDivider);
  return record;
}

// ---- The extended search ----

// Tolerances are in 1/10000 of the target. A clock further off than the last is no use to any display.
constexpr uint32_t kToleranceScale = 10'000;
// Each failed pass widens the tolerance by a tenth of itself in whole numbers: 25, 27, 29, 31, 34
// and so on. A start below 10 would never grow and the loop would not end. The last pass uses 469,
// since the next step, 515, is past the limit.
constexpr uint32_t kFirstTolerance = 25;
constexpr uint32_t kLastTolerance = 500;

constexpr uint32_t kMinReferenceDivider = 2;
constexpr uint32_t kMaxReferenceDivider = 50;

bool NeedsEvenPostDivider(const JqhObjectData& jqh, const PixelClockRequest& request) {
  // The second DFP counts at any resolution, the first only when the request says it is a
  // high-resolution one.
  const bool doubleRate = (request.displayVector & VOX_DISPLAY_DFP2) != 0 ||
                          ((request.displayVector & VOX_DISPLAY_DFP) != 0 && request.highResolutionDfp);
  return doubleRate && jqh.Has(JqhOutputCap::kEvenPostDividers) &&
         !jqh.AnySet(transmitter::kExternal, transmitter::kPortSingleRate);
}

uint32_t ExtendedPostDivider(const JqhObjectData& jqh, const PixelClockRequest& request) {
  // The registry's TMDS limit replaces the BIOS's maximum only for flat panels and only when it
  // lies above the minimum VCO, so 0 leaves the BIOS's limit in force.
  const bool tmdsLimited = (request.displayVector & kFlatPanelDisplays) != 0 && jqh.maxTmdsVco > jqh.pll.minVco;
  const uint32_t maxVco = tmdsLimited ? jqh.maxTmdsVco : jqh.pll.maxVco;
  const bool evenOnly = NeedsEvenPostDivider(jqh, request);
  for (uint32_t divider : {16, 12, 8, 6, 4, 3, 2}) {
    if (evenOnly && divider % 2 != 0) continue;
    // Takes the largest divider that keeps the VCO at or under the maximum; the minimum is not
    // checked. With a maximum of 35000, a clock of 10800 gets 3 (32400), or 2 when only even
    // dividers are allowed.
    if (uint64_t{request.clock} * divider <= maxVco) return divider;
  }
  return evenOnly ? 2 : 1;
}

// The fraction comes in fifths, and each further fifth needs a larger integer part.
uint32_t LargestFraction(uint32_t integer) {
  constexpr uint32_t kIntegerNeeded[] = {7, 13, 19, 25};
  // Each threshold reached allows one more fifth, counted as two tenths: an integer part of 6
  // gives 0, 13 gives 4, and 25 or more gives 8.
  return 2 * static_cast<uint32_t>(std::ranges::count_if(kIntegerNeeded, [&](uint32_t n) { return integer >= n; }));
}

// Returns the feedback divider in tenths.
uint32_t NearestFeedback(uint32_t hundredths, bool fractional) {
  // Multiplying by 10 keeps the result in tenths, the unit that the caller splits into integer and
  // fraction.
  if (!fractional) return JqhDivRound(hundredths, 100) * 10;
  const uint32_t integer = hundredths / 100;
  const uint32_t rest = hundredths % 100;
  const uint32_t largest = LargestFraction(integer);
  const uint32_t lower = std::min(rest / 20 * 2, largest);
  // When no larger fraction is allowed, the upper candidate is the next integer, written as ten
  // tenths. For 12.90 the largest fraction is 2, so the choice is between 12.2 and 13.0, and 130
  // is returned. A tie goes to the lower candidate.
  const uint32_t upper = lower == largest ? 10 : lower + 2;
  return integer * 10 + (rest - lower * 10 <= upper * 10 - rest ? lower : upper);
}

// Fills the reference and feedback dividers of a record that has its post divider.
bool SearchDividers(const JqhObjectData& jqh, uint32_t target, uint32_t tolerance, PixelPllRecord& record) {
  const uint32_t reference = jqh.pll.extendedReferenceClock;
  const uint32_t multiplier = record.doubled ? 2 : 1;
  // For a doubled record the dividers are chosen for half the target, and the factor 2 returns
  // when the resulting clock is compared with the whole target.
  const uint64_t vco = uint64_t{target / multiplier} * record.postDivider;
  const bool fractional = jqh.Has(JqhOutputCap::kFractionalDividers) && vco < jqh.fractionVcoLimit;

  // The reference clock over the divider is the PLL's input, so the input limits bound the
  // dividers worth trying. ComputeExtended has already ruled out zeros here. If the range is
  // empty, the search fails.
  const uint32_t last = std::min(kMaxReferenceDivider, reference / jqh.pll.minInput);
  for (uint32_t divider = std::max(kMinReferenceDivider, reference / jqh.pll.maxInput); divider <= last; ++divider) {
    // Scaled by 100 so that NearestFeedback can see two decimals of the ideal feedback divider.
    const uint32_t tenths = NearestFeedback(static_cast<uint32_t>(vco * divider * 100 / reference), fractional);
    const uint64_t clock = uint64_t{reference} * tenths / (divider * record.postDivider * 10) * multiplier;
    const uint64_t error = clock > target ? clock - target : target - clock;
    record.referenceDivider = divider;
    record.feedbackDivider = tenths / 10;
    record.fraction = tenths % 10;
    // The first divider within tolerance wins, not the best one. With reference 2700, target 6500,
    // post divider 4 and no fractions, 2 to 7 miss by 20 or more; 8 with feedback 77 gives 6496,
    // inside the first tolerance of 0.25%. On failure the record keeps the last dividers tried and
    // must not be used.
    if (error * kToleranceScale < uint64_t{target} * tolerance && FitsRegisters(record)) return true;
  }
  return false;
}

uint32_t ExtendedControl(const JqhObjectData& jqh, uint32_t target, const PixelPllRecord& record) {
  // Only the integer part of the feedback divider counts here; the fraction is left out.
  const uint32_t vco = record.feedbackDivider * jqh.pll.extendedReferenceClock / record.referenceDivider;
  const uint32_t control = JqhLookUpPllControl(jqh.pixelPllControl, record.doubled ? vco / 2 : vco);
  // Doubling halves the VCO that the post divider was chosen for, which can push it under the
  // minimum; the gain is then forced to 1. With a minimum of 12000, target 10800 and post divider
  // 2 give 10800, which is below it.
  const bool belowRange = record.doubled && target * record.postDivider / 2 < jqh.pll.minVco;
  return belowRange ? pixel_pll_control::Gain::With(control, 1) : control;
}

bool NeedsDoubling(const JqhObjectData& jqh, uint32_t controller, uint32_t displayVector, uint32_t postDivider) {
  // The answer depends on the other controller's current mode, so it can change without this
  // controller being touched. JqhRestoreOtherPll exists to catch that.
  const CrtcState& other = jqh.State(OtherController(controller));
  return jqh.Has(JqhFeature::kTvClockDoubling) && (displayVector & VOX_DISPLAY_TV) == 0 &&
         other.Drives(VOX_DISPLAY_TV) && other.mode.width == 1024 && other.mode.height == 768 &&
         (postDivider == 2 || postDivider == 3);
}

std::optional<PixelPllRecord> ComputeExtended(const JqhObjectData& jqh, const PixelClockRequest& request) {
  // All three are divisors in SearchDividers.
  if (jqh.pll.extendedReferenceClock == 0 || jqh.pll.minInput == 0 || jqh.pll.maxInput == 0) return std::nullopt;
  PixelPllRecord record;
  // The order is fixed: doubling depends on the post divider, and the search needs both.
  record.postDivider = ExtendedPostDivider(jqh, request);
  record.doubled = NeedsDoubling(jqh, request.controller, request.displayVector, record.postDivider);
  for (uint32_t tolerance = kFirstTolerance; tolerance <= kLastTolerance; tolerance += tolerance / 10) {
    if (!SearchDividers(jqh, request.clock, tolerance, record)) continue;
    record.control = ExtendedControl(jqh, request.clock, record);
    return record;
  }
  return std::nullopt;
}

}  // namespace

void JqhReadBiosPllInfo(JqhObjectData& jqh) {
  // Without a block, jqh.pll keeps what it held, and the overrides below still apply. They must
  // come after this assignment, which would otherwise wipe them out.
  if (const auto block = JqhBiosHeader(jqh.adapter).Follow(display_bios_pointer::kPllBlock).Get<PllBlockImage>(0)) {
    jqh.pll = {
        .revision = block->revision,
        .memoryClock = block->memoryClock,
        .engineClock = block->engineClock,
        .referenceClock = block->referenceClock,
        .referenceDivider = block->referenceDivider,
        .minOutput = block->minOutput,
        .maxOutput = block->maxOutput,
        .minClockPllOutput = block->minClockPllOutput,
        .maxClockPllOutput = block->maxClockPllOutput,
        .extendedReferenceClock = block->extendedReferenceClock,
        .minInput = block->minInput,
        .maxInput = block->maxInput,
        .minVco = block->minVco,
        .maxVco = block->maxVco,
    };
  }
  // When the adapter's word differs from the BIOS's own reference clock, JqhGetPllLimits turns to
  // the built-in table instead of the BIOS's limits.
  jqh.referenceClock = jqh.adapter.BiosChipWord != 0 ? jqh.adapter.BiosChipWord : jqh.pll.referenceClock;

  LibraryServiceContext& service = *jqh.service;
  if (const auto divider = MpReadRegistryDword(service, "JQHOPTION_RefDiv")) {
    // A RefDiv of 0 keeps the BIOS's divider, yet its presence still stops SlowerEdge from being
    // consulted.
    if (*divider != 0) jqh.pll.referenceDivider = *divider;
  } else if (JqhReadRegistryDword(service, "JQHOPTION_SlowerEdge") != 0) {
    jqh.pll.referenceDivider = kSlowEdgeReferenceDivider;
  }
  if (const uint32_t limit = JqhReadRegistryDword(service, "JQHOPTION_MaxDACFreq")) jqh.pll.maxOutput = limit;
  jqh.maxTmdsVco = JqhReadRegistryDword(service, "JQHOPTION_MaxTmdsPllOutFreq");
}

PllControlTable JqhReadPllControlOption(LibraryServiceContext& service, const char* name) {
  struct Entry {
    std::array<uint8_t, 4> below;
    std::array<uint8_t, 4> value;
  };
  std::array<Entry, 8> entries;
  uint32_t length = sizeof entries;
  PllControlTable table;
  if (!MpReadRegistryValue(service, name, entries.data(), length)) return table;
  // Only whole entries are taken: 20 bytes yield two, and the remaining four are ignored.
  for (const Entry& entry : std::span(entries).first(length / sizeof(Entry))) {
    table.Append({BigEndianDword(entry.below), BigEndianDword(entry.value)});
  }
  return table;
}

PllControlTable JqhReadBiosTmdsPllControl(const AdapterInfoRecord& adapter) {
  constexpr uint32_t kEntryCount = 5;
  constexpr uint32_t kEntries = 12;
  const BiosReader bios = JqhFindBiosTmdsTable(adapter);
  PllControlTable table;
  for (uint32_t i = 0, count = bios.Byte(kEntryCount).value_or(0); i < count && !table.full(); ++i) {
    // Entries are six bytes each, so entry 2 starts at 12 + 2 * 6 = 24. The BIOS stores the value
    // before the bound, the reverse of PllControlEntry.
    const auto entry = bios.Get<TmdsEntryImage>(kEntries + i * sizeof(TmdsEntryImage));
    if (!entry) break;
    table.Append({entry->below, entry->value});
  }
  return table;
}

uint32_t JqhLookUpPllControl(const PllControlTable& table, uint32_t frequency) {
  for (const PllControlEntry& entry : table) {
    // The first match wins, so entries must be in rising order. The bound is exclusive: with
    // bounds 15000 and 20000, a frequency of 15000 belongs to the second entry.
    if (frequency < entry.below) return entry.value;
  }
  return table.empty() ? 0 : table.back().value;
}

std::optional<PixelPllLimits> JqhGetPllLimits(const JqhObjectData& jqh) {
  if (jqh.referenceClock == jqh.pll.referenceClock) {
    // These limits include the registry's overrides; the table for other crystals ignores them.
    return PixelPllLimits{jqh.pll.referenceClock, jqh.pll.referenceDivider, jqh.pll.minOutput, jqh.pll.maxOutput};
  }
  const auto limits = std::ranges::find(kLimitsOfOtherCrystals, jqh.referenceClock, &PixelPllLimits::referenceClock);
  if (limits == std::end(kLimitsOfOtherCrystals)) return std::nullopt;
  return *limits;
}

std::optional<PixelPllRecord> JqhComputePixelPll(const JqhObjectData& jqh, const PixelClockRequest& request) {
  // A spread-spectrum panel needs its own reference divider. Only the legacy computation accepts a
  // fixed one, so such a panel takes that path even on an extended BIOS.
  const bool panelDivider = (request.displayVector & VOX_DISPLAY_LCD) != 0 &&
                            (jqh.panel.clockFlags & BiosPanelInfo::kSpreadPll) != 0 && jqh.panel.referenceDivider != 0;
  if (jqh.pll.revision < kFirstExtendedRevision || panelDivider) return ComputeLegacy(jqh, request.clock, panelDivider);
  return ComputeExtended(jqh, request);
}

PixelPllRecord JqhPixelPllFromDividers(const JqhObjectData& jqh, uint32_t reference, uint32_t feedback,
                                       uint32_t fraction, uint32_t post) {
  if (!jqh.Has(JqhOutputCap::kFractionalDividers)) fraction = 0;
  // The fraction is in tenths: reference clock 2700 with dividers 12 and 96 and fraction 4 gives
  // 2700 * 964 / 120 = 21690. `reference` must not be 0.
  const auto vco = static_cast<uint32_t>(uint64_t{jqh.referenceClock} * (feedback * 10 + fraction) / (reference * 10));
  return {reference, feedback, fraction, post, JqhLookUpPllControl(jqh.pixelPllControl, vco)};
}

PixelPllRecord JqhBuiltInPanelPll(const JqhObjectData& jqh) {
  return JqhPixelPllFromDividers(jqh, jqh.panel.referenceDivider, jqh.panel.feedbackDivider, 0, jqh.panel.postDivider);
}

void JqhRestoreOtherPll(JqhObjectData& jqh, uint32_t controller) {
  const uint32_t other = OtherController(controller);
  const CrtcState& state = jqh.State(other);
  if (state.DisplayTypes() == 0) return;
  // Reprograms only when the need for doubling has changed, so a running display is not disturbed
  // for nothing. If no dividers are found, the PLL stays as it is.
  if (NeedsDoubling(jqh, other, state.displayVector, state.pll.postDivider) == state.pll.doubled) return;
  if (const auto record = JqhComputePixelPll(jqh, {other, JqhGetPixelClock(jqh, other), state.displayVector})) {
    JqhProgramPixelPll(jqh, other, *record);
  }
}

}  // namespace zrv::mini
