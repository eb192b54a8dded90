// The BIOS's clock table: for each band of memory clocks, the register programs that retune the memory for it.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel/miniport/jqh/controller_data.h"

namespace zrv::mini {

enum class MemoryProgramKind : uint8_t {
  kModesBeforeChange = 2,
  kClockRegisters = 3,
  kMappedRegisters = 4,
  kModesAfterChange = 5,
  kMemoryRegisters = 6,
};

struct MemoryClockBand {
  ClockRange range;
  BiosReader programs;

  // Nothing at the end of the table.
  static std::optional<MemoryClockBand> At(BiosReader position);
  static std::optional<MemoryClockBand> Holding(BiosReader table, uint32_t clock);
  std::optional<MemoryClockBand> Next() const;

  // Empty when the band has none of that kind.
  BiosReader Program(MemoryProgramKind kind) const;
};

// Values for the memory devices' mode registers.
using MemoryModeSequence = ShortList<uint16_t, 20>;
MemoryModeSequence JqhReadModeSequence(BiosReader list, uint32_t maxLength = UINT32_MAX);

void JqhRunMemoryProgram(const JqhObjectData& jqh, uint32_t memoryClock, MemoryProgramKind kind);

// Makes a two-channel memory controller measure its strobes again.
void JqhRearmMemoryController(const JqhObjectData& jqh);

}  // namespace zrv::mini
