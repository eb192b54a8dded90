/*
 * Hands out memory by advancing a fill mark through a chain of zero-filled chunks. Allocation
 * looks only at the current chunk, which is the last one, and links a new one when the request
 * does not fit. Single allocations cannot be returned; a reset or destroy releases them together.
 */
#include "opengl/base/arena.h"

#include <algorithm>
#include <utility>

#include "common/numeric.h"
#include "opengl/base/allocation.h"

namespace zrv::gl {
namespace {

constexpr size_t kChunkCapacity = 0x40000;
constexpr size_t kAlignment = 8;

ArenaChunk* CreateChunk(size_t capacity) {
  Owned<ArenaChunk> chunk = MakeOwned<ArenaChunk>();
  if (!chunk) return nullptr;
  chunk->capacity = capacity;
  chunk->data = static_cast<std::byte*>(IcdAlloc(capacity));
  // If the data allocation fails, the owner frees the chunk header on return.
  return chunk->data ? chunk.release() : nullptr;
}

void FreeChunks(ArenaChunk* chunk) {
  while (chunk) {
    IcdFree(chunk->data);
    IcdDelete(std::exchange(chunk, chunk->next));
  }
}

}  // namespace

ArenaAllocator* CoreArenaCreate() {
  Owned<ArenaAllocator> arena = MakeOwned<ArenaAllocator>();
  if (!arena) return nullptr;
  arena->first = arena->current = CreateChunk(kChunkCapacity);
  return arena->first ? arena.release() : nullptr;
}

void* CoreArenaAlloc(ArenaAllocator& arena, size_t bytes) {
  // Always rounding past the request gives even an empty one an address of its own.
  const auto padded = CheckedSum<size_t>(AlignDown(bytes, kAlignment), kAlignment);
  if (!padded) return nullptr;

  if (*padded > arena.current->capacity - arena.current->used) {
    // The rest of the old chunk stays unused until a reset. A request above the usual capacity
    // gets a chunk of its own size.
    ArenaChunk* chunk = CreateChunk(std::max(*padded, kChunkCapacity));
    if (!chunk) return nullptr;
    arena.current->next = chunk;
    arena.current = chunk;
  }
  ArenaChunk& chunk = *arena.current;
  return chunk.data + std::exchange(chunk.used, chunk.used + *padded);
}

void CoreArenaReset(ArenaAllocator& arena) {
  FreeChunks(std::exchange(arena.first->next, nullptr));
  // The first chunk is kept but not cleared, so memory handed out after a reset can hold old
  // values.
  arena.first->used = 0;
  arena.current = arena.first;
}

void CoreArenaDestroy(ArenaAllocator& arena) {
  FreeChunks(arena.first);
  IcdDelete(&arena);
}

}  // namespace zrv::gl
