// A chained pool of items of one size: records and nodes are recycled through it, and a new extent is taken only when
// every extent is in use.
#pragma once

#include <cstdint>

#include "opengl/lwp/containers/client_memory.h"

namespace zrv::gl {

// One extent; the first extent of a chain stands for the pool.
struct LwpPool {
  static LwpPool* Create(const LwpMemory& memory, uint32_t count, size_t itemSize);

  // Not cleared; null when no extent has room and no new one can be had.
  void* Take();
  // 0, or 1 when the item lies in no extent of the chain.
  uint32_t Give(void* item);
  void Destroy();

  LwpMemory memory;
  std::byte* items;  // count + 1 items; item 0 holds the head of the free list.
  size_t itemSize;
  uint32_t count;
  uint32_t freeCount;
  LwpPool* next;
};

}  // namespace zrv::gl
