// The memory of one compilation: every object of the compiler comes from the client's allocator, and the growable
// arrays that registers and blocks keep their lists in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "opengl/lwp/containers/client_memory.h"

namespace zrv::gl {

// The client's allocator, with the objects of the compiler constructed in what it hands out.
struct IrMemory : LwpMemory {
  static IrMemory Of(const LwpClientCallbacks& client) { return {LwpMemory::Of(client)}; }

  void Release(void* block) const { Free(block); }

  // Null when the client has no memory left.
  template <typename T, typename... Args>
  T* New(Args&&... args) const {
    void* block = Allocate(sizeof(T));
    return block == nullptr ? nullptr : new (block) T(std::forward<Args>(args)...);
  }
  template <typename T>
  void Delete(T* object) const {
    if (object == nullptr) return;
    object->~T();
    Free(object);
  }
};

// {capacity, count, items}: the items start with room for one and the room doubles past the index written.
template <typename T>
struct IrArray {
  uint32_t capacity = 0;
  uint32_t count = 0;
  T* items = nullptr;

  T* begin() const { return items; }
  T* end() const { return items + count; }
  T& operator[](uint32_t i) const { return items[i]; }
  bool Empty() const { return count == 0; }

  // False when the room could not be grown; the array is then as it was.
  [[nodiscard]] bool Put(const IrMemory& memory, uint32_t i, T value) {
    if (i >= capacity) {
      uint32_t room = capacity == 0 ? 1 : capacity;
      while (room <= i) room *= 2;
      T* grown = static_cast<T*>(memory.Allocate(room * sizeof(T)));
      if (grown == nullptr) return false;
      if (count != 0) std::memcpy(grown, items, count * sizeof(T));
      memory.Release(items);
      items = grown;
      capacity = room;
    }
    if (i >= count) count = i + 1;
    items[i] = value;
    return true;
  }
  [[nodiscard]] bool Append(const IrMemory& memory, T value) { return Put(memory, count, value); }
  void Release(const IrMemory& memory) {
    memory.Release(items);
    *this = {};
  }
};

}  // namespace zrv::gl
