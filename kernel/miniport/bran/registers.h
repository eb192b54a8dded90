// The registers of the clock block and of a two-chip board's bridge that BRAN uses, and the words and bits that its
// set-up writes to them; the chip's own registers are in the one list (support/chip_registers.h). The power states'
// bits are named in power.cpp, beside the steps that change them.
#pragma once

#include <cstdint>

#include "common/bit_field.h"
#include "kernel/miniport/support/chip_registers.h"

namespace zrv::mini::bran {

// An indirect register of the memory controller.
using McRegister = MemoryRegister;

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

// ---- The words and bits of the clock block's set-up ----

using ForcedMemoryClocks = BitField<23, 16>;  // Of memory_clock::kRegister
inline constexpr uint32_t kAllMemoryClocksForced = 0x03;
inline constexpr uint32_t kSetUpClocksForced =
    0x810000;  // Of engine_clock::kRegister, by the third generation's set-up

}  // namespace zrv::mini::bran
