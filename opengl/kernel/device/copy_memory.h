// The bulk copy behind the context's CopyMemoryBlock slot.
#pragma once

#include <cstddef>
#include <cstring>

namespace zrv::gl {

// One body serves every processor: the C library already picks the widest moves that it has. The blocks must not
// overlap.
inline void* KifCopyMemoryBlock(void* destination, const void* source, size_t bytes) {
  return bytes == 0 ? destination : std::memcpy(destination, source, bytes);
}

}  // namespace zrv::gl
