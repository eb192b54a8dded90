/*
 * Wraps the Windows local heap for the driver, with separate paths for plain blocks and for
 * aligned images. Plain blocks go back through IcdFree. Images start inside a larger block, so
 * they must go back through IcdFreeImage, which finds the heap's own pointer just before them.
 */
#include "opengl/base/allocation.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/numeric.h"

namespace zrv::gl {

void* IcdAlloc(size_t bytes) { return LocalAlloc(LPTR, bytes); }

void* IcdCalloc(size_t count, size_t size) {
  const auto bytes = CheckedProduct<size_t>(count, size);
  return bytes ? IcdAlloc(*bytes) : nullptr;
}

void* IcdRealloc(void* block, size_t bytes) {
  void* resized = LocalAlloc(LMEM_FIXED, bytes);
  if (resized && block) {
    // Taking the smaller size lets the block shrink as well as grow.
    std::memcpy(resized, block, std::min<size_t>(bytes, LocalSize(block)));
    LocalFree(block);
  }
  return resized;
}

void IcdFree(void* block) {
  if (block) LocalFree(block);
}

namespace {

constexpr size_t kPageBytes = 4096;

// The block that the heap gave sits in the word before the image.
void*& HeapBlockOf(void* image) { return static_cast<void**>(image)[-1]; }

}  // namespace

void* IcdAllocImage(size_t bytes) {
  const size_t alignment = bytes >= kPageBytes ? kPageBytes : kAllocationAlignment;
  size_t total = 0;
  if (__builtin_add_overflow(bytes, alignment + kAllocationAlignment, &total)) return nullptr;
  void* const block = IcdAlloc(total);
  if (!block) return nullptr;
  const uintptr_t first = reinterpret_cast<uintptr_t>(block) + kAllocationAlignment;
  // Rounds up to the alignment. With a block at 0x10010 and page alignment, first is 0x10020 and
  // the image starts at 0x11000. Starting at least 16 bytes in leaves room for the stored pointer.
  void* const image = reinterpret_cast<void*>((first + alignment - 1) & ~(alignment - 1));
  HeapBlockOf(image) = block;
  return image;
}

void IcdFreeImage(void* block) {
  if (block) IcdFree(HeapBlockOf(block));
}

}  // namespace zrv::gl
