// Bringing a chip to the state in which the video BIOS's power-on code would leave it.

#include <array>
#include <optional>

#include "common/bit_field.h"
#include "kernel/miniport/bran/bios.h"
#include "kernel/miniport/bran/bran.h"
#include "kernel/miniport/bran/chip.h"
#include "kernel/miniport/bran/clock_override.h"
#include "kernel/miniport/bran/init_tables.h"
#include "kernel/miniport/bran/memory_sizing.h"
#include "kernel/miniport/bran/memory_table.h"

namespace zrv::mini {
namespace bran {
namespace {

using enum BranOption;

// One stopped PLL is enough for true, and either of the two low control bits counts as stopped.
// The memory PLL is left out for chips with shared memory, and the AGP PLL is looked at on AGP
// chips alone.
bool ArePllsStopped(const Chip& chip) {
  constexpr uint32_t kResetOrAsleep = 0x3;
  const auto stopped = [&](ClockRegister control) { return chip.AnySet(control, kResetOrAsleep); };
  return stopped(engine_pll::kControl) || stopped(first_pixel_pll::kControl) ||
         (!chip.Has(cap::kSharedMemory) && stopped(memory_pll::kControl)) ||
         (chip.description.busKind == BranBusKind::kAgp && stopped(agp_pll::kControl));
}

// Settles in the options how much of the initialisation runs. False when the chip needs all of it but may not have it.
bool Prepare(const Chip& chip) {
  Flags<BranOption>& options = chip.bran.options;
  // Switching off any one of these steps also rules out the forced full run below. With
  // kDisableMemInit set and an unusable BIOS, for example, Prepare answers false and
  // BranInitializeChip returns kFailed.
  if (options.Any({kDisableXRegisterInit, kDisableMemInit, kDisablePllInit})) options.Set(kDisableMultiAdapter);

  // A horizontal timing of 0 or 0xFF is taken to mean that no BIOS has set a mode on this chip
  // yet.
  const uint32_t timing = chip.Read(first_crtc::kHTotalDisplay);
  const bool untouched = timing == 0 || timing == 0xFF;
  chip.bran.biosFlags.Set(BranBiosFlag::kChipUntouched, untouched);

  // Without a usable BIOS, or with a stopped PLL, the chip needs the whole sequence, so a caller's
  // request to skip it is overridden here. kDisablePllInit takes the PLL check out of the
  // decision.
  if (!chip.BiosIsUsable() || (!options.Has(kDisablePllInit) && ArePllsStopped(chip))) {
    if (options.Has(kDisableMultiAdapter)) return false;
    options.Clear(kDisableFullAdapterInit);
  }

  options.Set(kDisableXRegisterInit, options.Has(kDisableMemInit));
  // Must be recorded before the mobile case below sets the same option. It is how ForgetChosenSkip
  // later tells a skip that the caller asked for from one chosen here.
  chip.bran.state.Set(BranStateFlag::kFullInitDisabledByOption, options.Has(kDisableFullAdapterInit));
  // A mobile chip that its BIOS has started is left alone, which spares the panel a flash.
  if (chip.Has(cap::kMobile) && chip.BiosIsUsable() && !untouched && !options.Has(kDisableAdapterInitSkip)) {
    options.Set(kDisableFullAdapterInit);
  }

  // Comes after the last change to the option, so a panel is blanked when the full run will really
  // happen and not for a skipped one.
  if (!options.Has(kDisableFullAdapterInit)) chip.BlankPanel();
  chip.SuspendHalfSpeedClock();
  return true;
}

// A skip that Prepare chose holds for this run only.
void ForgetChosenSkip(const Chip& chip) {
  BranInstance& bran = chip.bran;
  // The option is kept when the caller had set it, because the state flag then says so. Otherwise
  // it is cleared, and the next run decides afresh.
  if (chip.BiosIsUsable() && !bran.options.Has(kDisableAdapterInitSkip) &&
      !bran.state.Has(BranStateFlag::kFullInitDisabledByOption)) {
    bran.options.Clear(kDisableFullAdapterInit);
  }
  bran.state.Clear(BranStateFlag::kFullInitDisabledByOption);
}

// Family 42's memory must not run from its fast clock while the memory register table is applied.
class SlowMemoryClock {
 public:
  // Acts when either channel runs from the fast clock, and then moves both. Selectors {2, 1} are
  // saved, both channels go to 1, and the destructor writes {2, 1} back. In the other cases
  // `saved_` stays empty and the destructor does nothing.
  explicit SlowMemoryClock(const Chip& chip) : chip_(chip) {
    if (!chip.Is(Family::k42)) return;
    const Selectors selectors{Selector::Get(chip.Read(kControls[0])), Selector::Get(chip.Read(kControls[1]))};
    if (selectors[0] != kFast && selectors[1] != kFast) return;
    saved_ = selectors;
    Select({kSlow, kSlow});
  }
  SlowMemoryClock(const SlowMemoryClock&) = delete;
  SlowMemoryClock& operator=(const SlowMemoryClock&) = delete;
  ~SlowMemoryClock() {
    if (saved_) Select(*saved_);
  }

 private:
  using Selector = memory_channel_control::ClockSelector;
  using Selectors = std::array<uint32_t, 2>;
  static constexpr McRegister kControls[] = {memory_channel_control::kFirst, memory_channel_control::kSecond};
  static constexpr uint32_t kSlow = 1;
  static constexpr uint32_t kFast = 2;

  void Select(const Selectors& selectors) const {
    for (size_t channel = 0; channel < selectors.size(); ++channel) {
      chip_.Change(kControls[channel], Replace(Selector::kMask, Selector::Encode(selectors[channel])));
    }
    // Both channels are switched first and share one settling time, on the way down and on the way
    // back.
    chip_.Wait(5 * kMillisecond);
  }

  const Chip& chip_;
  std::optional<Selectors> saved_;
};

// 0 for a table that the BIOS lacks.
struct SizingTables {
  uint32_t after = 0;
  uint32_t before = 0;
};

SizingTables FindSizingTables(const Chip& chip, const BiosHeader& header) {
  const Bios bios(chip.bran);
  if (const auto directory = bios.Directory(header)) {
    // The members are ordered `after`, `before`: the BIOS's third table runs before sizing and its
    // second table after it.
    return {directory->secondRegisterTable, directory->thirdRegisterTable};
  }
  if (chip.Is(Family::k43)) return {};

  // Without a directory the tables are taken to lie back to back, so the end of one is the start
  // of the next. With registerTablesEnd at 0x500, a table that ends at 0x480 is followed by one at
  // 0x480, while one that ends at 0x500 has no successor and gives 0. A table of 0 also gives 0,
  // so a missing second table means no third.
  const auto following = [&](uint32_t table) {
    const uint32_t end = table != 0 ? BranGetInitTableEnd(bios, table, header.registerTablesEnd) : 0;
    return end < header.registerTablesEnd ? end : 0;
  };
  const uint32_t second = following(header.memoryRegisterTable);
  return {second, following(second)};
}

BranStatus RunIfPresent(const Chip& chip, uint32_t table, TableMode mode) {
  return table != 0 ? BranRunRegisterTable(chip, table, mode) : BranStatus::kSuccess;
}

BranStatus StartMemoryController(const Chip& chip, const BiosHeader& header, uint32_t activeDisplays) {
  {
    // The inner scope matters: the fast clock is restored, also on the early return, before the
    // wait for the memory controller begins.
    const SlowMemoryClock slowClock(chip);
    // The value was read before the first register table ran, so this undoes any change that the
    // table made to the routing.
    chip.Write(bios_routing::kRegister, activeDisplays);
    const BranStatus status = RunIfPresent(chip, header.memoryRegisterTable, TableMode::kOptional);
    if (status != BranStatus::kSuccess) return status;
  }
  return chip.WaitForMemoryReady() ? BranStatus::kSuccess : BranStatus::kFailed;
}

BranStatus FindMemory(const Chip& chip, const BiosHeader& header, uint32_t& location) {
  const SizingMethod method = ChooseSizingMethod(chip);
  // Only these two methods need register tables run around the sizing; for the others both offsets
  // stay 0 and RunIfPresent counts them as success.
  const bool bracketed = method == SizingMethod::kDoubleRate || method == SizingMethod::kWideBus;
  const SizingTables tables = bracketed ? FindSizingTables(chip, header) : SizingTables{};

  BranStatus status = RunIfPresent(chip, tables.before, TableMode::kAlways);
  if (status != BranStatus::kSuccess) return status;
  SizeMemory(chip, method, header, location);
  status = RunIfPresent(chip, tables.after, TableMode::kAlways);
  // A size of 0 outranks the status of the table that ran after sizing, since nothing further can
  // work without memory.
  return chip.description.memorySize == 0 ? BranStatus::kInvalid : status;
}

bool ApplyRegistryClocks(const Chip& chip, const BiosHeader& header) {
  const BranRegistryValues& wanted = chip.bran.registry;
  // Nothing to do counts as success. Both clocks must be given: a memory clock without an engine
  // clock is ignored.
  if (!chip.bran.options.Has(kDisableHobnail) || wanted.memoryClock == 0 || wanted.engineClock == 0) return true;
  if (!OverrideClocks(chip, header)) return false;
  // New clocks need the memory timing sequence run after them, so a missing memory table makes the
  // override fail.
  const auto table = MemoryTable::Find(chip.bran, header.memoryTable);
  return table && table->RunTimingSequence(chip);
}

BranStatus RunInitialization(const Chip& chip, const BiosHeader& header, uint32_t activeDisplays, uint32_t& location) {
  BranStatus status = BranRunRegisterTable(chip, header.firstRegisterTable, TableMode::kOptional);
  if (status == BranStatus::kSuccess) status = StartMemoryController(chip, header, activeDisplays);
  if (status == BranStatus::kSuccess) status = FindMemory(chip, header, location);
  if (status == BranStatus::kSuccess) RunFurtherInitTable(chip, header);
  // Runs on failure as well, so that a chosen skip does not leak into the next attempt. It must
  // follow the tables, which run while the option is still in force.
  ForgetChosenSkip(chip);
  if (status != BranStatus::kSuccess) return status;
  return ApplyRegistryClocks(chip, header) ? BranStatus::kSuccess : BranStatus::kFailed;
}

}  // namespace
}  // namespace bran

BranStatus BranInitializeChip(BranInstance& instance, RegisterAperture registers, uint32_t& location) {
  if (!registers) return BranStatus::kInvalid;
  const bran::Chip chip(instance, registers);
  // These three values are captured before anything is programmed, so that a failed run can put
  // the display routing and the controller back.
  const uint32_t connectedDisplays = chip.Read(bios_connected::kRegister);
  const uint32_t activeDisplays = chip.Read(bios_routing::kRegister);
  const uint32_t crtcControl = chip.Read(first_crtc::kControl);

  const auto header = bran::Bios(instance).Header();
  // Prepare answers false before it blanks the panel or slows the clocks, so this exit has neither
  // to undo.
  if (!header || !bran::Prepare(chip)) return BranStatus::kFailed;

  const BranStatus status = bran::RunInitialization(chip, *header, activeDisplays, location);
  if (status != BranStatus::kSuccess) {
    chip.Write(bios_connected::kRegister, connectedDisplays);
    chip.Write(bios_routing::kRegister, activeDisplays);
    chip.Write(first_crtc::kControl, crtcControl);
  }
  // Reached on success and failure alike; it does nothing if Prepare did not blank the panel.
  chip.UnblankPanel();
  return status;
}

}  // namespace zrv::mini
