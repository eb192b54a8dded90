/*
 * Reads the engine and memory clocks back from the PLL dividers and source selectors, finds
 * dividers for a wanted clock, and decides which clocks a caller may ask for. JqhReadClockLimits
 * must run before the calls that report or request clocks, because it sets the defaults, ranges
 * and sharing in jqh.clocks that they rely on. JqhSetClocks programs nothing itself: it leaves an
 * accepted pair in pendingDefaults.
 */
#include "kernel/miniport/jqh/chip_clocks.h"

#include <algorithm>
#include <array>

#include "kernel/miniport/jqh/bandwidth.h"
#include "kernel/miniport/jqh/memory_programs.h"
#include "kernel/miniport/jqh/registers.h"
#include "kernel/miniport/jqh/shared_helpers.h"

namespace zrv::mini {
namespace {

namespace dividers = chip_clock_dividers;

// These bounds apply on top of the ranges in jqh.clocks, so a registry option that widens a range
// cannot get a clock beyond them accepted.
constexpr uint32_t kSlowestSettableClock = 6600;
constexpr uint32_t kFastestSettableClock = 40000;

// The product is formed in 64 bits so that it cannot overflow. With a crystal of 2700, feedback
// 100, reference 12 and post 2, the result is 540000 / 24 = 22500.
uint32_t Output(uint32_t crystal, const ChipPllDividers& pll) {
  return JqhDivRound(uint64_t{2} * crystal * pll.feedback, pll.reference * pll.post);
}

// Both PLLs keep their dividers in one register and share its reference field, so the template
// argument picks only the feedback field. The post divider comes from the source selector instead.
template <typename Feedback>
uint32_t ReadPllOutput(const JqhObjectData& jqh, uint32_t crystal, uint32_t sourceCode) {
  const uint32_t word = jqh.Read(dividers::kRegister);
  return Output(crystal, {dividers::Reference::Get(word), Feedback::Get(word), JqhPostDividerOfSource(sourceCode)});
}

// The header's own size word decides whether it extends over the two bytes of the clock table
// pointer. A size word that cannot be read counts as 0 and gives an empty reader, like a header
// that is too short.
BiosReader FindClockTable(const AdapterInfoRecord& adapter) {
  constexpr uint32_t kHeaderSize = 6;
  const BiosReader header = JqhBiosHeader(adapter);
  const bool reachesPointer =
      header.Word(kHeaderSize).value_or(0) >= display_bios_pointer::kClockTable + sizeof(uint16_t);
  return reachesPointer ? header.Follow(display_bios_pointer::kClockTable) : BiosReader{};
}

// The bands can only widen the memory range around the default: a default of 20000 and a band of
// 18000 to 25000 give 18000 to 25000. Registry options then replace single limits, so a maximum of
// 23000 narrows that to 18000 to 23000. They come after the copy for shared clocks, so the engine
// limits can still be set separately.
void WidenClockRanges(JqhObjectData& jqh) {
  ChipClockState& clocks = jqh.clocks;
  for (auto band = MemoryClockBand::At(clocks.biosTable); band; band = band->Next()) {
    clocks.memoryRange.minimum = std::min(clocks.memoryRange.minimum, band->range.minimum);
    clocks.memoryRange.maximum = std::max(clocks.memoryRange.maximum, band->range.maximum);
  }
  if (clocks.sharing != 0) clocks.engineRange = clocks.memoryRange;

  const auto applyOption = [&jqh](const char* name, uint32_t& limit) {
    limit = MpReadRegistryDword(*jqh.service, name).value_or(limit);
  };
  applyOption("JQHOPTION_MaxMemClock", clocks.memoryRange.maximum);
  applyOption("JQHOPTION_MinMemClock", clocks.memoryRange.minimum);
  applyOption("JQHOPTION_MaxCoreClock", clocks.engineRange.maximum);
  applyOption("JQHOPTION_MinCoreClock", clocks.engineRange.minimum);
}

// With a shared PLL the two clocks must be equal and the common value must lie in both ranges.
bool IsSettable(const ChipClockState& clocks, ClockPair wanted) {
  const auto isSane = [](uint32_t clock) { return clock >= kSlowestSettableClock && clock <= kFastestSettableClock; };
  if (!isSane(wanted.memory) || !isSane(wanted.engine) || !clocks.memoryRange.Contains(wanted.memory)) return false;
  return clocks.sharing == 0 || (wanted.memory == wanted.engine && clocks.engineRange.Contains(wanted.engine));
}

void Report(ClockFigures& figures, uint32_t bios, uint32_t running, ClockRange range) {
  figures.bios = bios;
  figures.running = running;
  figures.maximum = range.maximum;
  figures.minimum = range.minimum;
}

}  // namespace

// Codes 2, 3 and 4 select 2, 4 and 8; the rest give 1. The remainder keeps the index inside the
// table, so code 10 reads entry 2.
uint32_t JqhPostDividerOfSource(uint32_t sourceCode) {
  constexpr std::array<uint8_t, 8> kDividers{1, 1, 2, 4, 8, 1, 1, 1};
  return kDividers[sourceCode % kDividers.size()];
}

// Both PLL outputs are computed first, because a clock fed from the other PLL must report that
// PLL's output and not its own. With system memory the memory clock has no PLL to read here, so
// the figure in jqh.pll is returned.
ClockPair JqhReadRunningClocks(const JqhObjectData& jqh) {
  const uint32_t engineSource = jqh.ReadField<engine_clock::Source>(engine_clock::kRegister);
  if (jqh.Has(JqhChipFlag::kSystemMemory)) {
    return {jqh.pll.memoryClock, ReadPllOutput<dividers::EngineFeedback>(jqh, jqh.pll.referenceClock, engineSource)};
  }
  const uint32_t memorySource = jqh.ReadField<memory_clock::Source>(memory_clock::kRegister);
  const uint32_t memory = ReadPllOutput<dividers::MemoryFeedback>(jqh, jqh.referenceClock, memorySource);
  const uint32_t engine = ReadPllOutput<dividers::EngineFeedback>(jqh, jqh.referenceClock, engineSource);
  return {memorySource == dividers::kFromOtherPll ? engine : memory,
          engineSource == dividers::kFromOtherPll ? memory : engine};
}

uint32_t JqhReadSecondChannelClock(const JqhObjectData& jqh) {
  const uint32_t source = jqh.ReadField<memory_clock::SecondSource>(memory_clock::kRegister);
  return ReadPllOutput<dividers::MemoryFeedback>(jqh, jqh.referenceClock, source);
}

ClockPair JqhClocksInForce(const JqhObjectData& jqh) {
  if (jqh.Has(JqhChipFlag::kVariableClocks)) return JqhReadRunningClocks(jqh);
  return {jqh.pll.memoryClock, jqh.pll.engineClock};
}

uint32_t JqhReadClockSharing(const JqhObjectData& jqh) {
  if (jqh.ReadField<engine_clock::Source>(engine_clock::kRegister) == dividers::kFromOtherPll) {
    return clock_sharing::kEngineFromMemory;
  }
  const bool fromEngine = jqh.ReadField<memory_clock::Source>(memory_clock::kRegister) == dividers::kFromOtherPll;
  return fromEngine ? clock_sharing::kMemoryFromEngine : 0;
}

uint32_t JqhClockOfDividers(const JqhObjectData& jqh, const ChipPllDividers& pll) {
  return Output(jqh.referenceClock, pll);
}

// Keeps the programmed reference divider, which both PLLs share, and starts with post divider 8.
// It halves that until clock * post lies above the minimum and not above the maximum, or until 1
// is reached. If the limits lead to post 2 for a clock of 10000, a reference of 12 and a crystal
// of 2700 give 240000 / 5400, rounded to feedback 44.
std::optional<ChipPllDividers> JqhComputeChipPll(const JqhObjectData& jqh, uint32_t clock) {
  ChipPllDividers pll{.reference = jqh.ReadField<dividers::Reference>(dividers::kRegister), .post = 8};
  const auto vco = [&] { return uint64_t{clock} * pll.post; };
  while (pll.post > 1 && (vco() <= jqh.pll.minClockPllOutput || vco() > jqh.pll.maxClockPllOutput)) pll.post /= 2;
  pll.feedback = JqhDivRound(vco() * pll.reference, 2 * jqh.referenceClock);
  if (pll.feedback == 0 || pll.feedback > dividers::MemoryFeedback::kMax) return std::nullopt;
  return pll;
}

// Runs the dividers back into a clock, which shows the rounding: the 10000 of that example becomes
// 5400 * 44 / 24 = 9900. A clock without usable dividers is returned as it came.
uint32_t JqhNearestChipClock(const JqhObjectData& jqh, uint32_t clock) {
  const auto pll = JqhComputeChipPll(jqh, clock);
  return pll ? JqhClockOfDividers(jqh, *pll) : clock;
}

// The defaults are rounded to what the PLL can produce, except system memory's clock, which does
// not come from it. Both ranges start as the single default value and widen only if the chip has
// variable clocks and the rule allows setting them.
void JqhReadClockLimits(JqhObjectData& jqh) {
  ChipClockState& clocks = jqh.clocks;
  const bool fixedMemory = jqh.Has(JqhChipFlag::kSystemMemory);
  clocks.defaults = {fixedMemory ? jqh.pll.memoryClock : JqhNearestChipClock(jqh, jqh.pll.memoryClock),
                     JqhNearestChipClock(jqh, jqh.pll.engineClock)};
  clocks.memoryRange = {clocks.defaults.memory, clocks.defaults.memory};
  clocks.engineRange = {clocks.defaults.engine, clocks.defaults.engine};
  clocks.sharing = JqhReadClockSharing(jqh);
  clocks.biosTable = FindClockTable(jqh.adapter);
  if (jqh.Has(JqhChipFlag::kVariableClocks) && jqh.Has(JqhRule::kDynamicClockSetting)) WidenClockRanges(jqh);
}

// Dynamic voltage needs dynamic clocks as well, so asking for it alone has no effect. The last two
// bits work the other way round: they force a clock on when the feature is absent. An empty set
// therefore clears the dynamic bits and sets both force bits.
void JqhSetPowerSaveFeatures(const JqhObjectData& jqh, Flags<PowerSaveFeature> features) {
  using namespace power_save;
  if (!jqh.Has(JqhChipFlag::kDynamicClocks)) return;
  const bool dynamic = features.Has(PowerSaveFeature::kDynamicClocks);
  jqh.AssignBits(kEngineControl, kDynamicClocks, dynamic);
  jqh.AssignBits(kEngineControl, kDynamicVoltage, dynamic && features.Has(PowerSaveFeature::kDynamicVoltage));
  jqh.AssignBits(kClockControl, kDynamicStop, dynamic);
  jqh.AssignBits(kEngineControl, kHostClockForced, !features.Has(PowerSaveFeature::kStopIdle));
  jqh.AssignBits(engine_clock::kRegister, engine_clock::kForceOn, !features.Has(PowerSaveFeature::kStopEngine));
}

// A structure that is too small is left untouched, and the caller gets no other sign of it. The
// `bios` figures are the unrounded ones from jqh.pll, so they can lie slightly outside a range
// that was built from the rounded defaults.
void JqhGetClockInfo(const JqhObjectData& jqh, ControllerClockInfo& info) {
  if (info.size < sizeof info) return;
  const ClockPair running = JqhReadRunningClocks(jqh);
  info.sharing = jqh.clocks.sharing;
  Report(info.memory, jqh.pll.memoryClock, running.memory, jqh.clocks.memoryRange);
  Report(info.engine, jqh.pll.engineClock, running.engine, jqh.clocks.engineRange);
}

// A clock of 0 asks for the default. The comparison for kUnchanged is with the defaults and not
// with the running clocks. The bandwidth check comes last, so it sees only pairs that have passed
// the range checks.
SetClocksResult JqhSetClocks(JqhObjectData& jqh, const ControllerClockRequest& request) {
  ChipClockState& clocks = jqh.clocks;
  if (!jqh.Has(JqhChipFlag::kVariableClocks)) return SetClocksResult::kUnsupported;
  if (request.sharing != clocks.sharing) return SetClocksResult::kSharingMismatch;

  const ClockPair wanted{request.memoryClock != 0 ? request.memoryClock : clocks.defaults.memory,
                         request.engineClock != 0 ? request.engineClock : clocks.defaults.engine};
  if (wanted == clocks.defaults) return SetClocksResult::kUnchanged;
  if (!IsSettable(clocks, wanted)) return SetClocksResult::kOutOfRange;
  if (!JqhCheckPowerLevelBandwidth(jqh, wanted.memory, nullptr, nullptr)) return SetClocksResult::kBandwidthExceeded;
  clocks.pendingDefaults = wanted;
  return SetClocksResult::kPending;
}

}  // namespace zrv::mini
