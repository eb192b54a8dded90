/*
 * Hands out small integer ids in two ways. The stack holds its whole range from the start and
 * moves ids on and off the top; Pop does not test for emptiness, so NonEmpty must hold first. The
 * table keeps a value under each id it gives: released ids wait in a list and go out again before
 * the counter nextId supplies a fresh one.
 */
#include "opengl/lwp/containers/ids.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kBuckets = 100;
constexpr uint32_t kSpareNodes = 10;
constexpr uint32_t kReleasedExtent = 100;

}  // namespace

LwpIdStack* LwpIdStack::Create(const LwpMemory& memory, uint32_t low, uint32_t high) {
  LwpIdStack* stack = memory.New<LwpIdStack>();
  if (stack == nullptr) return nullptr;
  const uint32_t capacity = high - low + 1;
  *stack = {.memory = memory,
            .low = low,
            .high = high,
            .capacity = capacity,
            .ids = memory.NewArray<uint32_t>(capacity),
            .top = capacity};
  if (stack->ids == nullptr) {
    memory.Free(stack);
    return nullptr;
  }
  // The lowest id lies on top.
  for (uint32_t i = 0; i < capacity; ++i) stack->ids[i] = high - i;
  return stack;
}

void LwpIdStack::Destroy() {
  const LwpMemory owner = memory;
  owner.Free(ids);
  owner.Free(this);
}

LwpIdTable* LwpIdTable::Create(const LwpMemory& memory, uint32_t high) {
  LwpIdTable* table = memory.New<LwpIdTable>();
  if (table == nullptr) return nullptr;
  *table = {.memory = memory,
            .low = 0,
            .high = high,
            .nextId = 0,
            .exhausted = false,
            .released = LwpKeyedList::Create(memory, kReleasedExtent),
            .values = LwpHashTable::Create(memory, kBuckets, kSpareNodes)};
  if (table->released == nullptr || table->values == nullptr) {
    table->Destroy();
    return nullptr;
  }
  return table;
}

std::optional<uint32_t> LwpIdTable::Register(uintptr_t value) {
  std::optional<uint32_t> id;
  const bool reused = !released->Empty();
  if (reused) {
    id = released->First()->key;
  } else if (!exhausted && nextId <= high) {
    id = nextId;
  } else {
    return std::nullopt;
  }
  // The id leaves the released list, or the counter moves on, only once the value is stored, so a
  // failed insert uses up no id.
  if (!values->Insert(*id, value)) return std::nullopt;
  if (reused) {
    released->RemoveFirst();
  } else if (nextId++ == 0xFFFFFFFF || nextId > high) {
    // The counter has passed high. With high at 0xFFFFFFFF it wraps to 0 instead, which only the
    // test of its old value notices.
    exhausted = true;
  }
  return id;
}

std::optional<uintptr_t> LwpIdTable::Remove(uint32_t id) {
  // An id not in use yields no value and is not listed, so a second removal cannot make it
  // available twice.
  const std::optional<uintptr_t> value = values->Remove(id);
  // An id that cannot be listed for reuse is lost, which only narrows the ids still to be had.
  if (value) released->Prepend(id, 0);
  return value;
}

std::optional<uintptr_t> LwpIdTable::TakeAny() {
  for (uint32_t i = 0; i < values->bucketCount; ++i) {
    // Going through Remove, and not the hash table's own TakeAny, puts the id on the released
    // list.
    if (const LwpListNode* node = values->buckets[i].First()) return Remove(node->key);
  }
  return std::nullopt;
}

void LwpIdTable::Destroy() {
  const LwpMemory owner = memory;
  if (released != nullptr) released->Destroy();
  if (values != nullptr) values->Destroy();
  owner.Free(this);
}

}  // namespace zrv::gl
