#include "opengl/base/allocation.h"

#include <windows.h>

#include <algorithm>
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
    std::memcpy(resized, block, std::min<size_t>(bytes, LocalSize(block)));
    LocalFree(block);
  }
  return resized;
}

void IcdFree(void* block) {
  if (block) LocalFree(block);
}

}  // namespace zrv::gl
