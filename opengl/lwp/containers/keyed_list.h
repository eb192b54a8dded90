// A doubly linked list of (key, value) nodes around a sentinel, taken from a pool. A list may stand alone with a pool
// of its own or lie inside another record and share that record's pool.
#pragma once

#include <cstdint>

#include "opengl/lwp/containers/pool.h"

namespace zrv::gl {

struct LwpListNode {
  LwpPool* pool;
  LwpListNode* previous;
  LwpListNode* next;
  uint32_t key;
  uintptr_t value;
};

// The nodes with one key, which lie next to each other in a list kept in key order.
struct LwpMatches {
  LwpListNode* first = nullptr;
  LwpListNode* last = nullptr;
  uint32_t count = 0;

  // The value of the n-th match, counted from 0.
  uintptr_t Value(uint32_t n) const;
};

struct LwpKeyedList {
  // A list with a pool of its own, of extent nodes per extent.
  static LwpKeyedList* Create(const LwpMemory& memory, uint32_t extent);
  // A list inside another record, whose nodes come from the given pool.
  bool Init(const LwpMemory& memory, LwpPool& nodes);

  bool Append(uint32_t key, uintptr_t value);
  bool Prepend(uint32_t key, uintptr_t value);
  // After the nodes of smaller or equal keys.
  bool Insert(uint32_t key, uintptr_t value);
  // The first node with the key, or null; it becomes the cursor.
  const LwpListNode* Find(uint32_t key);
  LwpMatches FindAll(uint32_t key) const;
  // The value of the first node with the key, removed; 0 when there is none.
  uintptr_t Remove(uint32_t key);
  uintptr_t RemoveFirst();
  // False when no node holds both.
  bool RemovePair(uint32_t key, uintptr_t value);
  bool RemoveValue(uintptr_t value);
  bool Empty() const { return count == 0; }
  const LwpListNode* First() const { return Empty() ? nullptr : sentinel->next; }
  const LwpListNode* End() const { return sentinel; }
  void Destroy();

  LwpMemory memory;
  LwpPool* pool;
  LwpListNode* sentinel;
  uint32_t count;
  LwpListNode* cursor;
  bool embedded;

 private:
  LwpListNode* FindNode(uint32_t key) const;
  bool InsertBefore(LwpListNode* place, uint32_t key, uintptr_t value);
  uintptr_t Unlink(LwpListNode* node);
};

}  // namespace zrv::gl
