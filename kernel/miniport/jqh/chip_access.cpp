/*
 * Reaches the clock registers through an index and a data window. Each access selects a register
 * with writes disabled, passes the value through the window, and parks the index on chips that
 * need it. The index is shared, so two accesses must not interleave.
 */
#include "kernel/miniport/jqh/chip_access.h"

namespace zrv::mini {
namespace {

constexpr uint32_t kIndexBits = clock_window::Address::kMask | clock_window::kWriteEnable;

uint32_t SelectAndRead(const ChipAccess& chip, ClockRegister reg) {
  chip.Modify(clock_window::kIndex, kIndexBits, clock_window::Address::Encode(reg.index));
  if (chip.Needs(access_workaround::kSettleClockIndex)) {
    // The values are discarded; the reads only give the data window time to catch up.
    chip.Read(kFirstCrtc.control);
    chip.Read(clock_window::kData);
  }
  return chip.Read(clock_window::kData);
}

void ParkIndexIfNeeded(const ChipAccess& chip) {
  if (!chip.Needs(access_workaround::kParkClockIndex)) return;
  chip.ClearBits(clock_window::kIndex, kIndexBits);
  chip.Read(clock_window::kData);
}

}  // namespace

uint32_t JqhReadPllRegister(const ChipAccess& chip, ClockRegister reg) {
  const uint32_t value = SelectAndRead(chip, reg);
  ParkIndexIfNeeded(chip);
  return value;
}

void JqhWritePllRegister(const ChipAccess& chip, ClockRegister reg, uint32_t value, uint32_t keepMask) {
  const uint32_t old = SelectAndRead(chip, reg);
  // Writing is enabled only after the old value has been read, and is disabled again together with
  // the index once the data is out.
  chip.SetBits(clock_window::kIndex, clock_window::kWriteEnable);
  chip.Write(clock_window::kData, value | (old & keepMask));
  chip.ClearBits(clock_window::kIndex, kIndexBits);
  ParkIndexIfNeeded(chip);
}

}  // namespace zrv::mini
