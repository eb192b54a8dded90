#include "kernel/miniport/core/memory_manager.h"

#include <algorithm>
#include <utility>

#include "common/numeric.h"
#include "kernel/miniport/core/agp.h"
#include "kernel/miniport/core/chip_control.h"
#include "kernel/miniport/core/pci_gart.h"
#include "kernel/miniport/core/pool.h"
#include "kernel/miniport/core/settings.h"

namespace zrv::mini {
namespace {

constexpr uint32_t kWriteBackSize = 2 * PAGE_SIZE;

void AllocateFirstGartBlock(MiniportDeviceExtension& ext) {
  const uint32_t wanted =
      std::min(MpGetParameterValue(ext, Parameter::MHPinitialPCIGartPoolSize), ext.GartTable.windowSize);
  PoolRecord block;
  for (uint32_t size = AlignUp(wanted, PAGE_SIZE); size >= PAGE_SIZE; size /= 2) {
    if (MpAllocateGartMemory(ext, block, size)) {
      (*ext.MemoryManager)[MemoryPool::kPciGart] = block;
      return;
    }
  }
}

void AllocateWriteBackBuffer(MiniportDeviceExtension& ext) {
  PHYSICAL_ADDRESS busAddress;
  auto* buffer = static_cast<uint8_t*>(MpAllocateHeaderBuffer(ext, kWriteBackSize, busAddress));
  if (!buffer) return;
  std::fill_n(buffer, kWriteBackSize, 0);
  (*ext.MemoryManager)[MemoryPool::kWriteBack] = {.busAddress = static_cast<uint64_t>(busAddress.QuadPart),
                                                  .virtualAddress = buffer,
                                                  .size = kWriteBackSize,
                                                  .chipAddress = busAddress.LowPart,
                                                  .flag = 1};
}

void ReleaseGartPool(MiniportDeviceExtension& ext) {
  MpFreeGartMemory(ext, std::exchange((*ext.MemoryManager)[MemoryPool::kPciGart], {}));
  MpFreeGartTable(ext);
}

}  // namespace

void MpSetUpMemoryManager(MiniportDeviceExtension& ext) {
  ext.MemoryManager->flags = MemoryManagerRecord::kInitialFlags;
  ext.MemoryManager->version = MemoryManagerRecord::kVersion;
  AllocateFirstGartBlock(ext);
  MpProgramPciGart(ext);
  AllocateWriteBackBuffer(ext);
}

void MpSetFrameBufferPools(MiniportDeviceExtension& ext) {
  const uint64_t base =
      kIntegratedFamilies.Contains(ext.ChipFamily) ? MpReadFrameBufferBase(ext) : ext.FrameBufferPhysical[0];
  MemoryManagerRecord& manager = *ext.MemoryManager;
  manager[MemoryPool::kVisibleVideo] = {.busAddress = base,
                                        .virtualAddress = ext.FrameBuffer[0],
                                        .size = ext.VisibleMemorySize,
                                        .chipAddress = static_cast<uint32_t>(base),
                                        .flag = 1};
  manager[MemoryPool::kHiddenVideo] = {};
  if (const uint32_t hidden = MpComputeHiddenMemory(ext)) {
    manager[MemoryPool::kHiddenVideo] = {.virtualAddress = reinterpret_cast<void*>(PoolRecord::kPresentButUnmapped),
                                         .size = hidden,
                                         .chipAddress = static_cast<uint32_t>(base + ext.VisibleMemorySize),
                                         .flag = 1};
  }
}

uint32_t MpComputeHiddenMemory(const MiniportDeviceExtension& ext) {
  const uint64_t base = ext.FrameBufferPhysical[0];
  uint64_t reachable = ext.MemorySize;
  // In the chip's address space the AGP aperture hides any video memory that it overlaps.
  if (ext.AgpApertureBase > base) reachable = std::min(reachable, ext.AgpApertureBase - base);
  return reachable > ext.FrameBufferLength ? static_cast<uint32_t>(reachable - ext.FrameBufferLength) : 0;
}

uint32_t MpGetPoolTotalSize(const MemoryManagerRecord& manager, MemoryPool pool) {
  uint32_t total = 0;
  for (const PoolRecord* block = &manager[pool]; block; block = block->next) total += block->size;
  return total;
}

MemoryManagerRecord& MpGetMemoryManagerRecord(MiniportDeviceExtension& ext) {
  ext.MemoryManager->agpRate = ext.AgpRate;
  return *ext.MemoryManager;
}

void MpNotifyMemoryLost(MemoryManagerRecord& manager) {
  manager.flags |= MemoryManagerRecord::kContentsLostFlags;
  if (manager.notify) manager.notify(manager);
}

VP_STATUS MpReleaseMemoryPool(MiniportDeviceExtension& ext, MemoryPool pool) {
  switch (pool) {
    case MemoryPool::kAgp: MpReleaseAgpAperture(ext); return NO_ERROR;
    case MemoryPool::kPciGart: ReleaseGartPool(ext); return NO_ERROR;
    default: return ERROR_INSUFFICIENT_BUFFER;
  }
}

void MpFreeBlockList(MiniportDeviceExtension& ext) {
  ReservedRange*& head = ext.MemoryManager->reservedRanges;
  while (head) MpFreeAdapterPool(ext, std::exchange(head, head->next));
}

void MpFreePoolBlocks(MiniportDeviceExtension& ext) {
  MpReleaseAgpAperture(ext);
  ReleaseGartPool(ext);
  MpFreeHeaderBuffer(ext, std::exchange((*ext.MemoryManager)[MemoryPool::kWriteBack], {}).virtualAddress);
}

}  // namespace zrv::mini
