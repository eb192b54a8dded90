// The device's cache of linked state: each word group is reduced on its own to a one-byte id, the ids of all groups
// form a short key, and the key leads to the blocks that the link made of that state. A group that runs out of ids
// gives up its least recently used one, with every cached state that uses it.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/lwp/containers/ids.h"
#include "opengl/lwp/containers/ternary_tree.h"
#include "opengl/lwp/library/block_cache.h"
#include "opengl/lwp/library/state_layout.h"

namespace zrv::gl {

struct LwpDevice;
struct LwpStateSet;

inline constexpr uint32_t kLwpGroupIds = 256;

struct LwpGroupSlot {
  uint32_t stamp;        // The commit that last used the id.
  LwpKeyedList entries;  // The cache entries whose state has this id for the group, each with its snapshot.
};

struct LwpGroupCache {
  LwpTernaryTree* contents;  // From the group's words to its id.
  LwpIdStack* freeIds;
  LwpGroupSlot* slots;
  LwpPool* slotNodes;
};

// Rows of recent look-ups, in front of the trees, whose keys differ mostly in one dword (a stream's address) and so
// lie in long chains of siblings. A group's row names an id whose content is checked against the words that an entry
// of that id holds; a key's row holds the whole key and counts only while no id has been given up since it was made.
// Either way a row answers what the tree would, or sends the look-up to the tree.
inline constexpr uint32_t kLwpGroupRows = 512;
inline constexpr uint32_t kLwpKeyRows = 256;

struct LwpKeyRow {
  uint32_t evictions;
  LwpBlockList* list;  // Null: unused.
  std::array<uint32_t, kLwpPackedKeyDwords> key;
};

struct LwpStateCache {
  static LwpStateCache* Create(LwpDevice& device);

  // Finds or links the blocks of the set's state and writes the packets that load them; answers an LWP result.
  LwpStatus Commit(LwpStateSet& set);
  // Called before a set is freed: the stamps of its last commit are written if they are still pending.
  void Forget(const LwpStateSet& set);
  void Destroy();

  LwpMemory memory;
  LwpDevice* device;
  uint32_t commits;  // The clock of the least-recently-used choice.
  uint32_t evictions;
  std::array<LwpGroupCache, LWP_STATE_GROUP_COUNT> groups;
  LwpTernaryTree* keys;  // From the packed key to the block list.
  LwpPool* snapshots;
  LwpIdTable* entries;  // From the entry id to its snapshot of the words.
  // The set whose last commit has not yet stamped the slots of its key, that key and that commit. The stamps are
  // written before an eviction reads them, when another set commits, and for the slots that a changed key leaves.
  const LwpStateSet* unstamped;
  std::array<uint32_t, kLwpPackedKeyDwords> unstampedKey;
  uint32_t unstampedCommit;
  uint16_t* groupRows;  // kLwpGroupRows for each group: an id plus one, or 0.
  LwpKeyRow* keyRows;   // kLwpKeyRows.

 private:
  bool Repeats(const LwpStateSet& set) const;
  void Stamp(const uint32_t* key, uint32_t commit);
  void StampPending();
  void DeferStamps(const LwpStateSet& set);
  std::optional<uint32_t> FindGroup(uint32_t group, std::span<const uint32_t> words);
  LwpBlockList* FindList(std::span<const uint32_t> key);
  bool MustLookUp(const LwpStateSet& set, uint32_t group) const;
  LwpBlockList* Find(LwpStateSet& set);
  bool Insert(LwpStateSet& set, LwpBlockList* list);
  bool AssignGroup(LwpStateSet& set, uint32_t group, uint32_t entry, const uint32_t* snapshot);
  void EvictLeastRecent(uint32_t group);
  void Evict(uint32_t entry);
};

}  // namespace zrv::gl
