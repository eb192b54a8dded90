/*
 * Spreads keyed entries over sorted lists that draw their nodes from one pool. Create makes the
 * pool before the lists, and Destroy ends the lists first, since they give their nodes back to it.
 * A bucket is picked by remainder, so the bucket count must not be zero.
 */
#include "opengl/lwp/containers/hash_table.h"

namespace zrv::gl {

LwpHashTable* LwpHashTable::Create(const LwpMemory& memory, uint32_t buckets, uint32_t spare) {
  LwpHashTable* table = memory.New<LwpHashTable>();
  if (table == nullptr) return nullptr;
  *table = {.memory = memory,
            .bucketCount = buckets,
            .buckets = memory.NewArray<LwpKeyedList>(buckets),
            .nodes = LwpPool::Create(memory, buckets + spare, sizeof(LwpListNode))};
  bool ready = table->buckets != nullptr && table->nodes != nullptr;
  for (uint32_t i = 0; ready && i < buckets; ++i) {
    if (!table->buckets[i].Init(memory, *table->nodes)) {
      // Just the first i lists hold a sentinel, so Destroy is told to visit no others.
      table->bucketCount = i;
      ready = false;
    }
  }
  if (!ready) {
    table->Destroy();
    return nullptr;
  }
  return table;
}

bool LwpHashTable::Insert(uint32_t key, uintptr_t value) { return Bucket(key).Insert(key, value); }

const LwpListNode* LwpHashTable::Find(uint32_t key) { return Bucket(key).Find(key); }

LwpMatches LwpHashTable::FindAll(uint32_t key) const { return Bucket(key).FindAll(key); }

std::optional<uintptr_t> LwpHashTable::Remove(uint32_t key) {
  LwpKeyedList& bucket = Bucket(key);
  // The list's Remove gives 0 both for a missing key and for a stored 0, so presence is settled
  // first.
  if (bucket.Find(key) == nullptr) return std::nullopt;
  return bucket.Remove(key);
}

std::optional<uintptr_t> LwpHashTable::TakeAny() {
  for (uint32_t i = 0; i < bucketCount; ++i) {
    if (!buckets[i].Empty()) return buckets[i].RemoveFirst();
  }
  return std::nullopt;
}

void LwpHashTable::Destroy() {
  const LwpMemory owner = memory;
  if (buckets != nullptr) {
    for (uint32_t i = 0; i < bucketCount; ++i) buckets[i].Destroy();
    owner.Free(buckets);
  }
  if (nodes != nullptr) nodes->Destroy();
  owner.Free(this);
}

}  // namespace zrv::gl
