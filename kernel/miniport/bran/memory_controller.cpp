// The set-up of the bus interface and of the memory controller's latencies, once memory has been sized.

#include "common/bit_field.h"
#include "common/boards.h"
#include "kernel/miniport/bran/bios.h"
#include "kernel/miniport/bran/bran.h"
#include "kernel/miniport/bran/chip.h"
#include "kernel/miniport/bran/config_space.h"

namespace zrv::mini {
namespace bran {
namespace {

// This mask serves two registers: agp_control, and i2c_engine::kIdleClockLimit on k8 chips. Counts
// go in without a shift, so the field has to begin at bit 0 in both.
constexpr uint32_t kIdleClockField = agp_control::IdleClocks::kMask;
constexpr uint32_t kDefaultIdleClocks = 32;

// Needs both the capability and a mapped second aperture; without either of them the ports stay
// untouched.
void SetUpTwoChipBridge(const Chip& chip) {
  const RegisterAperture bridge = chip.description.auxRegisters;
  if (!chip.Has(cap::kTwoChipBridge) || !bridge) return;
  for (ChipRegister port : bridge::kBusControlPorts) bridge.Write(port, bus_control::kBridgeSetUp);
}

// Starts from the constant kSetUp and not from the register, so whatever the register held before
// is replaced. The chip's properties then correct single bits: a PCI board loses kAgpReads, for
// instance, and a chip without kThirdGeneration loses kWriteCombining.
uint32_t BusControlOf(const Chip& chip) {
  using namespace bus_control;
  return (Set(kReadCombining).If(!chip.Has(cap::kNoReadCombining)) +
          Clear(kAgpReads).If(chip.description.busKind != BranBusKind::kAgp) +
          Clear(kReadCombining | kWriteCombining).If(chip.Is(Family::k5, 1)) +
          Clear(kWriteCombining).If(!chip.Has(cap::kThirdGeneration)))
      .Apply(kSetUp);
}

// Precedes the set-up of either generation. Chips with shared memory take a reduced route through
// it: they use their own set of PLLs that may sleep, and their memory clocks are not forced.
void SetUpCommonPart(const Chip& chip) {
  constexpr BitChange kNoVgaDecode = Clear(chip_config::kVgaDecode);
  constexpr uint8_t kLongestLatency = UINT8_MAX;
  constexpr BitChange kPllsMaySleep = Set(pll_power::kAllMaySleep);
  constexpr BitChange kSharedPllsMaySleep = Set(pll_power::kSharedMaySleep);
  constexpr BitChange kForceMemoryClocks =
      Replace(ForcedMemoryClocks::kMask, ForcedMemoryClocks::Encode(kAllMemoryClocksForced));

  SetUpTwoChipBridge(chip);
  chip.Write(bus_control::kRegister, BusControlOf(chip));
  if (!chip.BiosIsUsable()) chip.Change(chip_config::kRegister, kNoVgaDecode);
  if (!chip.bran.options.Has(BranOption::kDisableProgPciLatency)) {
    // The timer is a single byte, so 255 is its largest value and lets the chip hold the PCI bus
    // longest before it has to yield.
    ConfigSpace(chip.bran).Put(ConfigSpace::kLatencyTimer, kLongestLatency);
  }
  chip.Change(clock_power::kRegister, Set(clock_power::kStaticControl));
  chip.Change(pll_power::kRegister, chip.Has(cap::kSharedMemory) ? kSharedPllsMaySleep : kPllsMaySleep);
  if (!chip.Has(cap::kSharedMemory)) chip.Change(memory_clock::kRegister, kForceMemoryClocks);
  if (chip.Has(cap::kFastWrite)) chip.Write(fast_write_timing::kRegister, fast_write_timing::kSetUp);
}

void SetLatencyTimer(const Chip& chip) {
  // A registry value of 0 leaves the register as it is.
  const uint32_t timer = chip.bran.registry.memInitLatencyTimer;
  if (timer != 0) chip.Write(memory_latency::kRegister, timer);
}

bool ConfigurePipes(const Chip& chip) {
  struct Pipes {
    uint32_t select;
    uint32_t tileConfig;
  };
  constexpr Pipes kOnePipe{1, tile_config::kOnePipe};
  constexpr Pipes kTwoPipes{3, tile_config::kTwoPipes};
  constexpr uint32_t kReg4263Value = 1024;

  const Pipes pipes = chip.bran.options.Has(BranOption::kDisableRxConfig) ? kOnePipe : kTwoPipes;
  chip.Write(pipe_select::kRegister, pipes.select);
  chip.Write(tile_config::kRegister, pipes.tileConfig);
  chip.Write(reg_429c::kRegister, kReg4263Value);
  // A timeout here ends the whole third-generation set-up, and BranSetupMemoryController answers
  // kFailed. What has been written up to this point stays in the chip.
  if (!chip.WaitForEngineIdle()) return false;
  // The same tile configuration is written again once the engine is idle, so the value also
  // arrives while nothing is being drawn.
  chip.Write(tile_config::kRegister, pipes.tileConfig);
  return true;
}

void RelaxTightMemoryTiming(const Chip& chip) {
  using namespace memory_timing;
  // Compares the whole register: on a listed board just the exact value kTooTight is replaced, and
  // any other timing is kept.
  if (BoardHas(chip.description.deviceId, kBoardMemoryTimingFix) && chip.Read(memory_timing::kRegister) == kTooTight) {
    chip.Write(memory_timing::kRegister, kRelaxed);
  }
}

// At the highest AGP rate, pads whose calibration has run into its limits get fixed strengths.
void FixAgpPads(const Chip& chip) {
  constexpr uint32_t kAgpCapability = 88;
  // The command register lies 8 bytes after the start of the AGP capability, as the AGP standard
  // lays it out: 88 + 8 = 96.
  constexpr uint32_t kAgpCommand = 96;
  using MajorVersion = BitField<23, 20>;
  constexpr uint32_t kHighestRate = 1u << 1;
  using namespace agp_pads;

  const ConfigSpace space(chip.bran);
  // The version has to be checked before the rate, because the same rate bit means 8x under AGP 3
  // but 2x under earlier versions. A failed read counts as 0 and so leaves the pads alone.
  if (MajorVersion::Get(space.Get<uint32_t>(kAgpCapability).value_or(0)) < 3) return;
  if ((space.Get<uint32_t>(kAgpCommand).value_or(0) & kHighestRate) == 0) return;
  const uint32_t pads = chip.Read(agp_pads::kRegister);
  // A pull-down at its maximum or a pull-up at 0 shows that calibration had no room left; values
  // in between are kept.
  if (PullDown::Get(pads) == PullDown::kMax || PullUp::Get(pads) == 0) chip.Write(agp_pads::kRegister, kFixedStrengths);
}

// The engine clocks are forced on before the pipes are configured, and the steps after
// ConfigurePipes run only if the engine became idle.
bool SetUpThirdGeneration(const Chip& chip) {
  constexpr BitChange kForceEngineClocks = Set(kSetUpClocksForced);
  constexpr BitChange kFavourDisplay = {memory_arbitration::kDisplayShare, memory_arbitration::kFavourDisplay};

  chip.Change(engine_clock::kRegister, kForceEngineClocks);
  chip.Change(agp_control::kRegister, Clear(kIdleClockField));
  chip.Change(blit_cache_mode::kRegister, Set(blit_cache_mode::kAutomaticFlush));
  if (!ConfigurePipes(chip)) return false;
  SetLatencyTimer(chip);
  chip.Change(memory_arbitration::kRegister, kFavourDisplay);
  RelaxTightMemoryTiming(chip);
  FixAgpPads(chip);
  return true;
}

// Takes one of three routes. A bridge workaround comes first, whatever the family; then k8, which
// has its limit in another register; then all the rest. Just the last two look at the registry's
// idle clock count.
void SetAgpPowerSaving(const Chip& chip) {
  struct BusPower {
    BitChange earlier;
    BitChange later;
  };
  using namespace bus_power;
  constexpr BusPower kForMobileBridge{KeepAndSet(kEarlierMobileKept, kEarlierMobileSet),
                                      KeepAndSet(kLaterMobileKept, kLaterMobileSet)};
  constexpr BusPower kForSlowBridge{KeepAndSet(kEarlierKept, kEarlierSlowSet), {kLaterSlowCleared, kLaterSlowSet}};
  constexpr BusPower kForOtherBridges{KeepAndSet(kEarlierKept, 0), KeepAndSet(kLaterKept, 0)};
  constexpr BitChange kForSharedMemory = Clear(kSharedMemory);
  constexpr BitChange kKeepBusPllRunning = Clear(pll_power::kBusPllRunning);

  // Each bridge kind has two changes for bus_power, because chips with kLaterBusInterface need
  // other bits than the earlier ones.
  const auto choose = [&](const BusPower& power) {
    return chip.Has(cap::kLaterBusInterface) ? power.later : power.earlier;
  };
  const uint32_t idleClocks = chip.bran.registry.agpMaxIdleClocks;
  const BranAgpWorkaround workaround = chip.bran.agpWorkaround;
  if (workaround != BranAgpWorkaround::kNone) {
    const bool mobile = workaround == BranAgpWorkaround::kMobileBridge;
    // The workarounds insist on 32 idle clocks, even if the registry asks for another count.
    chip.Change(agp_control::kRegister, Replace(kIdleClockField, kDefaultIdleClocks));
    chip.Change(bus_power::kRegister, choose(mobile ? kForMobileBridge : kForSlowBridge));
    if (mobile) chip.Change(pll_power::kRegister, kKeepBusPllRunning);
  } else if (chip.Is(Family::k8)) {
    const BranChipDescription& description = chip.description;
    // On a chip with a separate bridge the limit belongs to the bridge's aperture, otherwise to
    // the main one. If that aperture is not mapped, nothing is written.
    const RegisterAperture busSide = chip.Has(cap::kTwoChipBridge) ? description.auxRegisters : description.registers;
    // Unlike the general route below, 0 is not replaced by a default here: it is written as 0.
    if (busSide) busSide.Modify(i2c_engine::kIdleClockLimit, kIdleClockField, idleClocks & kIdleClockField);
  } else {
    chip.Change(bus_power::kRegister, chip.Has(cap::kSharedMemory) ? kForSharedMemory : choose(kForOtherBridges));
    // A registry value of 0 stands for the default: 0 gives 32, while 16 gives 16.
    chip.Change(agp_control::kRegister, Replace(kIdleClockField, idleClocks != 0 ? idleClocks : kDefaultIdleClocks));
  }
}

void SetUpEarlierGenerations(const Chip& chip) {
  constexpr BitChange kNoDisplayPowerDelay = Clear(display_power::kDelay);
  constexpr BitChange kAgpHoldOff = Set(agp_control::kHoldOff);

  // The half-speed clock stays suspended during the changes that follow; the end of this method
  // resumes it for k42 alone, unless an option forbids that.
  chip.SuspendHalfSpeedClock();
  if (chip.Has(cap::kSecondEngine)) {
    // Assign writes the bits either way, so a chip without the fix has them cleared and does not
    // keep an old setting.
    chip.Change(setup_engine_debug::kRegister, Assign(setup_engine_debug::kFixBits, chip.Has(cap::kSetupEngineFix)));
  }
  SetLatencyTimer(chip);
  if (chip.Is(Family::k5)) chip.Change(display_power::kRegister, kNoDisplayPowerDelay);
  if (chip.Has(cap::kAgpHoldOff)) chip.Change(agp_control::kRegister, kAgpHoldOff);
  SetAgpPowerSaving(chip);

  // Double-rate memory gets a line size of 0 whatever the registry says; the registry's value
  // counts for the other kinds alone.
  const uint32_t lineSize = IsDoubleRate(chip.description.memoryKind) ? 0 : chip.bran.registry.sdrDcLineSize;
  chip.Change(colour_cache_mode::kRegister,
              Replace(colour_cache_mode::LineSize::kMask, colour_cache_mode::LineSize::Encode(lineSize)));
  chip.Change(depth_cache_mode::kRegister, Assign(depth_cache_mode::kFixBit, chip.Has(cap::kDepthCacheFix)));
  if (chip.Is(Family::k42) && !chip.bran.options.Has(BranOption::kDisableSClkHalfSpeed)) chip.ResumeHalfSpeedClock();
  chip.Change(bios_driver_state::kRegister, Set(bios_driver_state::kDriverLoaded));
}

}  // namespace
}  // namespace bran

// Reports kFailed before touching the chip when its registers are not mapped. After that, only the
// third generation can fail, if its engine does not become idle.
BranStatus BranSetupMemoryController(BranInstance& instance) {
  if (!instance.chip.registers) return BranStatus::kFailed;
  const bran::Chip chip(instance);
  bran::SetUpCommonPart(chip);
  if (chip.Has(bran::cap::kThirdGeneration)) {
    return bran::SetUpThirdGeneration(chip) ? BranStatus::kSuccess : BranStatus::kFailed;
  }
  bran::SetUpEarlierGenerations(chip);
  return BranStatus::kSuccess;
}

}  // namespace zrv::mini
