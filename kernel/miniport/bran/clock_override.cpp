/*
 * Works out dividers for the clocks in the registry values and hands them to the BIOS's PLL table
 * as overrides, so that the table's own order of writes and waits brings the clocks up.
 * OverrideClocks computes everything first, sets the memory refresh, runs the table, ends
 * self-refresh and then records the clocks. Failures before the refresh change leave the registers
 * as they were; a later one can leave the table half run.
 */
#include "kernel/miniport/bran/clock_override.h"

#include "common/bit_field.h"
#include "kernel/miniport/bran/init_tables.h"

namespace zrv::mini::bran {
namespace {

using MemoryFeedback = BitField<15, 8>;
using EngineFeedback = BitField<23, 16>;
using VcoRange = BitField<13, 11>;
using EnginePostDivider = BitField<3, 0>;
using MemoryPostDividers = BitField<15, 0>;  // For each channel, of its clock and of its data clock.
// Of MemoryPostDividers: a byte for each channel, with its data clock's code above its clock's.
namespace memory_post_codes {
using FirstChannel = BitField<7, 0>;
using SecondChannel = BitField<15, 8>;
using ClockCode = BitField<3, 0>;
using DataClockCode = BitField<7, 4>;
}  // namespace memory_post_codes
using RefreshInterval = BitField<7, 0>;
using OldRefreshInterval = BitField<31, 24>;

// Includes kSelfRefresh, so setting the interval clears that bit as well.
constexpr uint32_t kRefreshControlBits = 0x300;
constexpr uint32_t kSelfRefresh = 1u << 8;
constexpr uint32_t kOldSelfRefresh = 1u << 20;

template <typename Field>
constexpr BitChange Put(uint32_t value) {
  // Replaces the whole field: 88 as EngineFeedback clears 0xFF0000 and sets 0x580000.
  return Replace(Field::kMask, Field::Encode(value));
}

// postCode is one more than the number of doublings, not the divisor: 3 stands for a division by
// 4.
struct Dividers {
  uint32_t postCode;
  uint32_t feedback;
  uint32_t vcoRange;
};

// Frequencies are in units of 10 kHz.
std::optional<Dividers> ComputeDividers(uint32_t clock, const PllInformation::Pll& pll) {
  constexpr uint32_t kLowestVco = 20000;
  constexpr uint32_t kLowestHighRangeVco = 30000;
  constexpr uint32_t kMaxDoublings = 4;
  constexpr uint32_t kLargestPostDivider = 12;
  constexpr uint32_t kLowRange = 4, kHighRange = 7;
  // The upper bound keeps the later 32-bit products from wrapping and lets the clock fit the
  // description's 16-bit fields.
  if (pll.referenceFrequency == 0 || clock > UINT16_MAX) return std::nullopt;

  uint32_t doublings = 0;
  while (doublings < kMaxDoublings && clock << doublings <= kLowestVco) ++doublings;
  // For clock 10000, reference 2700 and reference divider 12, two doublings give 40000, the first
  // value above 20000; 480000 / 2700 / 2 then rounds down to 88. A clock of 0 yields 0 and is
  // refused below.
  const uint64_t feedback = (uint64_t{clock} << doublings) * pll.referenceDivider / pll.referenceFrequency / 2;
  if (feedback == 0 || feedback > EngineFeedback::kMax) return std::nullopt;

  const uint32_t vco = doublings == kMaxDoublings ? clock * kLargestPostDivider : clock << doublings;
  return Dividers{doublings + 1, static_cast<uint32_t>(feedback), vco < kLowestHighRangeVco ? kLowRange : kHighRange};
}

uint32_t MemoryPostCodes(const Chip& chip, uint32_t postCode) {
  // One code less doubles the data clock: code 3 gives 0x23 for a channel and 0x2323 for both.
  // Code 1 has no lower step, so the two clocks share it.
  const bool dataAtTwiceTheClock = IsDoubleRate(chip.description.memoryKind) && postCode > 1;
  using namespace memory_post_codes;
  const uint32_t channel =
      DataClockCode::Encode(dataAtTwiceTheClock ? postCode - 1 : postCode) | ClockCode::Encode(postCode);
  return FirstChannel::Encode(channel) | SecondChannel::Encode(channel);
}

void SetRefreshInterval(const Chip& chip, uint32_t clock) {
  constexpr uint32_t kRowInterval = 1562;
  const uint32_t divisor = chip.description.memoryKind == memory_kind::kDgd1 ? 1'280'000 : 640'000;
  // 20000 gives 48, or 24 for kDgd1. ComputeDividers has bounded the clock, so the result is at
  // most 159 and fits the field.
  const uint32_t interval = clock * kRowInterval / divisor;
  if (chip.Has(cap::kDoubleRateController)) {
    chip.Change(memory_refresh::kRegister, Put<RefreshInterval>(interval) + Clear(kRefreshControlBits));
  } else {
    chip.Change(memory_timing::kRegister, Put<OldRefreshInterval>(interval));
  }
}

void LeaveSelfRefresh(const Chip& chip) {
  if (chip.Has(cap::kDoubleRateController)) {
    chip.Change(memory_refresh::kRegister, Clear(kSelfRefresh));
  } else {
    chip.Change(memory_timing::kRegister, Clear(kOldSelfRefresh));
  }
}

}  // namespace

bool OverrideClocks(const Chip& chip, const BiosHeader& header) {
  if (chip.bran.options.Any({BranOption::kDisableFullAdapterInit, BranOption::kDisablePllInit})) return false;
  const auto plls = Bios(chip.bran).Table<PllInformation>(header.pllInformation);
  if (!plls) return false;

  const BranRegistryValues& wanted = chip.bran.registry;
  // The wide memory controller's timings hold for one clock only.
  const bool movesMemory = !chip.Has(cap::kWideBus);
  const auto engine = ComputeDividers(wanted.engineClock, plls->engine);
  // The empty Dividers just let the check below pass; If(movesMemory) drops what is made from
  // them.
  const auto memory = movesMemory ? ComputeDividers(wanted.memoryClock, plls->memory) : Dividers{};
  if (!engine || !memory) return false;

  // Nothing is written yet: an override takes effect when the table reaches an entry for its
  // register.
  const PllOverride overrides[] = {
      {chip_clock_dividers::kRegister, Put<EngineFeedback>(engine->feedback)},
      {engine_pll::kControl, Put<VcoRange>(engine->vcoRange)},
      {engine_clock::kRegister, Put<EnginePostDivider>(engine->postCode)},
      {chip_clock_dividers::kRegister, Put<MemoryFeedback>(memory->feedback).If(movesMemory)},
      {memory_pll::kControl, Put<VcoRange>(memory->vcoRange).If(movesMemory)},
      {memory_clock::kRegister, Put<MemoryPostDividers>(MemoryPostCodes(chip, memory->postCode)).If(movesMemory)},
  };
  if (movesMemory) SetRefreshInterval(chip, wanted.memoryClock);
  const bool ran = RunPllTable(chip, header.pllTable, overrides);
  // Comes before the check of `ran`, since a table that stopped midway may have left the memory in
  // self-refresh.
  LeaveSelfRefresh(chip);
  if (!ran) return false;

  // Recorded after success alone, because other code computes from it, such as the serial bus
  // prescale in init_tables.cpp.
  chip.description.engineClock = static_cast<uint16_t>(wanted.engineClock);
  if (movesMemory) chip.description.memoryClock = static_cast<uint16_t>(wanted.memoryClock);
  return true;
}

}  // namespace zrv::mini::bran
