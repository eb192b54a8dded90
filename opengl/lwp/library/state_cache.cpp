/*
 * Commits state sets: finds the blocks that belong to a set's words, or has them linked and
 * cached, and then has the packets written that load them. Commit tries the repeat path first,
 * then Find, which turns changed groups into ids and looks up the packed key; after a miss the
 * linked result goes in through Insert. A complete entry has a snapshot of the words and is listed
 * as a user in one slot of each group, and an id is given up with its last user. The evictions
 * counter tells sets and key rows that ids they remember may be stale.
 */
#include "opengl/lwp/library/state_cache.h"

#include <algorithm>
#include <cstring>

#include "opengl/lwp/library/device.h"
#include "opengl/lwp/library/packets.h"
#include "opengl/lwp/library/state_set.h"
#include "opengl/lwp/link/program_link.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kTreeExtent = 1000;
constexpr uint32_t kSlotNodesPerExtent = 300;
constexpr uint32_t kSnapshotsPerExtent = 1000;
constexpr uint32_t kLastEntryId = 0xFFFFFFFF;

// Group 2, for example, starts behind groups of 2 and 11 words, so its 5 words are 13 to 17.
std::span<const uint32_t> GroupWords(const uint32_t* words, uint32_t group) {
  return {words + kLwpGroupStarts[group], kLwpGroupSizes[group]};
}

uint32_t KeyByte(const uint32_t* key, uint32_t group) { return key[group / 4] >> (group % 4 * 8) & 0xFF; }

// The id must be below 256, or it would spill into the next group's byte. Group 5 lies in dword 1,
// bits 8-15.
void SetKeyByte(uint32_t* key, uint32_t group, uint32_t id) {
  const uint32_t shift = group % 4 * 8;
  key[group / 4] = (key[group / 4] & ~(0xFFu << shift)) | id << shift;
}

std::span<const uint32_t> PackedKey(const uint32_t* key) { return {key, kLwpPackedKeyDwords}; }

// Spreads keys that differ in any one dword over the memo's rows.
uint32_t MemoHash(std::span<const uint32_t> words) {
  uint32_t hash = 0;
  for (uint32_t word : words) hash = (hash ^ word) * 0x9E3779B1u;
  // Multiplying carries differences upward only, so the high half is folded down: the rows are
  // picked by the low bits, modulo 512 or 256.
  return hash ^ hash >> 16;
}

// No group and no constant changed since the set's last commit.
bool Unchanged(const LwpStateSet& set) {
  if (!LwpNoneMarked(set.dirty, LWP_STATE_GROUP_COUNT)) return false;
  for (const LwpConstantBank& bank : set.banks) {
    if (!LwpNoneMarked(bank.marks, bank.markCount)) return false;
  }
  return true;
}

}  // namespace

LwpStateCache* LwpStateCache::Create(LwpDevice& device) {
  const LwpMemory memory = LwpMemory::Of(device.client);
  LwpStateCache* cache = memory.New<LwpStateCache>();
  if (cache == nullptr) return nullptr;
  cache->memory = memory;
  cache->device = &device;
  bool ready = (cache->groupRows = memory.NewArray<uint16_t>(LWP_STATE_GROUP_COUNT * kLwpGroupRows)) != nullptr &&
               (cache->keyRows = memory.NewArray<LwpKeyRow>(kLwpKeyRows)) != nullptr &&
               (cache->keys = LwpTernaryTree::Create(memory, kTreeExtent)) != nullptr &&
               (cache->snapshots = LwpPool::Create(memory, kSnapshotsPerExtent, 4 * LWP_STATE_WORD_COUNT)) != nullptr &&
               (cache->entries = LwpIdTable::Create(memory, kLastEntryId)) != nullptr;
  // Once a step has failed, ready keeps the later ones from running, and Destroy clears away what
  // was built until then.
  for (LwpGroupCache& group : cache->groups) {
    ready = ready && (group.contents = LwpTernaryTree::Create(memory, kTreeExtent)) != nullptr &&
            (group.freeIds = LwpIdStack::Create(memory, 0, kLwpGroupIds - 1)) != nullptr &&
            (group.slotNodes = LwpPool::Create(memory, kSlotNodesPerExtent, sizeof(LwpListNode))) != nullptr &&
            (group.slots = memory.NewArray<LwpGroupSlot>(kLwpGroupIds)) != nullptr;
    for (uint32_t id = 0; ready && id < kLwpGroupIds; ++id) {
      ready = group.slots[id].entries.Init(memory, *group.slotNodes);
    }
  }
  if (!ready) {
    cache->Destroy();
    return nullptr;
  }
  return cache;
}

// The bytes of clean groups are trusted only while no id has been given up since the set's last commit.
bool LwpStateCache::MustLookUp(const LwpStateSet& set, uint32_t group) const {
  return set.dirty[group] != 0 || !set.committed || set.evictionsSeen != evictions;
}

// A row may name an id that has since been given up or reused for other words, so it counts only
// if the words of a current user match. Any user will do, because all users of an id hold the same
// words for the group. Otherwise the tree decides, and a hit there refills the row.
std::optional<uint32_t> LwpStateCache::FindGroup(uint32_t g, std::span<const uint32_t> words) {
  uint16_t& row = groupRows[g * kLwpGroupRows + MemoHash(words) % kLwpGroupRows];
  if (row != 0) {
    const uint32_t id = row - 1u;
    const LwpKeyedList& users = groups[g].slots[id].entries;
    if (!users.Empty()) {
      const auto* snapshot = reinterpret_cast<const uint32_t*>(users.First()->value);
      if (std::ranges::equal(words, GroupWords(snapshot, g))) return id;
    }
  }
  const std::optional<uintptr_t> id = groups[g].contents->Find(words);
  if (!id) return std::nullopt;
  // Stored plus one so that 0 can mean an empty row; id 255 becomes 256, which is why a row is
  // wider than a byte.
  row = static_cast<uint16_t>(*id + 1);
  return static_cast<uint32_t>(*id);
}

LwpBlockList* LwpStateCache::FindList(std::span<const uint32_t> key) {
  LwpKeyRow& row = keyRows[MemoHash(key) % kLwpKeyRows];
  // The eviction count is compared before the list is handed out, since an eviction may have given
  // the remembered list back to the block cache.
  if (row.list != nullptr && row.evictions == evictions && std::ranges::equal(key, row.key)) return row.list;
  const std::optional<uintptr_t> list = keys->Find(key);
  if (!list) return nullptr;
  row.list = reinterpret_cast<LwpBlockList*>(*list);
  row.evictions = evictions;
  std::ranges::copy(key, row.key.begin());
  return row.list;
}

LwpBlockList* LwpStateCache::Find(LwpStateSet& set) {
  const bool everyGroup = !set.committed || set.evictionsSeen != evictions;
  const uint32_t* const dirty = set.dirty;
  for (uint32_t g = 0; g < LWP_STATE_GROUP_COUNT; ++g) {
    // Eight clean groups at a time are passed over at once.
    if (!everyGroup && g % 8 == 0 && g + 8 <= LWP_STATE_GROUP_COUNT && LwpNoneMarked(dirty + g, 8)) {
      // The loop's own step adds the eighth. Of the 66 groups, 64 and 65 are tested singly,
      // because no full eight starts at 64.
      g += 7;
      continue;
    }
    if (!everyGroup && dirty[g] == 0) continue;
    const std::optional<uint32_t> id = FindGroup(g, GroupWords(set.words, g));
    // Earlier groups may already have new bytes in the set's key. Their marks stay, so AssignGroup
    // or the next commit looks them up again.
    if (!id) return nullptr;
    SetKeyByte(set.packedKey, g, *id);
  }
  return FindList(PackedKey(set.packedKey));
}

// Gives the group's words an id if they have none and lists the entry as a user of it. An eviction
// for this group cannot hit the entry being inserted, which is not yet in any of the group's
// slots. It does raise the evictions count, so from then on MustLookUp sends even clean groups to
// the tree.
bool LwpStateCache::AssignGroup(LwpStateSet& set, uint32_t g, uint32_t entry, const uint32_t* snapshot) {
  LwpGroupCache& group = groups[g];
  const std::span<const uint32_t> words = GroupWords(set.words, g);
  bool added = false;
  if (MustLookUp(set, g)) {
    std::optional<uintptr_t> id = group.contents->Find(words);
    if (!id) {
      if (!group.freeIds->NonEmpty()) EvictLeastRecent(g);
      if (!group.freeIds->NonEmpty()) return false;
      id = group.freeIds->Pop();
      if (group.contents->Insert(words, *id) != LwpTreeInsert::kInserted) {
        group.freeIds->Push(static_cast<uint32_t>(*id));
        return false;
      }
      added = true;
    }
    SetKeyByte(set.packedKey, g, static_cast<uint32_t>(*id));
  }
  const uint32_t id = KeyByte(set.packedKey, g);
  if (group.slots[id].entries.Append(entry, reinterpret_cast<uintptr_t>(snapshot))) return true;
  // Only an id made in this call is taken back; one found in the tree has other users.
  if (added) {
    group.contents->Delete(words);
    group.freeIds->Push(id);
  }
  return false;
}

// On false the caller still owns the list: it enters the cache only with the key, the last step.
// Evict undoes the groups that were already assigned.
bool LwpStateCache::Insert(LwpStateSet& set, LwpBlockList* list) {
  auto* snapshot = static_cast<uint32_t*>(snapshots->Take());
  if (snapshot == nullptr) return false;
  std::memcpy(snapshot, set.words, 4 * LWP_STATE_WORD_COUNT);
  const std::optional<uint32_t> entry = entries->Register(reinterpret_cast<uintptr_t>(snapshot));
  if (!entry) {
    snapshots->Give(snapshot);
    return false;
  }
  for (uint32_t g = 0; g < LWP_STATE_GROUP_COUNT; ++g) {
    if (!AssignGroup(set, g, *entry, snapshot)) {
      Evict(*entry);
      return false;
    }
  }
  if (keys->Insert(PackedKey(set.packedKey), reinterpret_cast<uintptr_t>(list)) != LwpTreeInsert::kInserted) {
    Evict(*entry);
    return false;
  }
  return true;
}

void LwpStateCache::EvictLeastRecent(uint32_t g) {
  // The waiting stamps must be in place first, or slots used by the latest commit would look older
  // than they are.
  StampPending();
  LwpGroupSlot* slots = groups[g].slots;
  const LwpGroupSlot* oldest = std::min_element(
      slots, slots + kLwpGroupIds, [](const LwpGroupSlot& a, const LwpGroupSlot& b) { return a.stamp < b.stamp; });
  // Evicting the last user returns the id to freeIds, where AssignGroup then picks it up.
  LwpKeyedList& users = slots[oldest - slots].entries;
  while (!users.Empty()) Evict(users.First()->key);
}

// Takes an entry out of every group and rebuilds its packed key on the way from the snapshot's
// words, as the key itself is not stored with the entry.
void LwpStateCache::Evict(uint32_t entry) {
  const std::optional<uintptr_t> taken = entries->Remove(entry);
  if (!taken) return;
  auto* snapshot = reinterpret_cast<uint32_t*>(*taken);
  std::array<uint32_t, kLwpPackedKeyDwords> key{};
  bool whole = true;
  for (uint32_t g = 0; g < LWP_STATE_GROUP_COUNT; ++g) {
    LwpGroupCache& group = groups[g];
    const std::span<const uint32_t> words = GroupWords(snapshot, g);
    const std::optional<uintptr_t> id = group.contents->Find(words);
    // An entry that failed half-way has ids for its first groups only.
    if (!id) {
      whole = false;
      continue;
    }
    SetKeyByte(key.data(), g, static_cast<uint32_t>(*id));
    LwpKeyedList& users = group.slots[*id].entries;
    // The words can have an id through other entries although this one was never added to it. The
    // key is then not whole, and no block list is looked up or given back.
    if (users.Find(entry) == nullptr) {
      whole = false;
      continue;
    }
    users.Remove(entry);
    if (!users.Empty()) continue;
    group.contents->Delete(words);
    group.freeIds->Push(static_cast<uint32_t>(*id));
  }
  if (whole) {
    if (const std::optional<uintptr_t> list = keys->Delete(PackedKey(key.data()))) {
      device->blocks->GiveBack(reinterpret_cast<LwpBlockList*>(*list));
    }
  }
  snapshots->Give(snapshot);
  // Raised for a half-made entry too, since ids may have gone with it.
  ++evictions;
}

// A set that changed nothing since a commit that wrote its packets, while no id has been given up, has the same key
// and so the same blocks as then, and its packets are those of then but the constants, which are all loaded.
bool LwpStateCache::Repeats(const LwpStateSet& set) const {
  return set.committed && set.evictionsSeen == evictions && set.repeat.dwords != 0 && Unchanged(set);
}

void LwpStateCache::Stamp(const uint32_t* key, uint32_t commit) {
  for (uint32_t g = 0; g < LWP_STATE_GROUP_COUNT; ++g) groups[g].slots[KeyByte(key, g)].stamp = commit;
}

void LwpStateCache::StampPending() {
  if (unstamped == nullptr) return;
  Stamp(unstampedKey.data(), unstampedCommit);
  unstamped = nullptr;
}

// The stamps of a commit wait until something reads them or the next commit of the same set names other slots: a slot
// that its key keeps would only have its stamp written over by that commit's.
void LwpStateCache::DeferStamps(const LwpStateSet& set) {
  if (unstamped != &set) {
    StampPending();
  } else {
    for (uint32_t d = 0; d < kLwpPackedKeyDwords; ++d) {
      if (unstampedKey[d] == set.packedKey[d]) continue;
      for (uint32_t g = 4 * d; g < std::min(4 * d + 4, LWP_STATE_GROUP_COUNT); ++g) {
        // An id that the key drops was last used by the waiting commit. If commit 7 had id 12 for
        // a group and commit 8 has id 13, slot 12 is stamped 7 now, while slot 13 waits with
        // commit 8.
        const uint32_t left = KeyByte(unstampedKey.data(), g);
        if (left != KeyByte(set.packedKey, g)) groups[g].slots[left].stamp = unstampedCommit;
      }
    }
  }
  unstamped = &set;
  // A copy is needed because Find writes new ids into the set's own key before the old stamps are
  // settled.
  std::copy_n(set.packedKey, kLwpPackedKeyDwords, unstampedKey.begin());
  unstampedCommit = commits;
}

// Pending stamps are tied to the set by its address, which must not be kept once the set is freed.
void LwpStateCache::Forget(const LwpStateSet& set) {
  if (unstamped == &set) StampPending();
}

LwpStatus LwpStateCache::Commit(LwpStateSet& set) {
  ++commits;
  // The stamps of a set committed again and again unchanged are written once, when another set needs the slots' stamps
  // or its key changes; until then they would only be written over by its own next commit.
  if (Repeats(set)) {
    // An unchanged set keeps the key whose stamps wait.
    if (unstamped == &set) {
      unstampedCommit = commits;
    } else {
      DeferStamps(set);
    }
    return device->packets->WriteRepeat(set) ? LWP_OK : LWP_ERROR_OUT_OF_MEMORY;
  }
  if (unstamped != &set) StampPending();
  LwpBlockList* list = Find(set);
  if (list == nullptr) {
    // Cleared first, so that after a failed link the flag speaks of this link alone and selects
    // the right error.
    device->linker->outOfMemory = false;
    LwpLinkRecord* record = device->link != nullptr ? device->link(*device, set) : nullptr;
    if (record == nullptr) return device->linker->outOfMemory ? LWP_ERROR_OUT_OF_MEMORY : LWP_ERROR_LINK_FAILED;
    list = device->blocks->MakeBlockList(record);
    if (list == nullptr) return LWP_ERROR_OUT_OF_MEMORY;
    if (!Insert(set, list)) {
      device->blocks->GiveBack(list);
      return LWP_ERROR_OUT_OF_MEMORY;
    }
  }
  set.blocks = *list;
  set.committed = true;
  // Read after Insert, whose own evictions count as seen: the key was completed with them in view.
  // If Insert raises the count from 7 to 10, the set remembers 10 and its clean groups stay
  // usable.
  set.evictionsSeen = evictions;
  const bool written = device->packets->WriteStatePackets(*list, set);
  DeferStamps(set);
  // Packets that could not be written leave the set's changes marked, for the commit that writes them.
  if (written) std::fill_n(set.dirty, LWP_STATE_GROUP_COUNT, 0);
  return written ? LWP_OK : LWP_ERROR_OUT_OF_MEMORY;
}

void LwpStateCache::Destroy() {
  const LwpMemory owner = memory;
  for (LwpGroupCache& group : groups) {
    if (group.contents != nullptr) group.contents->Destroy();
    if (group.freeIds != nullptr) group.freeIds->Destroy();
    if (group.slots != nullptr) {
      // The lists go before slotNodes, the pool that their nodes come from.
      for (uint32_t id = 0; id < kLwpGroupIds; ++id) group.slots[id].entries.Destroy();
      owner.Free(group.slots);
    }
    if (group.slotNodes != nullptr) group.slotNodes->Destroy();
  }
  if (keys != nullptr) keys->Destroy();
  // Create makes entries after snapshots, so the pool exists whenever there are entries to drain
  // into it.
  if (entries != nullptr) {
    while (const std::optional<uintptr_t> snapshot = entries->TakeAny())
      snapshots->Give(reinterpret_cast<void*>(*snapshot));
    entries->Destroy();
  }
  if (snapshots != nullptr) snapshots->Destroy();
  owner.Free(groupRows);
  owner.Free(keyRows);
  owner.Free(this);
}

}  // namespace zrv::gl
