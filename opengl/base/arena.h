// A bump allocator for the short-lived memory of one pass: allocations cost an addition and are released together.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zrv::gl {

struct ArenaChunk {
  size_t capacity = 0;
  size_t used = 0;
  std::byte* data = nullptr;
  ArenaChunk* next = nullptr;
};

struct ArenaAllocator {
  ArenaChunk* first = nullptr;
  ArenaChunk* current = nullptr;
};

// Both answer null when memory runs out; an arena stays usable after a failed allocation.
ArenaAllocator* CoreArenaCreate();
void* CoreArenaAlloc(ArenaAllocator& arena, size_t bytes);

void CoreArenaReset(ArenaAllocator& arena);
void CoreArenaDestroy(ArenaAllocator& arena);

struct ArenaProcTable {
  decltype(&CoreArenaCreate) Create = nullptr;
  decltype(&CoreArenaAlloc) Alloc = nullptr;
  decltype(&CoreArenaReset) Reset = nullptr;
  decltype(&CoreArenaDestroy) Destroy = nullptr;
};

}  // namespace zrv::gl
