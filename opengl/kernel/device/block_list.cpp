/*
 * Hands out pieces of video memory cut from larger chunks, so that small requests don't each need
 * an allocation of their own. A request is met from the first chunk on the list that has a fitting
 * free range, or else from a new chunk put at the head. A freed piece goes back into its chunk's
 * ranges, and a chunk whose bytes are all free is destroyed. Allocation and release hold the
 * hardware lock while they touch the list. KifFreeBlock also flushes and waits first, while
 * KifFreeIdleBlock relies on its caller for that.
 */
#include "opengl/kernel/device/block_list.h"

#include <algorithm>

#include "opengl/base/driver.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/device/shared_section.h"
#include "opengl/kernel/device/video_memory.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/memory_placement.h"

namespace zrv::gl {

// Offsets count from the start of the chunk.
struct FreeRange {
  FreeRange* next;
  uint32_t offset;
  uint32_t size;
};

struct BlockListChunk {
  BlockListChunk* next = nullptr;
  // Lets a block be freed from its chunk pointer alone, without the caller naming the list.
  BlockList* list = nullptr;
  FreeRange* freeRanges = nullptr;  // In ascending order.
  VideoMemoryRecord* record = nullptr;
  BlockKinds kind = kBlockAnyKind;
  // Can exceed the sum of the ranges, because ReturnRange may fail to record one. It decides when
  // the chunk is empty.
  uint32_t freeBytes = 0;
  uint32_t size = 0;
  std::byte* cpuAddress = nullptr;
  uint32_t gpuAddress = 0;
};

namespace {

constexpr uint32_t kSmallestChunk = 0x20000;

// The capability overrides even a request for local memory alone, and the context's switches come
// last. A local request on an AGP-only device with allowAgp off therefore gives 0, which the
// caller treats as failure.
uint32_t AllowedKinds(const GlContext& ctx, BlockKinds wanted) {
  uint32_t kinds = wanted == kBlockAnyKind ? kBlockLocal | kBlockAgp : wanted;
  if (HasCapability(kCapsBlocksInAgpOnly)) kinds = kBlockAgp;
  if (!ctx.videoMemory->allowLocal) kinds &= ~kBlockLocal;
  if (!ctx.videoMemory->allowAgp) kinds &= ~kBlockAgp;
  return kinds;
}

void BindChunkRecord(void* chunk, VideoMemoryRecord* record) { static_cast<BlockListChunk*>(chunk)->record = record; }

bool GiveChunkMemory(GlContext& ctx, BlockListChunk& chunk, BlockKinds kind) {
  const Placement placement = kind == kBlockLocal ? Placement::kLocal : Placement::kProcessorReadable;
  // The chunk's own address goes along as the callback argument, so the chunk must not move while
  // its memory exists.
  chunk.record = KifAllocChunkMemory(ctx, chunk.size, placement, nullptr, BindChunkRecord, &chunk);
  if (chunk.record == nullptr) return false;
  chunk.kind = kind;
  chunk.cpuAddress = chunk.record->cpuAddress.Get();
  chunk.gpuAddress = chunk.record->gpuAddress;
  return true;
}

BlockListChunk* AddChunk(GlContext& ctx, BlockList& list, uint32_t size, uint32_t kinds) {
  Owned<BlockListChunk> chunk = MakeOwned<BlockListChunk>();
  Owned<FreeRange> everything = MakeOwned<FreeRange>();
  if (!chunk || !everything) return nullptr;

  everything->size = chunk->freeBytes = chunk->size = std::max(size, kSmallestChunk);
  // Local memory is tried first. A failed try leaves the chunk's kind and addresses unset, so the
  // same chunk can be offered to AGP.
  const auto place = [&](BlockKinds kind) { return (kinds & kind) != 0 && GiveChunkMemory(ctx, *chunk, kind); };
  if (!place(kBlockLocal) && !place(kBlockAgp)) return nullptr;

  chunk->freeRanges = everything.release();
  chunk->list = &list;
  chunk->next = list.head;
  return list.head = chunk.release();
}

// The chunk must be on its list, as the search for its link has no end test.
void RemoveChunk(GlContext& ctx, BlockListChunk* chunk) {
  BlockListChunk** link = &chunk->list->head;
  while (*link != chunk) link = &(*link)->next;
  *link = chunk->next;

  if (chunk->record != nullptr) KifDestroyMemoryRecord(ctx, *chunk->record);
  while (FreeRange* range = chunk->freeRanges) {
    chunk->freeRanges = range->next;
    IcdDelete(range);
  }
  IcdDelete(chunk);
}

bool TakeFirstFit(BlockListChunk& chunk, uint32_t size, SubBlock& block) {
  FreeRange** link = &chunk.freeRanges;
  while (*link != nullptr && (*link)->size < size) link = &(*link)->next;
  FreeRange* range = *link;
  if (range == nullptr) return false;

  // The piece comes off the front of the range: taking 0x300 from a range at 0x1000 of size 0x800
  // leaves one at 0x1300 of size 0x500.
  block = {&chunk, chunk.kind, chunk.cpuAddress + range->offset, chunk.gpuAddress + range->offset, size};
  chunk.freeBytes -= size;
  range->offset += size;
  range->size -= size;
  if (range->size == 0) IcdDelete(std::exchange(*link, range->next));
  return true;
}

// Without memory for a node, the range stays out of use until the whole chunk is free.
void ReturnRange(BlockListChunk& chunk, uint32_t offset, uint32_t size) {
  // Stops at the first range that ends at or after the offset, the only one that can be extended
  // or that a new node must precede. With ranges 0 to 0x100 and 0x300 to 0x400, returning 0x200
  // bytes at 0x100 grows the first to 0x300, then absorbs the second.
  FreeRange** link = &chunk.freeRanges;
  while (*link != nullptr && (*link)->offset + (*link)->size < offset) link = &(*link)->next;

  FreeRange* range = *link;
  if (range != nullptr && range->offset + range->size == offset) {
    range->size += size;
    if (FreeRange* following = range->next; following != nullptr && following->offset == offset + size) {
      range->size += following->size;
      IcdDelete(std::exchange(range->next, following->next));
    }
  } else if (range != nullptr && range->offset == offset + size) {
    range->offset = offset;
    range->size += size;
  } else if (FreeRange* added = IcdNew<FreeRange>(FreeRange{range, offset, size})) {
    *link = added;
  }
}

void FinishQueuedWork(GlContext& ctx) {
  if (ctx.cursor->HoldsDrawing() && !ctx.beingDestroyed) KifFlushCommandBuffer(ctx);
  IcdWaitForIdle(ctx);
}

}  // namespace

bool KifAllocFromBlockList(GlContext& ctx, SubBlock& block, uint32_t size, BlockKinds kinds, BlockList& list) {
  const uint32_t allowed = AllowedKinds(ctx, kinds);
  const HardwareLock lock;
  // An empty block would not keep its chunk alive.
  if (!lock || allowed == 0 || size == 0) return false;

  // freeBytes only rules chunks out: the space may be split up, so TakeFirstFit has the last word.
  for (BlockListChunk* chunk = list.head; chunk != nullptr; chunk = chunk->next) {
    const bool usable = chunk->record != nullptr && (chunk->kind & allowed) != 0 && chunk->freeBytes >= size;
    // The memory of a chunk that a mode change took may be the screen's by now.
    if (usable && !KifIsVideoMemoryNotResident(ctx, *chunk->record) && TakeFirstFit(*chunk, size, block)) return true;
  }
  BlockListChunk* chunk = AddChunk(ctx, list, size, allowed);
  return chunk != nullptr && TakeFirstFit(*chunk, size, block);
}

bool KifAllocContextBlock(GlContext& ctx, SubBlock& block, uint32_t size, BlockKinds kinds) {
  SharedMemoryMapping* mapping = ctx.videoMemory->mapping;
  return mapping != nullptr && KifAllocFromBlockList(ctx, block, size, kinds, mapping->blocks);
}

void KifFreeBlock(GlContext& ctx, SubBlock& block) {
  if (block.chunk == nullptr) return;
  // The flush emits state, which must not find the block any more.
  SubBlock freed = block;
  block.chunk = nullptr;
  FinishQueuedWork(ctx);
  KifFreeIdleBlock(ctx, freed);
}

void KifFreeIdleBlock(GlContext& ctx, SubBlock& block) {
  const HardwareLock lock;
  // With the pointer cleared, freeing the same block again does nothing.
  BlockListChunk* chunk = std::exchange(block.chunk, nullptr);
  if (!lock || chunk == nullptr) return;

  chunk->freeBytes += block.size;
  // Dropping the whole chunk also recovers ranges that ReturnRange could not record.
  if (chunk->freeBytes == chunk->size) {
    RemoveChunk(ctx, chunk);
  } else {
    ReturnRange(*chunk, block.gpuAddress - chunk->gpuAddress, block.size);
  }
}

// Blocks still held keep pointing to the deleted chunks and must not be freed afterwards.
void KifFreeBlockList(GlContext& ctx, BlockList& list) {
  const HardwareLock lock;
  if (!lock || list.head == nullptr) return;
  FinishQueuedWork(ctx);
  while (list.head != nullptr) RemoveChunk(ctx, list.head);
}

}  // namespace zrv::gl
