// A fixed number of keyed lists that share one node pool; a key lives in the bucket of its remainder.
#pragma once

#include <cstdint>
#include <optional>

#include "opengl/lwp/containers/keyed_list.h"

namespace zrv::gl {

struct LwpHashTable {
  static LwpHashTable* Create(const LwpMemory& memory, uint32_t buckets, uint32_t spare);

  bool Insert(uint32_t key, uintptr_t value);
  // The first node inserted under the key, or null.
  const LwpListNode* Find(uint32_t key);
  LwpMatches FindAll(uint32_t key) const;
  // Removes the first node inserted under the key.
  std::optional<uintptr_t> Remove(uint32_t key);
  bool RemovePair(uint32_t key, uintptr_t value) { return Bucket(key).RemovePair(key, value); }
  // Removes some node.
  std::optional<uintptr_t> TakeAny();
  void Destroy();

  LwpMemory memory;
  uint32_t bucketCount;
  LwpKeyedList* buckets;
  LwpPool* nodes;

 private:
  LwpKeyedList& Bucket(uint32_t key) const { return buckets[key % bucketCount]; }
};

}  // namespace zrv::gl
