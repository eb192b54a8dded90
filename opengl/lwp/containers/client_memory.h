// The client's allocator as every container of the library keeps it: the library never takes memory elsewhere.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

#include "opengl/lwp/lwp.h"

namespace zrv::gl {

struct LwpMemory {
  void* clientData = nullptr;
  void* (*allocate)(void*, size_t) = nullptr;
  LwpStatus (*free)(void*, void*) = nullptr;

  static LwpMemory Of(const LwpClientCallbacks& client) { return {client.ClientData, client.Allocate, client.Free}; }

  // Zero-filled, or null.
  void* Allocate(size_t bytes) const { return allocate(clientData, bytes); }
  void Free(void* block) const {
    if (block != nullptr) free(clientData, block);
  }

  // Records are plain data, and the client's memory comes zero-filled.
  template <typename T>
  T* NewArray(size_t count) const {
    static_assert(std::is_trivially_destructible_v<T>);
    return static_cast<T*>(Allocate(count * sizeof(T)));
  }
  template <typename T>
  T* New() const {
    return NewArray<T>(1);
  }
};

}  // namespace zrv::gl
