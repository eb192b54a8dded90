// Sources of small ids: a stack that starts full, and a table that hands out ids for values and takes the most recently
// released id back first.
#pragma once

#include <cstdint>
#include <optional>

#include "opengl/lwp/containers/hash_table.h"

namespace zrv::gl {

struct LwpIdStack {
  static LwpIdStack* Create(const LwpMemory& memory, uint32_t low, uint32_t high);

  bool NonEmpty() const { return top > 0; }
  uint32_t Pop() { return ids[--top]; }
  // A push onto a full stack is dropped.
  void Push(uint32_t id) {
    if (top < capacity) ids[top++] = id;
  }
  void Destroy();

  LwpMemory memory;
  uint32_t low;
  uint32_t high;
  uint32_t capacity;
  uint32_t* ids;
  uint32_t top;
};

struct LwpIdTable {
  static LwpIdTable* Create(const LwpMemory& memory, uint32_t high);

  // The id under which the value is now kept; none when every id is in use or memory ran out.
  std::optional<uint32_t> Register(uintptr_t value);
  // The value kept under the id, whose id is released.
  std::optional<uintptr_t> Remove(uint32_t id);
  std::optional<uintptr_t> TakeAny();
  void Destroy();

  LwpMemory memory;
  uint32_t low;
  uint32_t high;
  uint32_t nextId;
  bool exhausted;
  LwpKeyedList* released;
  LwpHashTable* values;
};

}  // namespace zrv::gl
