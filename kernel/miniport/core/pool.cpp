/*
 * Hides two generations of allocators behind one set of functions: the port driver's services when
 * MpHasNewerPort() holds, the kernel's and the HAL's otherwise. An allocation and its release must
 * therefore see the same side of that test. Header buffers are built on common buffers and
 * remember what their release needs. The list of tracked ranges takes its nodes from
 * MpAllocatePool.
 */
#include "kernel/miniport/core/pool.h"

#include <memory>

#include "common/numeric.h"
#include "kernel/miniport/core/os_level.h"

namespace zrv::mini {
namespace {

// The kernel's tagged free expects the tag used at allocation. Blocks from MpAllocatePool thus go
// back through MpFreePool, and those from the paged and aligned variants through
// MpFreeAdapterPool.
constexpr uint32_t kMiniportTag = MakePoolTag("Zrvm");
constexpr uint32_t kLegacyTag = MakePoolTag("Ddk ");

// Stored at the front of a header buffer, so that the pointer alone is enough to free it.
struct BufferHeader {
  PHYSICAL_ADDRESS busAddress;
  uint32_t totalSize;
};
// Larger than the record needs, so the caller's part keeps the buffer's alignment up to 256 bytes.
constexpr uint32_t kBufferHeaderSize = 256;
constexpr bool kHeaderBuffersCached = true;

void* MpAllocatePortPool(MiniportDeviceExtension& ext, VP_POOL_TYPE type, uint32_t size, uint32_t tag) {
  // A missing service looks like exhausted memory to the caller.
  return MpPortServices.allocatePool ? MpPortServices.allocatePool(&ext, type, size, tag) : nullptr;
}

void MpFreePortPool(MiniportDeviceExtension& ext, void* block) {
  if (MpPortServices.freePool) MpPortServices.freePool(&ext, block);
}

void* MpAllocateLegacyPool(uint32_t size) { return ExAllocatePoolWithTag(PagedPoolCacheAligned, size, kLegacyTag); }

void* MpAllocateLegacyNonPagedPool(uint32_t size) {
  return ExAllocatePoolWithTag(NonPagedPoolCacheAligned, size, kLegacyTag);
}

void MpFreeLegacyPool(void* block) { ExFreePoolWithTag(block, kLegacyTag); }

PADAPTER_OBJECT HalAdapterOf(MiniportDeviceExtension& ext) {
  constexpr ULONG kLongestTransfer = 4 * kMegabyte;
  // Created on first use and kept in the extension. After a failure the field stays null, so the
  // next call tries again.
  if (!ext.HalAdapter) {
    DEVICE_DESCRIPTION description{.Version = DEVICE_DESCRIPTION_VERSION,
                                   .Master = TRUE,
                                   .ScatterGather = TRUE,
                                   .Dma32BitAddresses = TRUE,
                                   .InterfaceType = PCIBus,
                                   .MaximumLength = kLongestTransfer};
    ULONG mapRegisters = 0;
    ext.HalAdapter = HalGetAdapter(&description, &mapRegisters);
  }
  return ext.HalAdapter;
}

}  // namespace

void* MpAllocatePool(MiniportDeviceExtension& ext, uint32_t size) {
  return MpHasNewerPort() ? MpAllocatePortPool(ext, VpNonPagedPool, size, kMiniportTag)
                          : ExAllocatePoolWithTag(NonPagedPool, size, kMiniportTag);
}

void MpFreePool(MiniportDeviceExtension& ext, void* block) {
  if (block) MpHasNewerPort() ? MpFreePortPool(ext, block) : ExFreePoolWithTag(block, kMiniportTag);
}

// Paged memory must not be touched at DISPATCH_LEVEL or above.
void* MpAllocatePagedPool(MiniportDeviceExtension& ext, uint32_t size) {
  return MpHasNewerPort() ? MpAllocatePortPool(ext, VpPagedPool, size, ext.PoolTag) : MpAllocateLegacyPool(size);
}

void* MpAllocateAlignedPool(MiniportDeviceExtension& ext, uint32_t size) {
  return MpHasNewerPort() ? MpAllocatePortPool(ext, VpNonPagedPoolCacheAligned, size, ext.PoolTag)
                          : MpAllocateLegacyNonPagedPool(size);
}

// Serves both paged and aligned blocks, because on either route the two are released in the same
// way.
void MpFreeAdapterPool(MiniportDeviceExtension& ext, void* block) {
  if (block) MpHasNewerPort() ? MpFreePortPool(ext, block) : MpFreeLegacyPool(block);
}

void* MpAllocateCommonBuffer(MiniportDeviceExtension& ext, uint32_t size, PHYSICAL_ADDRESS& busAddress, bool cached) {
  if (!MpHasNewerPort()) {
    const PADAPTER_OBJECT adapter = HalAdapterOf(ext);
    return adapter ? HalAllocateCommonBuffer(adapter, size, &busAddress, cached) : nullptr;
  }
  // On the newer route the DMA adapter must already be in the extension; it is not created on
  // demand here.
  if (!ext.DmaAdapters[0] || !MpPortServices.allocateCommonBuffer) return nullptr;
  return MpPortServices.allocateCommonBuffer(&ext, ext.DmaAdapters[0], size, &busAddress, cached, nullptr);
}

void MpFreeCommonBuffer(MiniportDeviceExtension& ext, uint32_t size, PHYSICAL_ADDRESS busAddress, void* buffer,
                        bool cached) {
  if (!MpHasNewerPort()) {
    // A buffer exists only if HalAdapterOf succeeded, so the stored adapter can be used directly.
    HalFreeCommonBuffer(ext.HalAdapter, size, busAddress, buffer, cached);
  } else if (MpPortServices.releaseCommonBuffer) {
    MpPortServices.releaseCommonBuffer(&ext, ext.DmaAdapters[0], size, busAddress, buffer, cached);
  }
}

// For a size of 1000, 1256 bytes are allocated; the header takes the start, and both addresses
// returned lie 256 bytes in. On failure `busAddress` is left untouched.
void* MpAllocateHeaderBuffer(MiniportDeviceExtension& ext, uint32_t size, PHYSICAL_ADDRESS& busAddress) {
  BufferHeader header{.totalSize = size + kBufferHeaderSize};
  void* start = MpAllocateCommonBuffer(ext, header.totalSize, header.busAddress, kHeaderBuffersCached);
  if (!start) return nullptr;
  StoreUnaligned(start, header);
  busAddress.QuadPart = header.busAddress.QuadPart + kBufferHeaderSize;
  return static_cast<uint8_t*>(start) + kBufferHeaderSize;
}

void MpFreeHeaderBuffer(MiniportDeviceExtension& ext, void* buffer) {
  if (!buffer) return;
  // Works solely for the exact pointer that MpAllocateHeaderBuffer returned, as the header is
  // found by stepping back from it.
  void* start = static_cast<uint8_t*>(buffer) - kBufferHeaderSize;
  const auto header = LoadUnaligned<BufferHeader>(start);
  MpFreeCommonBuffer(ext, header.totalSize, header.busAddress, start, kHeaderBuffersCached);
}

bool MpTrackRange(MiniportDeviceExtension& ext, const TrackedRange& range) {
  auto* node = static_cast<TrackedRange*>(MpAllocatePool(ext, sizeof(TrackedRange)));
  if (!node) return false;
  // The new node goes to the front, and the `next` copied from the argument is overwritten.
  std::construct_at(node, range)->next = ext.SharedState->trackedRanges;
  ext.SharedState->trackedRanges = node;
  return true;
}

std::optional<TrackedRange> MpUntrackRange(MiniportDeviceExtension& ext, TrackedRange::Kind kind, void* address,
                                           HANDLE processId) {
  // Walking the links rather than the nodes lets the head be removed like any other node. Kind,
  // address and process must all match; of duplicates, the one tracked last goes first.
  for (TrackedRange** link = &ext.SharedState->trackedRanges; *link; link = &(*link)->next) {
    // Copied because the node is freed before its contents are returned.
    const TrackedRange range = **link;
    if (range.kind != kind || range.address != address || range.processId != processId) continue;
    MpFreePool(ext, std::exchange(*link, range.next));
    return range;
  }
  return std::nullopt;
}

}  // namespace zrv::mini
