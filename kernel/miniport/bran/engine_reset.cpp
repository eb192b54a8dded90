// The soft reset of the drawing engine, whose blocks hear it only while their clocks are forced on.

#include "kernel/miniport/bran/bran.h"
#include "kernel/miniport/bran/chip.h"
#include "kernel/miniport/bran/clock_gating.h"

namespace zrv::mini {
namespace bran {
namespace {

// The clocks that someone forced on before the reset, and that are to stay so.
class ForcedClocks {
 public:
  explicit ForcedClocks(const Chip& chip) : chip_(chip) {
    if (chip.Has(cap::kMoreEngineClocks) || chip.Has(cap::kMobile)) {
      engine_ = chip.Read(engine_clock::kRegister) & engine_clock::kForcedBits;
    }
    if (!chip.Has(cap::kMoreEngineClocks)) return;
    more_ = chip.Read(power_save::kEngineControl) & power_save::kEngineClocksForced;
    setupEngine_ = chip.Read(setup_engine_debug::kRegister);
  }

  void ForceAgain() const {
    if (engine_ != 0) chip_.Change(engine_clock::kRegister, Set(engine_));
    if (more_ != 0) chip_.Change(power_save::kEngineControl, Set(more_));
    if (setupEngine_ != 0) chip_.Change(setup_engine_debug::kRegister, Set(setupEngine_));
  }

 private:
  const Chip& chip_;
  uint32_t engine_ = 0;
  uint32_t more_ = 0;
  uint32_t setupEngine_ = 0;
};

uint32_t BlocksToReset(const Chip& chip) {
  if (chip.Has(cap::kThirdGeneration)) return soft_reset::kThirdGenerationBlocks;
  return chip.Has(cap::kSecondEngine) ? soft_reset::kSecondGenerationBlocks : soft_reset::kFirstGenerationBlocks;
}

// Each read makes the write before it reach the chip.
void PulseReset(const Chip& chip) {
  chip.Write(command_queue_control::kRegister, 0);
  chip.Read(command_queue_control::kRegister);
  chip.Write(soft_reset::kRegister, BlocksToReset(chip));
  chip.Read(soft_reset::kRegister);
  chip.Write(soft_reset::kRegister, 0);
}

bool ResetEngine(const Chip& chip) {
  constexpr BitChange kTunedArbitration = {engine_arbiter::kTunedCleared, engine_arbiter::kTunedSet};
  // An engine that stays busy is the one that most needs the reset, so only the wait after it decides.
  static_cast<void>(chip.WaitForEngineIdle());
  if (!chip.WaitForMemoryReady()) return false;

  const ForcedClocks forced(chip);
  SetClockGating(chip, ClockGating::kAllOn);
  PulseReset(chip);
  if (!chip.WaitForEngineIdle()) return false;
  chip.Wait(15 * kMillisecond);
  if (!chip.bran.options.Has(BranOption::kDisableDynamicEnableMode)) SetClockGating(chip, ClockGating::kDynamic);
  forced.ForceAgain();
  if (chip.Has(cap::kArbiterTuning)) chip.Change(engine_arbiter::kRegister, kTunedArbitration);
  return true;
}

}  // namespace
}  // namespace bran

BranStatus BranResetEngine(BranInstance& instance) {
  return instance.chip.registers && bran::ResetEngine(bran::Chip(instance)) ? BranStatus::kSuccess
                                                                            : BranStatus::kFailed;
}

}  // namespace zrv::mini
