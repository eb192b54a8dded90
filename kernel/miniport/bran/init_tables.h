// The interpreters of the video BIOS's initialisation tables.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "kernel/miniport/bran/bios.h"
#include "kernel/miniport/bran/chip.h"

namespace zrv::mini::bran {

enum class TableMode { kOptional, kAlways };  // The options can have the first kind skipped.

// kFailed for an unreadable or malformed table, kInvalid for one that does not end.
BranStatus BranRunRegisterTable(const Chip& chip, uint32_t table, TableMode mode);
// The offset after the register table at `start`; past `limit` if it does not end before that.
uint32_t BranGetInitTableEnd(const Bios& bios, uint32_t start, uint32_t limit);

// Bits that replace a PLL table's own in every value that it writes to one register.
struct PllOverride {
  ClockRegister reg;
  BitChange change;
};

// Runs the entry that starts `entry` and answers its size: 0 at the end of the table, nothing if it is malformed.
std::optional<uint32_t> BranRunPllTableEntry(const Chip& chip, const std::array<uint8_t, 5>& entry,
                                             std::span<const PllOverride> overrides = {});
[[nodiscard]] bool RunPllTable(const Chip& chip, uint32_t table, std::span<const PllOverride> overrides);

// Stops at whatever it cannot read or does not understand.
void RunFurtherInitTable(const Chip& chip, const BiosHeader& header);

}  // namespace zrv::mini::bran
