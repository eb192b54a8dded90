// The PCI GART: a window in the chip's address space through which it sees scattered system pages as one run.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/miniport/core/device_extension.h"

namespace zrv::mini {

// Places the window and allocates its table; bus mastering is switched off when either fails.
void MpSetUpPciGart(MiniportDeviceExtension& ext);
void MpProgramPciGart(MiniportDeviceExtension& ext);
void MpFreeGartTable(MiniportDeviceExtension& ext);

// Allocates whole pages and enters them at `chipAddress`, or wherever there is room when that is 0.
[[nodiscard]] bool MpAllocateGartMemory(MiniportDeviceExtension& ext, PoolRecord& block, uint32_t size,
                                        uint32_t chipAddress = 0);
void MpFreeGartMemory(MiniportDeviceExtension& ext, const PoolRecord& block);

// Enters a locked buffer's pages into the reserved region. False when they do not fit there or lie above 4 GB.
[[nodiscard]] bool MpGartFillReserved(MiniportDeviceExtension& ext, uint32_t firstEntry,
                                      std::span<const PFN_NUMBER> frames);

constexpr bool IsBelow4Gb(PFN_NUMBER frame) { return frame <= UINT32_MAX >> PAGE_SHIFT; }

}  // namespace zrv::mini
