#include "kernel/miniport/bran/chip.h"

#include <algorithm>

namespace zrv::mini::bran {
namespace {

constexpr uint32_t kPllIndexField = reg::pll_index::Index::kMask;
constexpr uint32_t kPllWriteEnable = reg::pll_index::kWriteEnable;
using pll::kHalfSpeedDivider, pll::kHalfSpeedEnabled;
using reg::kEngineBusy, reg::kMcWriteEnable, reg::kMemoryReady, reg::kWideMemoryReady;

constexpr uint32_t kLongestStall = 100;
constexpr uint32_t kClockSwitchMicroseconds = 500;
constexpr PollLimit kEngineWait{.stepMicroseconds = 100, .steps = 10'000};
constexpr PollLimit kMemoryWait{.stepMicroseconds = 500, .steps = 2'000};

}  // namespace

uint32_t Chip::BranReadPllRegister(uint32_t index) const {
  const uint32_t selector = Read(reg::kPllIndex);
  Write(reg::kPllIndex, Replace(kPllIndexField | kPllWriteEnable, index & kPllIndexField).Apply(selector));
  if (Has(cap::kPllNeedsDummyRead)) {
    Read(reg::kPllData);
    Read(reg::kCrtcControl);
  }
  const uint32_t value = Read(reg::kPllData);
  Write(reg::kPllIndex, selector);
  if (Has(cap::kPllNeedsToggle)) TogglePllIndex();
  return value;
}

void Chip::BranWritePllRegister(uint32_t index, uint32_t value) const {
  const uint32_t selector = Read(reg::kPllIndex);
  Write(reg::kPllIndex, Replace(kPllIndexField, index).Apply(selector) | kPllWriteEnable);
  Write(reg::kPllData, value);
  Write(reg::kPllIndex, selector);
  if (Is(Family::k44, 1)) TogglePllIndex();
}

// On some steps the access after one to a PLL register reads wrongly unless the index has moved in between.
void Chip::TogglePllIndex() const {
  const SavedRegister selector(*this, reg::kPllIndex, Clear(kPllIndexField | kPllWriteEnable));
  Read(reg::kPllData);
}

uint32_t Chip::Read(McRegister reg) const {
  Write(reg::kMcIndex, reg.index);
  return Read(reg::kMcData);
}

void Chip::Write(McRegister reg, uint32_t value) const {
  Write(reg::kMcIndex, reg.index | kMcWriteEnable);
  Write(reg::kMcData, value);
  Write(reg::kMcIndex, reg.index);
}

void Chip::Wait(uint32_t microseconds) const {
  while (microseconds != 0) {
    const uint32_t step = std::min(microseconds, kLongestStall);
    bran.callbacks.stall(step);
    microseconds -= step;
  }
}

bool Chip::WaitForEngineIdle() const {
  return WaitUntil([&] { return !AnySet(reg::kEngineStatus, kEngineBusy); }, kEngineWait);
}

bool Chip::WaitForMemoryReady() const {
  const uint32_t ready = Has(cap::kWideBus) ? kWideMemoryReady : kMemoryReady;
  return WaitUntil([&] { return AnySet(reg::kMemoryStatus, ready); }, kMemoryWait);
}

void Chip::BlankPanel() const {
  if (!AnySet(reg::kPanelControl, kPanelOn)) return;
  Change(reg::kPanelControl, Set(kPanelBlanked));
  bran.state.Set(BranStateFlag::kPanelBlanked);
}

void Chip::UnblankPanel() const {
  if (!bran.state.Has(BranStateFlag::kPanelBlanked)) return;
  Change(reg::kPanelControl, Clear(kPanelBlanked));
  bran.state.Clear(BranStateFlag::kPanelBlanked);
}

void Chip::SuspendHalfSpeedClock() const {
  if (!Has(cap::kHalfSpeedEngineClock) || !AnySet(pll::kMoreEngineClocks, kHalfSpeedEnabled)) return;
  Change(pll::kMoreEngineClocks, Clear(kHalfSpeedEnabled));
  Wait(kClockSwitchMicroseconds);
  Change(pll::kEngineDivider, Clear(kHalfSpeedDivider));
  Wait(kClockSwitchMicroseconds);
  bran.state.Set(BranStateFlag::kHalfSpeedSuspended);
}

void Chip::ResumeHalfSpeedClock() const {
  if (!bran.state.Has(BranStateFlag::kHalfSpeedSuspended)) return;
  Change(pll::kMoreEngineClocks, Set(kHalfSpeedEnabled));
  Wait(kClockSwitchMicroseconds);
  Change(pll::kEngineDivider, Set(kHalfSpeedDivider));
  Wait(kClockSwitchMicroseconds);
  bran.state.Clear(BranStateFlag::kHalfSpeedSuspended);
}

}  // namespace zrv::mini::bran
