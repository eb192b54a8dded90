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

}  // namespace zrv::gl
