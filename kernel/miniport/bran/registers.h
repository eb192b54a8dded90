// The registers of the clock block and of a two-chip board's bridge that BRAN uses, and the words and bits that its
// set-up writes to them; the chip's own registers are in the one list (support/chip_registers.h). The power states'
// bits are named in power.cpp, beside the steps that change them.
#pragma once

#include <cstdint>

#include "common/bit_field.h"
#include "kernel/miniport/support/chip_registers.h"

namespace zrv::mini::bran {

struct PllRegister {
  uint32_t index;
};

// An indirect register of the memory controller.
struct McRegister {
  uint32_t index;
};

// A read-modify-write, as a value, so that each can be given a name.
struct BitChange {
  uint32_t clear = 0;
  uint32_t set = 0;

  constexpr uint32_t Apply(uint32_t value) const { return (value & ~clear) | set; }
  // This change, then the other.
  constexpr BitChange operator+(BitChange next) const { return {clear | next.clear, next.Apply(set)}; }
  constexpr BitChange If(bool condition) const { return condition ? *this : BitChange{}; }
};

constexpr BitChange Set(uint32_t bits) { return {0, bits}; }
constexpr BitChange Clear(uint32_t bits) { return {bits, 0}; }
constexpr BitChange Assign(uint32_t bits, bool on) { return {bits, on ? bits : 0}; }
constexpr BitChange Replace(uint32_t field, uint32_t bits) { return {field, bits & field}; }
constexpr BitChange KeepAndSet(uint32_t keep, uint32_t set) { return {~keep, set}; }

// The bus-control registers of a two-chip board's bridge, in the bridge's own aperture.
namespace bridge {
inline constexpr ChipRegister kBusControlPorts[] = {DwordRegister(32), DwordRegister(33), DwordRegister(34)};
}

namespace pll {
inline constexpr PllRegister kClockPins{1};
inline constexpr PllRegister kPixelPllControl{2};
inline constexpr PllRegister kPixelClock{8};
inline constexpr PllRegister kDividers{10};
inline constexpr PllRegister kAgpPllControl{11};
inline constexpr PllRegister kEnginePllControl{12};
inline constexpr PllRegister kEngineClock{13};
inline constexpr PllRegister kMemoryPllControl{14};
inline constexpr PllRegister kMemoryDll{15};
inline constexpr PllRegister kChannelADll{16};
inline constexpr PllRegister kChannelBDll{17};
inline constexpr PllRegister kMemoryClock{18};
inline constexpr PllRegister kClockPower{20};
inline constexpr PllRegister kPllPower{21};
inline constexpr PllRegister kSharedMemoryPower{22};
inline constexpr PllRegister kEngineClock2{30};
inline constexpr PllRegister kMemoryClockMisc{31};
inline constexpr PllRegister kTvClock{36};
inline constexpr PllRegister kDisplayClocks{45};
inline constexpr PllRegister kEngineDivider{52};
inline constexpr uint32_t kHalfSpeedDivider = 1u << 27;  // Of kEngineDivider
inline constexpr PllRegister kMoreEngineClocks{53};
inline constexpr uint32_t kHalfSpeedEnabled = 1u << 16;  // Of kMoreEngineClocks
}  // namespace pll

// ---- The words and bits of the clock block's set-up ----

inline constexpr uint32_t kStaticPowerControl = 1u << 10;  // Of pll::kClockPower
namespace pll_power {
inline constexpr uint32_t kAllMaySleep = 0x7;
inline constexpr uint32_t kSharedMaySleep = 0x6;  // With shared memory, the memory PLL keeps running.
inline constexpr uint32_t kBusPllRunning = 0xFu << 5;
}  // namespace pll_power
using ForcedMemoryClocks = BitField<23, 16>;  // Of pll::kMemoryClock
inline constexpr uint32_t kAllMemoryClocksForced = 0x03;
inline constexpr uint32_t kSetUpClocksForced = 0x810000;  // Of pll::kEngineClock, by the third generation's set-up

}  // namespace zrv::mini::bran
