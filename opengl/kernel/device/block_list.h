// Small allocations that the engine can read, cut from chunks of video memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zrv::gl {

struct GlContext;
struct BlockListChunk;

// A set of memory kinds.
enum BlockKinds : uint32_t {
  kBlockAnyKind = 0,
  kBlockLocal = 1,
  kBlockAgp = 2,
};

// Its chunks point back at it, so it stays where it is while it has any.
struct BlockList {
  BlockListChunk* head = nullptr;
};

struct SubBlock {
  BlockListChunk* chunk = nullptr;  // Null: not allocated.
  BlockKinds kind = kBlockAnyKind;
  std::byte* cpuAddress = nullptr;
  uint32_t gpuAddress = 0;
  uint32_t size = 0;
};

inline void KifInitBlockList(BlockList& list) { list = {}; }

[[nodiscard]] bool KifAllocFromBlockList(GlContext& ctx, SubBlock& block, uint32_t size, BlockKinds kinds,
                                         BlockList& list);
// From the list that the context has in common with those it shares objects with.
[[nodiscard]] bool KifAllocContextBlock(GlContext& ctx, SubBlock& block, uint32_t size,
                                        BlockKinds kinds = kBlockAnyKind);
// Flushes and waits for the engine, which may still be reading the block.
void KifFreeBlock(GlContext& ctx, SubBlock& block);
// The same for a block that the engine is known to have finished with.
void KifFreeIdleBlock(GlContext& ctx, SubBlock& block);
void KifFreeBlockList(GlContext& ctx, BlockList& list);

}  // namespace zrv::gl
