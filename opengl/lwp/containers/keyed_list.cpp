/*
 * Keeps nodes in a ring closed by a sentinel, so inserting and unlinking need no special case for
 * an empty list or for either end. Insertions go through InsertBefore and removals through Unlink,
 * which keep the links, the count and the pool in step. Insert and FindAll expect key order, which
 * Append and Prepend do not enforce; the searches for a single node also work on an unordered
 * list.
 */
#include "opengl/lwp/containers/keyed_list.h"

namespace zrv::gl {

uintptr_t LwpMatches::Value(uint32_t n) const {
  if (n >= count) return 0;
  const LwpListNode* node = first;
  while (n-- > 0) node = node->next;
  return node->value;
}

LwpKeyedList* LwpKeyedList::Create(const LwpMemory& memory, uint32_t extent) {
  LwpKeyedList* list = memory.New<LwpKeyedList>();
  if (list == nullptr) return nullptr;
  LwpPool* nodes = LwpPool::Create(memory, extent, sizeof(LwpListNode));
  if (nodes == nullptr || !list->Init(memory, *nodes)) {
    if (nodes != nullptr) nodes->Destroy();
    memory.Free(list);
    return nullptr;
  }
  // Init marks the list as embedded; clearing the mark makes Destroy release the pool and the
  // record too.
  list->embedded = false;
  return list;
}

bool LwpKeyedList::Init(const LwpMemory& owner, LwpPool& nodes) {
  auto* node = static_cast<LwpListNode*>(nodes.Take());
  if (node == nullptr) return false;
  *node = {.pool = &nodes, .previous = node, .next = node, .key = 0, .value = 0};
  *this = {.memory = owner, .pool = &nodes, .sentinel = node, .count = 0, .cursor = nullptr, .embedded = true};
  return true;
}

bool LwpKeyedList::InsertBefore(LwpListNode* place, uint32_t key, uintptr_t value) {
  auto* node = static_cast<LwpListNode*>(pool->Take());
  if (node == nullptr) return false;
  *node = {.pool = pool, .previous = place->previous, .next = place, .key = key, .value = value};
  // The old neighbour is reached through place->previous, so it is linked before that field
  // changes.
  place->previous->next = node;
  place->previous = node;
  ++count;
  return true;
}

bool LwpKeyedList::Append(uint32_t key, uintptr_t value) { return InsertBefore(sentinel, key, value); }

bool LwpKeyedList::Prepend(uint32_t key, uintptr_t value) { return InsertBefore(sentinel->next, key, value); }

// Passing equal keys keeps duplicates in the order they came: a new 5 put into 3, 5, 8 lands
// between 5 and 8.
bool LwpKeyedList::Insert(uint32_t key, uintptr_t value) {
  LwpListNode* place = sentinel->next;
  while (place != sentinel && place->key <= key) place = place->next;
  return InsertBefore(place, key, value);
}

LwpListNode* LwpKeyedList::FindNode(uint32_t key) const {
  for (LwpListNode* node = sentinel->next; node != sentinel; node = node->next) {
    if (node->key == key) return node;
  }
  return nullptr;
}

const LwpListNode* LwpKeyedList::Find(uint32_t key) {
  LwpListNode* node = FindNode(key);
  if (node != nullptr) cursor = node;
  return node;
}

LwpMatches LwpKeyedList::FindAll(uint32_t key) const {
  LwpMatches matches;
  for (LwpListNode* node = FindNode(key); node != nullptr && node != sentinel && node->key == key; node = node->next) {
    if (matches.first == nullptr) matches.first = node;
    matches.last = node;
    ++matches.count;
  }
  return matches;
}

uintptr_t LwpKeyedList::Unlink(LwpListNode* node) {
  // The value is read first because Give writes the pool's free link into the node.
  const uintptr_t value = node->value;
  node->previous->next = node->next;
  node->next->previous = node->previous;
  // A cursor left on the node would point at an item that the pool may hand out again.
  if (cursor == node) cursor = nullptr;
  --count;
  node->pool->Give(node);
  return value;
}

uintptr_t LwpKeyedList::Remove(uint32_t key) {
  LwpListNode* node = FindNode(key);
  return node != nullptr ? Unlink(node) : 0;
}

bool LwpKeyedList::RemovePair(uint32_t key, uintptr_t value) {
  for (LwpListNode* node = sentinel->next; node != sentinel; node = node->next) {
    if (node->key != key || node->value != value) continue;
    Unlink(node);
    return true;
  }
  return false;
}

bool LwpKeyedList::RemoveValue(uintptr_t value) {
  for (LwpListNode* node = sentinel->next; node != sentinel; node = node->next) {
    if (node->value != value) continue;
    Unlink(node);
    return true;
  }
  return false;
}

uintptr_t LwpKeyedList::RemoveFirst() { return Empty() ? 0 : Unlink(sentinel->next); }

void LwpKeyedList::Destroy() {
  // An embedded list whose record was never initialised holds nothing.
  if (sentinel == nullptr) return;
  while (!Empty()) RemoveFirst();
  pool->Give(sentinel);
  // An embedded list's record and pool belong to its owner, which must keep the pool alive until
  // this point.
  if (embedded) return;
  const LwpMemory owner = memory;
  pool->Destroy();
  owner.Free(this);
}

}  // namespace zrv::gl
