/*
 * Wraps the memory services of one device in typed calls, and builds linear and shared blocks on
 * top of them. Requests go through Call, which runs them under WithDeviceRecovery on the device
 * context that this hands over. KifOpenVideoMemoryHeap stores the pool's handle in device.heap,
 * and the calls that allocate, query or free blocks copy it from there, so the heap has to be open
 * before they are used. A heap handle of 0 means that nothing is open.
 */
#include "opengl/kernel/device/device_heap.h"

#include "opengl/base/allocation.h"
#include "opengl/kernel/device/device.h"
#include "opengl/state/linear_block.h"
#include "opengl/state/memory_placement.h"

namespace zrv::gl {
namespace {

using namespace block_flags;

constexpr uint32_t kByteElements = 8;
constexpr uint32_t kLinearBlockAlignment = 16;

// With the escape table, a null request or reply passes only for a service whose size on that side
// is 0; otherwise the status is KIF_STATUS_BAD_ARGUMENT.
QbxStatus Call(KifDevice& device, MemoryService service, const void* request, void* reply = nullptr) {
  return WithDeviceRecovery(device, [&](HDC dc) { return device.qbx.CallMemoryService(dc, service, request, reply); });
}

// The request is a copy, so filling in the heap leaves the caller's record as it was. The reply is
// cleared first, so that values from an earlier call cannot be taken for this one's answer.
template <typename Request>
QbxStatus CallForBlock(KifDevice& device, MemoryService service, Request request, BlockReply& reply) {
  request.heap = device.heap.handle;
  reply = {};
  return Call(device, service, &request, &reply);
}

// The caller chooses the AGP flags because its two users differ: linear blocks pass 0, shared
// blocks ask for write-combined AGP memory.
uint32_t PlacementFlags(Placement placement, uint32_t agpFlags) {
  switch (placement) {
    case Placement::kLocal: return kLocal | kPersistent;
    case Placement::kAgp: return agpFlags;
    case Placement::kProcessorReadable: return kAgp | kProcessorReads;
  }
  return 0;
}

// Describes the block as a surface one row high and block.size elements wide. The handle is zeroed
// before the call, so after a failure the block counts as unallocated and KifFreeSurfaceByHandle
// refuses it. A handle already in the block is lost here, so the block must not own memory on
// entry.
bool AllocateRow(KifDevice& device, LinearBlock& block, BlockAllocRequest request) {
  request.flags |= kUsageData | kMapped;
  request.elementCode = kByteElements;
  request.width = block.size;
  request.height = 1;

  BlockReply reply;
  block.handle = 0;
  if (KifAllocSurfaceMemory(device, request, reply) != KIF_STATUS_OK) return false;
  block.cpuAddress = reply.cpuAddress.Get();
  block.gpuAddress = reply.gpuAddress;
  block.handle = reply.handle;
  return true;
}

}  // namespace

// Fails without calling the driver when the capabilities lack the memory services or an available
// heap. The pool record serves as request and reply, and the new handle is read back from it.
QbxStatus KifOpenVideoMemoryHeap(KifDevice& device) {
  const uint32_t heapFlags = device.caps.heapFlags;
  if (!device.HasCap(QbxCapsRecord::kMemoryServices) || (heapFlags & QbxCapsRecord::kHeapAvailable) == 0) {
    return KIF_STATUS_FAILED;
  }
  device.heap = {};
  QbxPoolRecord pool{.flags = heapFlags & QbxCapsRecord::kHeapIsShared ? QbxPoolRecord::kOpenShared
                                                                       : QbxPoolRecord::kOpenPrivate};
  if (const QbxStatus status = Call(device, MemoryService::kOpenPool, &pool, &pool)) return status;

  HeapInformationReply info;
  // The sizes are only information: when this query fails they are reported as 0 and the heap
  // still counts as open.
  if (Call(device, MemoryService::kHeapInformation, nullptr, &info) != KIF_STATUS_OK) info = {};
  device.heap = {pool.heap, info.mappedLocalBytes, info.localBytes, info.agpBytes, info.localFreeBytes};
  return KIF_STATUS_OK;
}

// A second call does nothing, since the handle is cleared whether or not the driver closed the
// pool.
void KifCloseVideoMemoryHeap(KifDevice& device) {
  if (device.heap.handle == 0) return;
  const QbxPoolRecord pool{.heap = device.heap.handle};
  Call(device, MemoryService::kClosePool, &pool);
  device.heap = {};
}

QbxStatus KifAllocSurfaceMemory(KifDevice& device, BlockAllocRequest request, BlockReply& reply) {
  return CallForBlock(device, MemoryService::kAllocateBlock, request, reply);
}

QbxStatus KifFreeSurfaceMemory(KifDevice& device, BlockRequest request) {
  request.heap = device.heap.handle;
  return Call(device, MemoryService::kFreeBlock, &request);
}

QbxStatus KifFreeSurfaceMemory(KifDevice& device, uint32_t handle, Timestamp lastUse) {
  // Timestamp 0 selects the immediate free, so it cannot stand for a moment to wait for.
  const uint32_t when = lastUse != 0 ? BlockRequest::kFreeAfterTimestamp : BlockRequest::kFreeNow;
  return KifFreeSurfaceMemory(device, {.flags = when, .handle = handle, .timestamp = lastUse});
}

QbxStatus KifQuerySurfaceMemory(KifDevice& device, uint32_t handle, BlockReply& reply) {
  return CallForBlock(device, MemoryService::kQueryBlock, BlockRequest{.handle = handle}, reply);
}

QbxStatus KifSetBlockSurface(KifDevice& device, BlockRequest request, BlockReply& reply) {
  return CallForBlock(device, MemoryService::kSetBlockSurface, request, reply);
}

QbxStatus KifMoveBlock(KifDevice& device, uint32_t handle, BlockReply& reply) {
  return CallForBlock(device, MemoryService::kMoveBlock, BlockRequest{.handle = handle}, reply);
}

QbxStatus KifSetBlockLayout(KifDevice& device, uint32_t handle) {
  const BlockRequest request{.handle = handle};
  return Call(device, MemoryService::kSetBlockLayout, &request);
}

QbxStatus KifFlushBlock(KifDevice& device, uint32_t handle) {
  const BlockRequest request{.handle = handle};
  return Call(device, MemoryService::kFlushBlock, &request);
}

// The answer is written over the caller's item, which is also the request.
QbxStatus KifCreatePoolItem(KifDevice& device, PoolItemRecord& item) {
  item.heap = device.heap.handle;
  return Call(device, MemoryService::kCreatePoolItem, &item, &item);
}

QbxStatus KifUpdatePoolItem(KifDevice& device, uint32_t handle) {
  const PoolItemRecord item{.heap = device.heap.handle, .handle = handle};
  return Call(device, MemoryService::kUpdatePoolItem, &item);
}

bool KifAllocLinearVideoMemory(KifDevice& device, LinearBlock& block) {
  // A request for AGP memory names no memory here, which leaves the choice to the driver.
  return AllocateRow(device, block,
                     {.flags = PlacementFlags(block.placement, 0),
                      .tiling = TilingMode::kLinear,
                      .blockAlignment = kLinearBlockAlignment});
}

// Tries the placement in the block and, for AGP only, local memory after that. If AGP fails and
// local succeeds, block.placement changes from kAgp to kLocal; if both fail it stays kAgp and the
// handle is 0. A failed local request is not tried elsewhere.
bool KifAllocSharedPoolBlock(KifDevice& device, LinearBlock& block) {
  const auto allocateIn = [&](Placement placement) {
    const BlockAllocRequest request{.flags = kShared | PlacementFlags(placement, kAgp | kAgpWriteCombined),
                                    .tiling = block.tiled ? TilingMode::kMacroMicro : TilingMode::kLinear};
    if (!AllocateRow(device, block, request)) return false;
    block.placement = placement;
    return true;
  };
  return allocateIn(block.placement) || (block.placement == Placement::kAgp && allocateIn(Placement::kLocal));
}

bool KifFreeSurfaceByHandle(KifDevice& device, LinearBlock& block) {
  if (block.handle == 0) return false;
  // The handle leaves the block before the driver is called, so a second call answers false
  // instead of freeing twice, even if the first free failed. The addresses in the block are not
  // cleared and must not be used afterwards.
  const BlockRequest request{.flags = BlockRequest::kFreeNow,
                             .handle = std::exchange(block.handle, 0),
                             .placement = static_cast<uint32_t>(block.placement)};
  return KifFreeSurfaceMemory(device, request) == KIF_STATUS_OK;
}

KifDevice* KifOpenPrivateDevice(HDC dc) {
  KifDevice* device = IcdNew<KifDevice>();
  if (device == nullptr) return nullptr;
  // The heap is opened second because its calls need the opened device. A failure of either step
  // ends in KifClosePrivateDevice, where the heap part returns early while the handle is 0.
  if (KifOpenDeviceForDc(dc, *device) == KIF_STATUS_OK && KifOpenVideoMemoryHeap(*device) == KIF_STATUS_OK) {
    return device;
  }
  KifClosePrivateDevice(device);
  return nullptr;
}

void KifClosePrivateDevice(KifDevice* device) {
  if (device == nullptr) return;
  // The pool is closed first, as that call still goes through the device.
  KifCloseVideoMemoryHeap(*device);
  KifCloseDevice(*device);
  IcdDelete(device);
}

}  // namespace zrv::gl
