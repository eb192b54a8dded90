/*
 * Carries out the register accesses and waits that the start-up sequences share. PLL and memory
 * controller registers are reached through an index register and a data register, so each access
 * is several bus operations whose order matters, and two interleaved accesses would disturb each
 * other's index. Waiting is cut into short stalls and polling has a limit. The panel and
 * half-speed clock helpers come in pairs: the first half records in the instance's state flags
 * that it changed something, and the second half acts on that record alone.
 */
#include "kernel/miniport/bran/chip.h"

#include <algorithm>

namespace zrv::mini::bran {
namespace {

constexpr uint32_t kPllIndexField = clock_window::Address::kMask;
constexpr uint32_t kPllWriteEnable = clock_window::kWriteEnable;
using engine_status::kBusy, memory_window::kWriteEnable, memory_status::kIdle, memory_status::kWideIdle;
using power_save::kDynamicClocks, power_save::kDynamicStop;

// Wait splits longer delays by this: 250 microseconds become stalls of 100, 100 and 50.
constexpr uint32_t kLongestStall = 100;
constexpr uint32_t kClockSwitchMicroseconds = 500;
// Both limits multiply out to one second of stalling: 100 x 10,000 and 500 x 2,000 microseconds.
constexpr PollLimit kEngineWait{.stepMicroseconds = 100, .steps = 10'000};
constexpr PollLimit kMemoryWait{.stepMicroseconds = 500, .steps = 2'000};

}  // namespace

uint32_t Chip::BranReadPllRegister(uint32_t index) const {
  const uint32_t selector = Read(clock_window::kIndex);
  // Clearing the write enable along with the index makes the data access a read; the selector's
  // other bits are kept.
  Write(clock_window::kIndex, Replace(kPllIndexField | kPllWriteEnable, index & kPllIndexField).Apply(selector));
  // These results are dropped on purpose. The reads must fall between selecting the index and the
  // read that counts.
  if (Has(cap::kPllNeedsDummyRead)) {
    Read(clock_window::kData);
    Read(first_crtc::kControl);
  }
  const uint32_t value = Read(clock_window::kData);
  Write(clock_window::kIndex, selector);
  if (Has(cap::kPllNeedsToggle)) TogglePllIndex();
  return value;
}

void Chip::BranWritePllRegister(uint32_t index, uint32_t value) const {
  const uint32_t selector = Read(clock_window::kIndex);
  Write(clock_window::kIndex, Replace(kPllIndexField, index).Apply(selector) | kPllWriteEnable);
  Write(clock_window::kData, value);
  // Putting the old selector back also withdraws the write enable, unless it was already set on
  // entry.
  Write(clock_window::kIndex, selector);
  if (Is(Family::k44, 1)) TogglePllIndex();
}

// On some steps the access after one to a PLL register reads wrongly unless the index has moved in between.
void Chip::TogglePllIndex() const {
  // For the length of this scope the window points at index 0 with writing off. The discarded read
  // happens there, and the destructor then restores the selector.
  const SavedRegister selector(*this, clock_window::kIndex, Clear(kPllIndexField | kPllWriteEnable));
  Read(clock_window::kData);
}

uint32_t Chip::Read(McRegister reg) const {
  Write(memory_window::kIndex, reg.index);
  return Read(memory_window::kData);
}

void Chip::Write(McRegister reg, uint32_t value) const {
  Write(memory_window::kIndex, reg.index | memory_window::kWriteEnable);
  Write(memory_window::kData, value);
  // Selects the same register again without the write enable, so a later stray access to the data
  // register cannot change it. Unlike the PLL path, the previous index is not restored.
  Write(memory_window::kIndex, reg.index);
}

void Chip::Wait(uint32_t microseconds) const {
  while (microseconds != 0) {
    const uint32_t step = std::min(microseconds, kLongestStall);
    bran.callbacks.stall(step);
    microseconds -= step;
  }
}

bool Chip::WaitForEngineIdle() const {
  return WaitUntil([&] { return !AnySet(engine_status::kRegister, engine_status::kBusy); }, kEngineWait);
}

bool Chip::WaitForMemoryReady() const {
  const uint32_t ready = Has(cap::kWideBus) ? memory_status::kWideIdle : memory_status::kIdle;
  return WaitUntil([&] { return AnySet(memory_status::kRegister, ready); }, kMemoryWait);
}

void Chip::BlankPanel() const {
  // A panel that is off leaves the flag unset, so UnblankPanel will not touch it later.
  if (!AnySet(lvds_control::kRegister, lvds_control::kOn)) return;
  Change(lvds_control::kRegister, Set(lvds_control::kBlank));
  bran.state.Set(BranStateFlag::kPanelBlanked);
}

void Chip::UnblankPanel() const {
  if (!bran.state.Has(BranStateFlag::kPanelBlanked)) return;
  Change(lvds_control::kRegister, Clear(lvds_control::kBlank));
  bran.state.Clear(BranStateFlag::kPanelBlanked);
}

void Chip::SuspendHalfSpeedClock() const {
  // If the dynamic clocks are already off, no flag is set and ResumeHalfSpeedClock does nothing,
  // so it cannot switch on what was not running before.
  if (!Has(cap::kHalfSpeedEngineClock) || !AnySet(power_save::kEngineControl, kDynamicClocks)) return;
  Change(power_save::kEngineControl, Clear(kDynamicClocks));
  Wait(kClockSwitchMicroseconds);
  Change(power_save::kClockControl, Clear(kDynamicStop));
  Wait(kClockSwitchMicroseconds);
  bran.state.Set(BranStateFlag::kHalfSpeedSuspended);
}

void Chip::ResumeHalfSpeedClock() const {
  if (!bran.state.Has(BranStateFlag::kHalfSpeedSuspended)) return;
  // Same order as the suspension, engine control before clock control, with a settling wait after
  // each switch.
  Change(power_save::kEngineControl, Set(kDynamicClocks));
  Wait(kClockSwitchMicroseconds);
  Change(power_save::kClockControl, Set(kDynamicStop));
  Wait(kClockSwitchMicroseconds);
  bran.state.Clear(BranStateFlag::kHalfSpeedSuspended);
}

}  // namespace zrv::mini::bran
