/*
 * Forces the chip's clocks on, or lets them stop, by rewriting its clock registers in a set order.
 * SetClockGating checks the value and passes it to one of three routines: one forces clocks on,
 * one releases them step by step as the chip's capabilities allow, and one applies a row of
 * kLevels. The first two can pause between register changes, so a call may block for tens of
 * milliseconds. No state is kept here.
 */
#include "kernel/miniport/bran/clock_gating.h"

namespace zrv::mini::bran {
namespace {

constexpr BitChange kEnableDynamicControl = Set(clock_pins::kDynamicControl);

struct GatingLevel {
  BitChange clockPower;
  uint32_t engineClockKept;
};

// Rows follow the enum from kLevel2 to kLevel5. In the first three, bits 12 to 15 become 3, 5 and
// 5, and bits 21 to 23 become 4, 5 and 7. The last just sets bits 12 and 15 and leaves the others
// as they were.
constexpr GatingLevel kLevels[] = {
    {KeepAndSet(0xFF9F3FFF, 0x803000), engine_clock::Source::kMask},
    {KeepAndSet(0xFFBF5FFF, 0xA05000), engine_clock::Source::kMask},
    {{0xA000, 0xE05000}, engine_clock::Source::kMask},
    {Set(0x9000), 0x7FFF},
};

void ForceClocksOn(const Chip& chip) {
  constexpr BitChange kForceStaticClocks = Set(engine_clock::kStaticClocksForced);
  constexpr BitChange kForceThirdGenerationClocks = Set(engine_clock::kThirdGenerationClocksForced);
  constexpr BitChange kForceEngineClocks = Set(engine_clock::kGatingClocksForced);
  constexpr BitChange kMemoryClocksRun = Clear(memory_clock::kClocksStopped);
  if (!chip.Has(cap::kDynamicClocks)) return chip.Change(engine_clock::kRegister, kForceStaticClocks);

  // Up to five of these run, which makes 80 ms.
  const auto step = [&](ClockRegister reg, BitChange change) {
    chip.Change(reg, change);
    chip.Wait(16 * kMillisecond);
  };
  const bool thirdGeneration = chip.Has(cap::kThirdGeneration);
  step(engine_clock::kRegister, thirdGeneration ? kForceThirdGenerationClocks : kForceEngineClocks);
  if (thirdGeneration) step(engine_clock_gating::kRegister, Set(engine_clock_gating::kForced));
  if (!chip.Has(cap::kSharedMemory)) step(memory_clock::kRegister, kMemoryClocksRun);
  if (chip.Has(cap::kMoreEngineClocks)) step(power_save::kEngineControl, Set(power_save::kEngineClocksForced));
  step(second_pixel_clock::kSource, Clear(kDisplayClockGatings));
  chip.Change(first_pixel_clock::kSource, Clear(kPixelClockGatings));
}

void ReleaseStaticClocks(const Chip& chip) {
  constexpr uint32_t kFirstStepWithAllGates = 5;
  // Both masks name the bits to keep; the bits outside them are cleared.
  constexpr BitChange kRelease = KeepAndSet(engine_clock::kReleasedByStaticGating, 0);
  constexpr BitChange kReleaseTheRest = KeepAndSet(engine_clock::kReleasedAtLaterSteps, 0);
  chip.Change(engine_clock::kRegister,
              kRelease + kReleaseTheRest.If(chip.description.chipStep >= kFirstStepWithAllGates));
}

// Three of the further engine clocks must stay forced on the chips that say so.
BitChange MoreEngineClocksOf(const Chip& chip) {
  return Assign(power_save::kDisplayRegisterClockForced, chip.Has(cap::kForcesDisplayRegisterClock)) +
         Assign(power_save::kDisplayClockForced, chip.Has(cap::kForcesDisplayClock)) +
         Assign(power_save::kHostClockForced, chip.Has(cap::kForcesHostClock));
}

void UseDynamicClocks(const Chip& chip) {
  constexpr BitChange kReleaseThirdGenerationClocks =
      KeepAndSet(engine_clock::kKeptByThirdGeneration, engine_clock::kProcessorClockForced);
  constexpr BitChange kGatingDelays = KeepAndSet(clock_power::kGatingDelaysKept, clock_power::kDefaultGatingDelays);
  constexpr BitChange kIdleClockStops = Set(pll_power::kIdleClocksStop);
  constexpr uint32_t kSettleTime = 15 * kMillisecond;
  if (!chip.Has(cap::kDynamicClocks)) return ReleaseStaticClocks(chip);

  const auto step = [&](ClockRegister reg, BitChange change) {
    chip.Change(reg, change);
    chip.Wait(kSettleTime);
  };
  if (chip.Has(cap::kThirdGeneration)) {
    step(engine_clock::kRegister, kReleaseThirdGenerationClocks);
    // On this generation the two forces are lifted in the order in which ForceClocksOn set them,
    // and the registers below are left alone.
    return chip.Change(engine_clock_gating::kRegister, Clear(engine_clock_gating::kForced));
  }
  step(clock_power::kRegister, kGatingDelays);
  step(clock_pins::kRegister, kEnableDynamicControl);
  // Keeps the source selection, and the processor clock's force where the chip needs it. The wait
  // after the PLL change covers this one too.
  chip.Change(engine_clock::kRegister,
              KeepAndSet(engine_clock::Source::kMask,
                         chip.Has(cap::kForcesProcessorClock) ? engine_clock::kProcessorClockForced : 0));
  if (chip.Has(cap::kMoreEngineClocks)) step(power_save::kEngineControl, MoreEngineClocksOf(chip));
  if (chip.Has(cap::kIdleClockControl)) chip.Change(pll_power::kRegister, kIdleClockStops);
  chip.Wait(kSettleTime);
  step(second_pixel_clock::kSource, Set(kDisplayClockGatings));
  step(first_pixel_clock::kSource, Set(kPixelClockGatings));
}

void UseLevel(const Chip& chip, const GatingLevel& level) {
  chip.Change(clock_power::kRegister, level.clockPower);
  chip.Change(clock_pins::kRegister, kEnableDynamicControl);
  // A level's mask names what survives: 0x7FFF clears bits 15 to 31.
  chip.Change(engine_clock::kRegister, KeepAndSet(level.engineClockKept, 0));
  chip.Change(second_pixel_clock::kSource, Set(kDisplayClockGatings));
  chip.Change(first_pixel_clock::kSource, Set(kPixelClockGatings));
}

}  // namespace

BranStatus SetClockGating(const Chip& chip, ClockGating gating) {
  // Also bounds the index below: kLevel5 is 5, less 2 for kLevel2 gives 3, the last row. A new
  // level needs a row and a new bound.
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
