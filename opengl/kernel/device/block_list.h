// Sub-blocks cut from a context's lists of video-memory chunks, and their release.
#pragma once

#include <cstddef>
#include <cstdint>

#include "opengl/state/block_list.h"

namespace zrv::gl {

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
