// Leaving full power and coming back to it.

#include <array>

#include "kernel/miniport/bran/bran.h"
#include "kernel/miniport/bran/chip.h"
#include "kernel/miniport/bran/clock_gating.h"
#include "kernel/miniport/bran/config_space.h"

namespace zrv::mini {
namespace bran {
namespace {

using Slot = BranPowerSaveArea::Slot;
using enum BranPowerState;

constexpr std::array kAgpRegisters{agp_base::kRegister, agp_control::kRegister};
constexpr std::array kScratchRegisters{scratch::kMask,
                                       scratch::kAddress,
                                       engine_scratch::kFirst,
                                       engine_scratch::kFirst + 4,
                                       engine_scratch::kFirst + 8,
                                       engine_scratch::kFirst + 12,
                                       engine_scratch::kFirst + 16,
                                       engine_scratch::kFirst + 20};
constexpr std::array kBiosStateRegisters{
    bios_output_state::kRegister,      bios_output_state::kRegister + 4,  bios_output_state::kRegister + 8,
    bios_output_state::kRegister + 12, bios_output_state::kRegister + 16, bios_output_state::kRegister + 20,
    bios_output_state::kRegister + 24, bios_output_state::kRegister + 28, overlay_base::kRegister};
constexpr std::array kPanelRegisters{lvds_control::kRegister, lvds_pll::kRegister, lvds_spread::kRegister};

constexpr McRegister kPairControls[] = {memory_channel_control::kFirst, memory_channel_control::kSecond};
constexpr McRegister kWideControls[] = {memory_channel_control::kWideFirst, memory_channel_control::kWideSecond};
constexpr McRegister kUpperWideControls[] = {memory_channel_control::kUpperWideFirst,
                                             memory_channel_control::kUpperWideSecond};
constexpr BitChange kMemoryClockSlow = Clear(1u << 24) + Set(1u << 25);
constexpr BitChange kMemoryClockFast = Set(1u << 24) + Clear(1u << 25);
constexpr uint32_t kMemoryDriveStrength = memory_channel_control::DriveStrength::kMask;

constexpr FamilySet kFamiliesWithDllReset{6, 7};
constexpr uint32_t kDllReset = 1u << 1;

// A deeper state that follows a lighter one finds the values of full power saved already, and keeps them.
template <size_t N>
void SaveGroup(const Chip& chip, const std::array<ChipRegister, N>& registers,
               std::optional<std::array<uint32_t, N>>& saved) {
  if (saved) return;
  saved.emplace();
  for (size_t i = 0; i < N; ++i) (*saved)[i] = chip.Read(registers[i]);
}

template <size_t N>
void RestoreGroup(const Chip& chip, const std::array<ChipRegister, N>& registers,
                  const std::optional<std::array<uint32_t, N>>& saved) {
  // An empty group writes nothing, because saved is tested before the first access. Resume can
  // therefore name a group without knowing whether the power state saved it.
  for (size_t i = 0; saved && i < N; ++i) chip.Write(registers[i], (*saved)[i]);
}

void PowerTransmitterDown(const Chip& chip, BranPowerState state) {
  constexpr uint32_t kPanelBlank = 1u << 1;
  constexpr uint32_t kPanelEnabled = 1u << 2;
  constexpr uint32_t kTransmitterLevel = 1u << 0;
  constexpr uint32_t kTransmitterReset = 1u << 1;
  const uint32_t sleepLevel = chip.Has(cap::kTransmitterSleepsHigh) ? kTransmitterLevel : 0;
  if (chip.Has(cap::kSharedMemory) || !chip.AnySet(transmitter::kInternal, kPanelEnabled)) return;
  if ((chip.Read(tmds_link::kRegister) & (kTransmitterLevel | kTransmitterReset)) != sleepLevel) return;

  if (state == kStandby || state == kSuspend) {
    chip.Change(transmitter::kInternal, Set(kPanelBlank));
  } else {
    chip.Change(tmds_link::kRegister, Replace(kTransmitterLevel, sleepLevel));
  }
}

// Lowers the clocks of a chip with dynamic clock control, saving each register that it changes.
class ClockLowering {
 public:
  ClockLowering(const Chip& chip, BranPowerState state) : chip_(chip), saved_(chip.bran.saved), state_(state) {}

  // The order protects the saved values. Lower records a register before changing it, but the
  // plain Change calls in StopDisplays, EnterStandby and EnterSuspend record nothing. On a chip
  // with a power management block, ProgramPowerManagement must therefore reach pll_power before
  // StopDisplays changes it, or the slot would hold an already altered value.
  void Run() {
    QuietenBlocks();
    SlowMemoryClocks();
    if (state_ != kStandby) {
      ForceEngineClocks();
      ForceDisplayClocks();
    }
    ProgramPowerManagement();
    if (state_ != kStandby && chip_.Has(cap::kMobile)) LetBusSleep();
    StopDisplays();
    chip_.Wait(17 * kMillisecond);
    chip_.Write(command_queue_control::kRegister, 0);
    state_ == kStandby ? EnterStandby() : EnterSuspend();
  }

 private:
  // The slot takes the value only while it is empty, but the change applies to what the register
  // holds now. Two calls on one register thus add up, and the slot still has the value from before
  // the first. With an empty change the call just records the register and writes the same value
  // back.
  void Lower(auto reg, Slot& slot, BitChange change) const {
    const uint32_t value = chip_.Read(reg);
    if (!slot) slot = value;
    chip_.Write(reg, change.Apply(value));
  }
  void Lower(ClockRegister reg, BitChange change = {}) const { Lower(reg, saved_.pll[reg.index], change); }

  bool HasMoreEngineClocks() const { return chip_.Has(cap::kThirdGeneration) || chip_.Has(cap::kMoreEngineClocks); }

  // Nothing here goes into a slot. RaiseClocks undoes the DLL reset by clearing its bit, under the
  // same family and hibernation test, so both conditions must change together.
  void QuietenBlocks() const {
    constexpr BitChange kScalerOff = Clear(panel_scaler::kHorizontalOn | panel_scaler::kVerticalOn);
    constexpr BitChange kTvClockOff = Set(1u << 12);
    if (chip_.Is(Family::k42) || chip_.Is(Family::k43)) {
      chip_.Change(panel_scaler::kControl, kScalerOff);
      chip_.Wait(10 * kMillisecond);
    }
    if (state_ != kHibernate && kFamiliesWithDllReset.Contains(chip_.description.family)) {
      chip_.Change(memory_loops::kClock, Set(kDllReset));
    }
    if (chip_.Has(cap::kTvClockGating)) chip_.Change(tv_clock::kRegister, kTvClockOff);
  }

  void SlowMemoryClocks() const {
    const auto slow = [&](const auto& controls) {
      // The slot index is the register's own index, which lets RaiseClocks rebuild the register
      // from the position in the array.
      for (McRegister reg : controls) Lower(reg, saved_.memoryController[reg.index], kMemoryClockSlow);
    };
    if (chip_.Has(cap::kWideBus)) {
      slow(kWideControls);
      if (chip_.Has(cap::kFourChannels)) slow(kUpperWideControls);
    } else if (chip_.Has(cap::kIndirectMemoryControl)) {
      slow(kPairControls);
    }
  }

  void ForceEngineClocks() const {
    constexpr BitChange kTvClockForced = Set(1u << 29);
    constexpr BitChange kChannelClocksRun = Clear(1u << 16 | 1u << 18);
    constexpr BitChange kDataClocksRun = Clear(1u << 17 | 1u << 19);
    constexpr BitChange kControllerClockRuns = Clear(1u << 20);
    constexpr BitChange kFullEngineSpeed = Clear(1u << 17 | 1u << 19);

    // The TV clock is forced only where there is no TV clock gating; on the other chips
    // QuietenBlocks has already changed the TV clock's own register.
    Lower(engine_clock::kRegister,
          Set(chip_.Has(cap::kLaterThirdGeneration) ? engine_clock::kLaterAllForced : engine_clock::kAllForced) +
              kTvClockForced.If(!chip_.Has(cap::kTvClockGating)));
    if (!chip_.Has(cap::kSharedMemory)) {
      Lower(memory_clock::kRegister, kChannelClocksRun + kDataClocksRun.If(chip_.Has(cap::kDoubleRateController)) +
                                         kControllerClockRuns.If(chip_.Has(cap::kThirdGeneration)));
    }
    if (!HasMoreEngineClocks()) return;
    // A chip without the divider gets only the forced clocks. Its power_save::kClockControl is
    // neither saved nor written, so RaiseClocks finds an empty slot and skips it.
    const bool hasDivider = !chip_.Has(cap::kFirstThirdGeneration);
    Lower(power_save::kEngineControl, Set(power_save::kEngineClocksForced) + kFullEngineSpeed.If(hasDivider));
    // No bits change here; the call fills the slot so that RaiseClocks can bring this register
    // back.
    if (hasDivider) Lower(power_save::kClockControl);
  }

  void ForceDisplayClocks() const {
    constexpr uint32_t kPanelClockMayStop = 1u << 13;
    constexpr uint32_t kTransmitterClockMayStop = 1u << 14;
    constexpr BitChange kMemoryClockStaysOn = Clear(1u << 14);

    // This mask names the gating bits that will be cleared, so a bit taken out of it keeps its
    // present value in the register. The first test wins: a third-generation chip that also has
    // kForcesDisplayClock loses bit 14 from the mask, not bit 13.
    uint32_t forced = kDisplayClockGatings;
    if (chip_.Has(cap::kForcesDisplayClock)) {
      forced &= ~kTransmitterClockMayStop;
    } else if (chip_.Has(cap::kThirdGeneration)) {
      forced &= ~kPanelClockMayStop;
    }
    Lower(first_pixel_clock::kSource, Clear(kPixelClockGatings));
    Lower(second_pixel_clock::kSource, Clear(forced));
    if (HasMoreEngineClocks()) Lower(clock_sharing_control::kRegister, kMemoryClockStaysOn);
  }

  void ProgramPowerManagement() const {
    constexpr BitChange kAllPllsMaySleep = Set(pll_power::kPllsMaySleep);
    constexpr BitChange kStaticControl = Clear(clock_power::kDynamicControls) + Set(clock_power::kStaticControl);
    constexpr BitChange kCrystalMayStop = Clear(1u << 13);
    constexpr BitChange kMemoryClockFromCrystal = Set(1u << 18);
    if (!chip_.Has(cap::kPowerManagementBlock)) return;
    Lower(pll_power::kRegister, kAllPllsMaySleep);
    Lower(clock_power::kRegister, kStaticControl);
    // Standby ends here, with the clock pins and the clock sharing untouched.
    if (state_ == kStandby || chip_.Is(Family::k6, 1)) return;
    Lower(clock_pins::kRegister, kCrystalMayStop);
    // ForceDisplayClocks may have lowered this register already. The second change is then added
    // to the first, and the slot keeps the value from before both.
    Lower(clock_sharing_control::kRegister, kMemoryClockFromCrystal);
  }

  void LetBusSleep() const {
    constexpr BitChange kBusSleeps = Set(bus_power::kEarlierSlowSet);
    constexpr BitChange kLaterBusSleeps = Set(bus_power::kLaterSlowSet);
    constexpr BitChange kMemoryPadsOff = Clear(1u << 20);
    constexpr BitChange kBusClockMayStop = Clear(1u << 11);
    // A chip with shared memory has both registers recorded but not altered, and skips the memory
    // pads and the bus clock.
    if (chip_.Has(cap::kSharedMemory)) {
      Lower(shared_memory_power::kRegister);
      return Lower(bus_power::kRegister, saved_.busPower, {});
    }
    Lower(bus_power::kRegister, saved_.busPower, chip_.Has(cap::kLaterBusInterface) ? kLaterBusSleeps : kBusSleeps);
    Lower(first_crtc::kOffsetControl, saved_.memoryPower, kMemoryPadsOff);
    Lower(clock_pins::kRegister, kBusClockMayStop);
  }

  void StopDisplays() const {
    constexpr BitChange kNoWakeOnDisplay = Clear(1u << 13);
    constexpr BitChange kDisplayBlocksOff = Clear(display_power_mode::kDisplayBlocks);
    constexpr BitChange kDisplayBlocksOffButTv = Clear(display_power_mode::kDisplayBlocksButTv);
    constexpr BitChange kControllerOff = Clear(1u << 25);

    chip_.Change(pll_power::kRegister, kNoWakeOnDisplay);
    Lower(display_power_mode::kRegister, saved_.displayPowerMode,
          chip_.Has(cap::kTvClockGating) ? kDisplayBlocksOffButTv : kDisplayBlocksOff);
    // Without a power management block no bit changes here, but the value is still recorded,
    // because EnterStandby and EnterSuspend alter this register with plain changes afterwards.
    Lower(display_power::kRegister, saved_.displayPower,
          (kDisplaysStandBy + kDisplaysFollowState).If(chip_.Has(cap::kPowerManagementBlock)));
    if (state_ == kHibernate) return;
    chip_.Change(first_crtc::kControl, kControllerOff);
    if (chip_.Has(cap::kSecondController)) chip_.Change(second_crtc::kControl, kControllerOff);
  }

  void EnterStandby() const {
    chip_.Change(display_power::kRegister, kDisplaysStandBy);
    if (chip_.Has(cap::kForcesDisplayClock)) chip_.Change(pll_power::kRegister, kDisplayPllSleeps);
  }

  void EnterSuspend() const {
    constexpr BitChange kSuspendPlls = Set(pll_power::kSuspendPlls);
    constexpr BitChange kTvPllSleeps = Set(1u << 10);
    constexpr BitChange kIdleClockRuns = Clear(1u << 20);
    constexpr BitChange kSuspendPins = Set(1u << 19);
    constexpr BitChange kSlowReferenceClock = Set(1u << 5) + Clear(1u << 4);
    constexpr BitChange kReg2128Suspend = Set(1u << 8);
    constexpr BitChange kDisplaysSuspend = Clear(1u << 8 | 1u << 9);

    const bool gatesTv = chip_.Has(cap::kTvClockGating);
    const bool stopsBusClock = !chip_.Has(cap::kKeepsBusClock);
    const bool thirdGeneration = chip_.Has(cap::kThirdGeneration);
    // The parts are folded into one change, and a part whose condition is false adds nothing. The
    // display PLL's own part joins in only with TV clock gating and only for states other than
    // suspend.
    chip_.Change(pll_power::kRegister, kSuspendPlls + kTvPllSleeps.If(gatesTv) +
                                           kDisplayPllSleeps.If(gatesTv && state_ != kSuspend) +
                                           kIdleClockRuns.If(stopsBusClock));
    chip_.Change(clock_pins::kRegister, kSuspendPins + kSlowReferenceClock.If(chip_.Has(cap::kMoreEngineClocks)));
    // The three alternatives count only when the bus clock stops. A third-generation chip passes
    // if it has the later bus interface or is a later mobile one, while a chip without
    // kThirdGeneration passes with neither.
    if (stopsBusClock && (chip_.Has(cap::kLaterBusInterface) || chip_.Has(cap::kLaterMobile) || !thirdGeneration)) {
      chip_.Change(reg_2140::kRegister, kReg2128Suspend);
    }
    chip_.Change(display_power::kRegister,
                 kDisplaysStandBy + kDisplaysSuspend + kDisplaysFollowState.If(thirdGeneration));
  }

  static constexpr BitChange kDisplaysStandBy = Clear(display_power::kAwake);
  static constexpr BitChange kDisplaysFollowState =
      Clear(display_power::kFollowStateCleared) + Set(display_power::kFollowStateSet);
  static constexpr BitChange kDisplayPllSleeps = Set(1u << 9);

  const Chip& chip_;
  BranPowerSaveArea& saved_;
  BranPowerState state_;
};

void SaveWhatPowerLossTakes(const Chip& chip) {
  BranPowerSaveArea& saved = chip.bran.saved;
  // Like the register groups, the configuration space is saved once, so a deeper state entered
  // from a lighter one does not replace the earlier copy.
  if (chip.bran.platformOptions.Has(BranPlatformOption::kLosesConfigSpace) && !saved.configSpace) {
    saved.configSpace = ConfigSpace(chip.bran).Get<decltype(saved.configSpace)::value_type>(0);
  }
  SaveGroup(chip, kAgpRegisters, saved.agpControl);
  SaveGroup(chip, kScratchRegisters, saved.scratch);
}

// An empty slot means that the register was not lowered, and a slot equal to the present value
// needs no write, so both are passed over. The display and power controls come back first, then
// the memory controller, and the engine and pixel clocks last.
void RaiseClocks(const Chip& chip) {
  const BranPowerSaveArea& saved = chip.bran.saved;
  const auto restore = [&](auto reg, Slot slot) {
    if (slot && chip.Read(reg) != *slot) chip.Write(reg, *slot);
  };
  const auto restorePlls = [&](std::initializer_list<ClockRegister> registers) {
    for (ClockRegister reg : registers) restore(reg, saved.pll[reg.index]);
  };

  restore(display_power::kRegister, saved.displayPower);
  restore(display_power_mode::kRegister, saved.displayPowerMode);
  restore(bus_power::kRegister, saved.busPower);
  restore(first_crtc::kOffsetControl, saved.memoryPower);
  restorePlls({shared_memory_power::kRegister, clock_pins::kRegister, clock_sharing_control::kRegister,
               pll_power::kRegister, clock_power::kRegister});
  for (uint32_t index = 0; index < saved.memoryController.size(); ++index) {
    const Slot slot = saved.memoryController[index];
    if (!slot || chip.Read(McRegister{index}) == *slot) continue;
    // The saved word is not written back whole. Bits 24 and 25 go to the fast setting and the
    // drive strength comes from the slot; the remaining bits keep what the register holds now, so
    // a difference there survives this loop.
    chip.Change(McRegister{index}, kMemoryClockFast);
    chip.Change(McRegister{index}, Replace(kMemoryDriveStrength, *slot));
  }
  restorePlls({engine_clock::kRegister, memory_clock::kRegister, power_save::kEngineControl, power_save::kClockControl,
               first_pixel_clock::kSource, second_pixel_clock::kSource});
  // BranResume has put the state being left into previousPowerState before this runs. After
  // hibernation the bit is not cleared here, because QuietenBlocks does not set it for that state.
  if (chip.bran.previousPowerState != kHibernate && kFamiliesWithDllReset.Contains(chip.description.family)) {
    chip.Change(memory_loops::kClock, Clear(kDllReset));
  }
}

bool NeedsGartWakeUp(const Chip& chip) {
  return chip.Has(cap::kMobile) && !chip.Has(cap::kLaterMobile) && !chip.Has(cap::kLaterBusInterface) &&
         !chip.bran.options.Has(BranOption::kDisableHw0DebugD3Hot);
}

BranStatus Resume(const Chip& chip) {
  constexpr BitChange kDisplaysAwake = Clear(1u << 6 | bios_driver_state::kDisplaysPoweredDown);
  constexpr BitChange kGartWakeUp = Set(1u << 1);
  BranInstance& bran = chip.bran;
  const BranPowerSaveArea& saved = bran.saved;

  // Configuration space holds the base addresses and enable bits through which the registers are
  // reached, so it must be back before BranInitializeChip uses them.
  if (saved.configSpace) ConfigSpace(bran).Put(0, *saved.configSpace);
  uint32_t location = chip.description.setup.frameBufferLocation;
  BranStatus status = BranInitializeChip(bran, chip.description.registers, location);
  // An early return, here or after the memory controller's set-up, leaves the saved values in
  // place.
  if (status != BranStatus::kSuccess) return status;

  RestoreGroup(chip, kBiosStateRegisters, saved.biosState);
  if (bran.biosFlags.Has(BranBiosFlag::kChipUntouched)) RestoreGroup(chip, kPanelRegisters, saved.panel);
  chip.Change(bios_driver_state::kRegister, kDisplaysAwake);
  RestoreGroup(chip, kAgpRegisters, saved.agpControl);
  if (NeedsGartWakeUp(chip)) chip.Change(gart::kControl, kGartWakeUp);
  status = BranSetupMemoryController(bran);
  if (status != BranStatus::kSuccess) return status;

  RestoreGroup(chip, kScratchRegisters, saved.scratch);
  if (chip.Has(cap::kLateMemoryController)) RaiseClocks(chip);
  // The slots must be emptied after a resume. SaveGroup and Lower keep a slot that is already
  // filled, so the next power-down would otherwise retain the values of this one.
  bran.saved = {};
  return BranStatus::kSuccess;
}

// A hung engine keeps its clocks, but the power goes all the same, so the registers must still be saved.
BranStatus SaveAndLower(const Chip& chip, BranPowerState state) {
  const bool idle = chip.WaitForEngineIdle();
  PowerTransmitterDown(chip, state);
  if (idle && chip.Has(cap::kDynamicClocks)) ClockLowering(chip, state).Run();
  // For the other states these groups are not saved on this call, and RestoreGroup passes over
  // them if they are still empty.
  if (state == kOff || state == kHibernate) SaveWhatPowerLossTakes(chip);
  SaveGroup(chip, kBiosStateRegisters, chip.bran.saved.biosState);
  SaveGroup(chip, kPanelRegisters, chip.bran.saved.panel);
  return idle ? BranStatus::kSuccess : BranStatus::kFailed;
}

}  // namespace
}  // namespace bran

BranStatus BranSetPowerState(BranInstance& instance, BranPowerState state) {
  // Refused before the state is touched, so a chip without mapped registers keeps its recorded
  // power state.
  if (!instance.chip.registers) return BranStatus::kFailed;
  // Going from on to suspend leaves on as the previous state and suspend as the current one;
  // BranResume then makes suspend the previous state, which is the one that RaiseClocks checks.
  // The state changes even when SaveAndLower reports a failure.
  instance.previousPowerState = std::exchange(instance.powerState, state);
  return bran::SaveAndLower(bran::Chip(instance), state);
}

BranStatus BranResume(BranInstance& instance) {
  if (!instance.chip.registers) return BranStatus::kFailed;
  instance.previousPowerState = std::exchange(instance.powerState, BranPowerState::kOn);
  return bran::Resume(bran::Chip(instance));
}

}  // namespace zrv::mini
