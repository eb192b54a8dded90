// Fills and empties the record that describes the adapter's memory pools to the display driver.
#pragma once

#include <cstdint>

#include "kernel/miniport/core/device_extension.h"

namespace zrv::mini {

// At discovery: the first PCI GART block and the write-back buffer.
void MpSetUpMemoryManager(MiniportDeviceExtension& ext);
// At initialisation, once BRAN has sized video memory.
void MpSetFrameBufferPools(MiniportDeviceExtension& ext);

// The bytes of video memory that lie beyond the aperture.
uint32_t MpComputeHiddenMemory(const MiniportDeviceExtension& ext);
uint32_t MpGetPoolTotalSize(const MemoryManagerRecord& manager, MemoryPool pool);
MemoryManagerRecord& MpGetMemoryManagerRecord(MiniportDeviceExtension& ext);
void MpNotifyMemoryLost(MemoryManagerRecord& manager);

// Only the AGP and PCI GART pools can be given back.
VP_STATUS MpReleaseMemoryPool(MiniportDeviceExtension& ext, MemoryPool pool);
void MpFreeBlockList(MiniportDeviceExtension& ext);
// Frees every pool that the miniport allocated.
void MpFreePoolBlocks(MiniportDeviceExtension& ext);

}  // namespace zrv::mini
