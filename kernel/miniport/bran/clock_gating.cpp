#include "kernel/miniport/bran/clock_gating.h"

namespace zrv::mini::bran {
namespace {

constexpr BitChange kEnableDynamicControl = Set(kDynamicControl);

struct GatingLevel {
  BitChange clockPower;
  uint32_t engineClockKept;
};

constexpr GatingLevel kLevels[] = {
    {KeepAndSet(0xFF9F3FFF, 0x803000), kEngineClockSource},
    {KeepAndSet(0xFFBF5FFF, 0xA05000), kEngineClockSource},
    {{0xA000, 0xE05000}, kEngineClockSource},
    {Set(0x9000), 0x7FFF},
};

void ForceClocksOn(const Chip& chip) {
  constexpr BitChange kForceStaticClocks = Set(kStaticClocksForced);
  constexpr BitChange kForceThirdGenerationClocks = Set(kThirdGenerationClocksForced);
  constexpr BitChange kForceEngineClocks = Set(kEngineClocksForced);
  constexpr BitChange kMemoryClocksRun = Clear(kMemoryClocksStopped);
  if (!chip.Has(cap::kDynamicClocks)) return chip.Change(pll::kEngineClock, kForceStaticClocks);

  const auto step = [&](PllRegister reg, BitChange change) {
    chip.Change(reg, change);
    chip.Wait(16 * kMillisecond);
  };
  const bool thirdGeneration = chip.Has(cap::kThirdGeneration);
  step(pll::kEngineClock, thirdGeneration ? kForceThirdGenerationClocks : kForceEngineClocks);
  if (thirdGeneration) step(pll::kEngineClock2, Set(kEngineClock2Forced));
  if (!chip.Has(cap::kSharedMemory)) step(pll::kMemoryClock, kMemoryClocksRun);
  if (chip.Has(cap::kMoreEngineClocks)) step(pll::kMoreEngineClocks, Set(kMoreEngineClocksForced));
  step(pll::kDisplayClocks, Clear(kDisplayClocksMayStop));
  chip.Change(pll::kPixelClock, Clear(kPixelClockMayStop));
}

void ReleaseStaticClocks(const Chip& chip) {
  constexpr uint32_t kFirstStepWithAllGates = 5;
  constexpr BitChange kRelease = KeepAndSet(kReleasedByStaticGating, 0);
  constexpr BitChange kReleaseTheRest = KeepAndSet(kReleasedAtLaterSteps, 0);
  chip.Change(pll::kEngineClock, kRelease + kReleaseTheRest.If(chip.description.chipStep >= kFirstStepWithAllGates));
}

// Three of the further engine clocks must stay forced on the chips that say so.
BitChange MoreEngineClocksOf(const Chip& chip) {
  return Assign(kDisplayRegisterClockForced, chip.Has(cap::kForcesDisplayRegisterClock)) +
         Assign(kDisplayClockForced, chip.Has(cap::kForcesDisplayClock)) +
         Assign(kHostClockForced, chip.Has(cap::kForcesHostClock));
}

void UseDynamicClocks(const Chip& chip) {
  constexpr BitChange kReleaseThirdGenerationClocks = KeepAndSet(kKeptByThirdGeneration, kProcessorClockForced);
  constexpr BitChange kGatingDelays = KeepAndSet(kGatingDelaysKept, kDefaultGatingDelays);
  constexpr BitChange kIdleClockStops = Set(kIdleClocksStop);
  constexpr uint32_t kSettleTime = 15 * kMillisecond;
  if (!chip.Has(cap::kDynamicClocks)) return ReleaseStaticClocks(chip);

  const auto step = [&](PllRegister reg, BitChange change) {
    chip.Change(reg, change);
    chip.Wait(kSettleTime);
  };
  if (chip.Has(cap::kThirdGeneration)) {
    step(pll::kEngineClock, kReleaseThirdGenerationClocks);
    return chip.Change(pll::kEngineClock2, Clear(kEngineClock2Forced));
  }
  step(pll::kClockPower, kGatingDelays);
  step(pll::kClockPins, kEnableDynamicControl);
  chip.Change(pll::kEngineClock,
              KeepAndSet(kEngineClockSource, chip.Has(cap::kForcesProcessorClock) ? kProcessorClockForced : 0));
  if (chip.Has(cap::kMoreEngineClocks)) step(pll::kMoreEngineClocks, MoreEngineClocksOf(chip));
  if (chip.Has(cap::kIdleClockControl)) chip.Change(pll::kPllPower, kIdleClockStops);
  chip.Wait(kSettleTime);
  step(pll::kDisplayClocks, Set(kDisplayClocksMayStop));
  step(pll::kPixelClock, Set(kPixelClockMayStop));
}

void UseLevel(const Chip& chip, const GatingLevel& level) {
  chip.Change(pll::kClockPower, level.clockPower);
  chip.Change(pll::kClockPins, kEnableDynamicControl);
  chip.Change(pll::kEngineClock, KeepAndSet(level.engineClockKept, 0));
  chip.Change(pll::kDisplayClocks, Set(kDisplayClocksMayStop));
  chip.Change(pll::kPixelClock, Set(kPixelClockMayStop));
}

}  // namespace

BranStatus SetClockGating(const Chip& chip, ClockGating gating) {
  if (gating > ClockGating::kLevel5) return BranStatus::kFailed;
  if (gating == ClockGating::kAllOn) {
    ForceClocksOn(chip);
  } else if (gating == ClockGating::kDynamic) {
    UseDynamicClocks(chip);
  } else {
    UseLevel(chip, kLevels[ToUnderlying(gating) - ToUnderlying(ClockGating::kLevel2)]);
  }
  return BranStatus::kSuccess;
}

}  // namespace zrv::mini::bran
