/*
 * Hands out fixed-size items from a chain of equal extents, each with a free list threaded through
 * the first bytes of its unused items. Take and Give walk the chain from the extent they are
 * called on, so callers must hold the first one.
 */
#include "opengl/lwp/containers/pool.h"

#include <cstring>

namespace zrv::gl {
namespace {

void* Link(const void* item) {
  void* next;
  std::memcpy(&next, item, sizeof(next));
  return next;
}

void SetLink(void* item, void* next) { std::memcpy(item, &next, sizeof(next)); }

}  // namespace

LwpPool* LwpPool::Create(const LwpMemory& memory, uint32_t count, size_t itemSize) {
  LwpPool* pool = memory.New<LwpPool>();
  if (pool == nullptr) return nullptr;
  // Rounding up to a multiple of 8, such as 20 to 24, leaves room for a link in each item and
  // keeps the items evenly spaced for alignment.
  const size_t size = (itemSize + 7) / 8 * 8;
  *pool = {.memory = memory, .items = nullptr, .itemSize = size, .count = count, .freeCount = count, .next = nullptr};
  pool->items = static_cast<std::byte*>(memory.Allocate((size_t{count} + 1) * size));
  if (pool->items == nullptr) {
    memory.Free(pool);
    return nullptr;
  }
  // Items are threaded in address order, so they are handed out from the front.
  for (uint32_t i = 0; i < count; ++i) SetLink(pool->items + i * size, pool->items + (i + 1) * size);
  SetLink(pool->items + size_t{count} * size, nullptr);
  return pool;
}

void* LwpPool::Take() {
  LwpPool* extent = this;
  while (extent->freeCount == 0) {
    // The new extent gets the same count and item size, which lets Give test each extent's range
    // with the first one's values.
    if (extent->next == nullptr && (extent->next = Create(memory, count, itemSize)) == nullptr) return nullptr;
    extent = extent->next;
  }
  void* item = Link(extent->items);
  SetLink(extent->items, Link(item));
  --extent->freeCount;
  return item;
}

uint32_t LwpPool::Give(void* item) {
  auto* const bytes = static_cast<std::byte*>(item);
  for (LwpPool* extent = this; extent != nullptr; extent = extent->next) {
    // Item 0 is the list head and is not handed out, so the range starts just after it and
    // includes the last item.
    if (bytes <= extent->items || bytes > extent->items + size_t{count} * itemSize) continue;
    SetLink(item, Link(extent->items));
    SetLink(extent->items, item);
    ++extent->freeCount;
    return 0;
  }
  return 1;
}

void LwpPool::Destroy() {
  for (LwpPool* extent = this; extent != nullptr;) {
    LwpPool* const next = extent->next;
    const LwpMemory owner = extent->memory;
    owner.Free(extent->items);
    owner.Free(extent);
    extent = next;
  }
}

}  // namespace zrv::gl
