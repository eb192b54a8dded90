#include "kernel/display/escapes/memory_packets.h"

#include "common/ioctl_codes.h"

namespace zrv::disp {
namespace {

Pool* FindPool(const Call& call, uint32_t handle) { return call.process.pools.Find(&Pool::handle, handle); }

// A process reaches the blocks of its own pools and those that their owners have marked as shared.
Block* FindBlock(const Call& call) {
  Block* block = call.adapter.blocks.Find(call.Request<BlockRequest>().handle);
  return block && (block->flags & block_flags::kShared || FindPool(call, block->pool)) ? block : nullptr;
}

QbxStatus ReplyWithBlock(const Call& call, const Block* block) {
  if (block == nullptr) return KIF_STATUS_UNKNOWN_BLOCK;
  if (!block->memory) return KIF_STATUS_BLOCK_LOST;
  const auto reply = DdDescribeBlock(*block, call.process);
  if (!reply) return KIF_STATUS_FAILED;
  call.Reply(*reply);
  return KIF_STATUS_OK;
}

QbxStatus OpenPool(const Call& call) {
  auto record = call.Request<QbxPoolRecord>();
  record.heap = call.adapter.NewHandle();
  if (call.process.pools.Add(call.adapter, record.heap) == nullptr) return KIF_STATUS_FAILED;
  call.Reply(record);
  return KIF_STATUS_OK;
}

QbxStatus ClosePool(const Call& call) {
  const Pool* pool = FindPool(call, call.Request<QbxPoolRecord>().heap);
  if (pool == nullptr) return KIF_STATUS_BAD_ARGUMENT;
  call.process.pools.Remove(*pool);
  return KIF_STATUS_OK;
}

QbxStatus AllocateBlock(const Call& call) {
  const auto request = call.Request<BlockAllocRequest>();
  if (FindPool(call, request.heap) == nullptr) return KIF_STATUS_BAD_ARGUMENT;
  QbxStatus status;
  const Block* block = call.adapter.blocks.Create(call.adapter.NewHandle(), request.heap, request, status);
  if (block == nullptr) return status;
  status = ReplyWithBlock(call, block);
  if (status != KIF_STATUS_OK) call.adapter.blocks.Destroy(*block);
  return status;
}

QbxStatus FreeBlock(const Call& call) {
  const Block* block = FindBlock(call);
  if (block == nullptr || block->pool == Block::kNoPool) return KIF_STATUS_UNKNOWN_BLOCK;
  call.adapter.blocks.Destroy(*block);
  return KIF_STATUS_OK;
}

bool NamesPrimary(const Call& call) { return call.Request<BlockRequest>().handle == kPrimarySurfaceHandle; }

QbxStatus QueryBlock(const Call& call) {
  return ReplyWithBlock(call, NamesPrimary(call) ? &call.device.GetView().Primary() : FindBlock(call));
}

QbxStatus RestoreBlock(const Call& call) {
  Block* block = FindBlock(call);
  if (block == nullptr) return KIF_STATUS_UNKNOWN_BLOCK;
  const QbxStatus status = call.adapter.blocks.Place(*block);
  return status == KIF_STATUS_OK ? ReplyWithBlock(call, block) : status;
}

QbxStatus RefuseTileStatusArea(const Call& call) {
  if (FindBlock(call) == nullptr) return KIF_STATUS_UNKNOWN_BLOCK;
  const bool hierarchical = call.Request<BlockRequest>().flags & block_flags::kHierarchicalDepth;
  return hierarchical ? KIF_STATUS_NO_HIERARCHICAL_AREA : KIF_STATUS_NO_COMPRESSED_AREA;
}

// Every block is linear and has no tile-status area, so it is already as these services would leave it.
QbxStatus ConfirmBlock(const Call& call) {
  return NamesPrimary(call) || FindBlock(call) ? KIF_STATUS_OK : KIF_STATUS_UNKNOWN_BLOCK;
}

QbxStatus DescribeHeaps(const Call& call) {
  Adapter& adapter = call.adapter;
  call.Reply(HeapInformationReply{.localBytes = adapter.localHeap.Bytes(),
                                  .localFreeBytes = adapter.localHeap.Measure().freeBytes,
                                  .mappedLocalBytes = adapter.localHeap.Bytes(),
                                  .agpBytes = adapter.apertures.SystemIsAgp() ? adapter.systemHeap.Bytes() : 0});
  return KIF_STATUS_OK;
}

QbxStatus DescribeFreeMemory(const Call& call) {
  const Heap::Usage local = call.adapter.localHeap.Measure();
  const Heap::Usage system = call.adapter.systemHeap.Measure();
  call.Reply(FreeMemoryReply{.localFreeBytes = local.freeBytes,
                             .localLargestBlock = local.largestFreeRange,
                             .agpFreeBytes = system.freeBytes,
                             .agpLargestBlock = system.largestFreeRange});
  return KIF_STATUS_OK;
}

QbxStatus LockPages(const Call& call) {
  auto record = call.Request<PoolItemRecord>();
  Pool* pool = FindPool(call, record.heap);
  const auto span = CheckedSum<uint32_t>(record.address % kPageBytes, record.bytes, kPageBytes - 1);
  if (pool == nullptr || record.bytes == 0 || !span) return KIF_STATUS_BAD_ARGUMENT;

  Heap::Range entries = call.adapter.lockedPageHeap.Allocate(AlignDown(*span, kPageBytes), kPageBytes);
  if (!entries) return KIF_STATUS_NO_AGP_MEMORY;

  const Miniport& miniport = call.adapter.apertures.Owner();
  const BufferLockRequest request{.userAddress = reinterpret_cast<void*>(record.address),
                                  .size = record.bytes,
                                  .mode = BufferLockMode::kGartFill,
                                  .gartEntry = entries.Offset() / kPageBytes,
                                  .gartAddress = entries.GpuAddress()};
  BufferLockReply locked{};
  if (!miniport.Exchange(IOCTL_ZRV_LOCK_USER_BUFFER, request, locked)) return KIF_STATUS_BAD_ARGUMENT;

  record.handle = call.adapter.NewHandle();
  record.gpuAddress = locked.address;
  if (pool->items.Add(call.adapter, record.handle, std::move(entries), locked.lock) == nullptr) {
    miniport.Send(IOCTL_ZRV_UNLOCK_USER_BUFFER, BufferUnlockRequest{locked.lock});
    return KIF_STATUS_FAILED;
  }
  call.Reply(record);
  return KIF_STATUS_OK;
}

QbxStatus UnlockPages(const Call& call) {
  const auto record = call.Request<PoolItemRecord>();
  Pool* pool = FindPool(call, record.heap);
  const LockedPages* item = pool ? pool->items.Find(&LockedPages::handle, record.handle) : nullptr;
  if (item == nullptr) return KIF_STATUS_UNKNOWN_BLOCK;
  pool->items.Remove(*item);
  return KIF_STATUS_OK;
}

constexpr Function<QbxStatus> Row(MemoryService service, QbxStatus (*serve)(const Call&)) {
  const MemoryServiceInfo& info = *FindMemoryService(service);
  return {info.packet, info.requestBytes, info.replyBytes, serve};
}

constexpr Function<QbxStatus> kServices[] = {
    Row(MemoryService::kOpenPool, OpenPool),
    Row(MemoryService::kClosePool, ClosePool),
    Row(MemoryService::kAllocateBlock, AllocateBlock),
    Row(MemoryService::kFreeBlock, FreeBlock),
    Row(MemoryService::kQueryBlock, QueryBlock),
    Row(MemoryService::kSetBlockSurface, RefuseTileStatusArea),
    Row(MemoryService::kMoveBlock, RestoreBlock),
    Row(MemoryService::kSetBlockLayout, ConfirmBlock),
    Row(MemoryService::kFlushBlock, ConfirmBlock),
    Row(MemoryService::kHeapInformation, DescribeHeaps),
    Row(MemoryService::kClearBlockSurface, ConfirmBlock),
    Row(MemoryService::kCreatePoolItem, LockPages),
    Row(MemoryService::kUpdatePoolItem, UnlockPages),
    Row(MemoryService::kFreeMemory, DescribeFreeMemory),
};

}  // namespace

const Function<QbxStatus>* DdFindMemoryPacket(uint32_t function) { return FindFunction(kServices, function); }

std::optional<BlockReply> DdDescribeBlock(const Block& block, ClientProcess& process) {
  std::byte* address = process.AddressOf(block.memory);
  if (address == nullptr) return std::nullopt;

  uint32_t flags = block_flags::kMapped | block_flags::kSeenLinear | (block.flags & block_flags::kShared);
  flags |= &block.memory.Source() == &process.adapter.localHeap ? block_flags::kLocal : block_flags::kAgp;
  if (block.handle == kPrimarySurfaceHandle) flags |= block.flags & block_flags::kRgb565;

  return BlockReply{.flags = flags,
                    .handle = block.handle,
                    .cpuAddress = Address32(address),
                    .width = block.layout.width,
                    .height = block.layout.height,
                    .pitch = block.layout.pitch,
                    .elementCode = block.layout.elementCode,
                    .tiling = TilingMode::kLinear,
                    .bytes = block.layout.bytes,
                    .formatCode = block.layout.formatCode,
                    .gpuAddress = block.memory.GpuAddress()};
}

}  // namespace zrv::disp
