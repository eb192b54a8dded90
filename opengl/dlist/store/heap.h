// The private heap of a list name space: first fit in 8-byte units, from regions mapped straight from the system.
// Contexts compile without the name space's lock, so the heap has one of its own.
#pragma once

#include <cstddef>

#include "opengl/core/objects/shared_lock.h"

namespace zrv::gl {

class ListHeapRegion;

// A region exists only while something in it is allocated, so a heap whose blocks are all freed owns nothing.
struct ListHeap {
  SharedLockWord lock{0};
  ListHeapRegion* current = nullptr;  // of the ring of regions, the one tried first
  size_t mappedBytes = 0;
};

// Aligned to 8. Null for 0 bytes and, with GL_OUT_OF_MEMORY raised, when no region can be mapped.
[[nodiscard]] void* DlHeapAlloc(ListHeap& heap, size_t bytes);
void DlHeapFree(ListHeap& heap, void* block);  // Accepts null.

// Shrinking never moves a block, and 0 bytes free it. Null for null, and on failure, which leaves the block valid.
void* DlHeapRealloc(ListHeap& heap, void* block, size_t bytes);

}  // namespace zrv::gl
