/*
 * Stores link results by content, so that blocks with equal payloads share one entry.
 * MakeBlockList empties a link record and passes its blocks to Intern, which searches the table
 * for that position and returns the entry to use. Upload later walks a list and fills the video
 * memory record of entries that have none. Entries belong to the tables and not to the lists, so
 * giving a list back frees no block; Destroy does.
 */
#include "opengl/lwp/library/block_cache.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "opengl/lwp/containers/content_hash.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kBuckets = 100;
constexpr uint32_t kSpareNodes = 1;
constexpr uint32_t kListsPerExtent = 100;
constexpr uint32_t kAlignment = 32;

// Positions 0 to 10 have a table each and 11 to 42 share table 11, so equal fetch constants in
// different slots become one entry.
uint32_t TableOf(uint32_t index) { return std::min(index, kLwpFirstFetchBlock); }

std::span<const uint32_t> Content(const uint32_t* block) { return {block + 1, block[0]}; }

bool SameContent(const uint32_t* a, const uint32_t* b) { return std::ranges::equal(Content(a), Content(b)); }

// Register blocks are read by the engine in whole groups of eight registers.
uint32_t UploadDwords(uint32_t index, uint32_t length) {
  // A group is added even when the length is already a whole number of groups: 20 registers
  // reserve 24 dwords, 32 reserve 40.
  return index < kLwpRegisterBlocks ? length / 8 * 8 + 8 : length;
}

}  // namespace

LwpBlockCache* LwpBlockCache::Create(const LwpClientCallbacks& client) {
  const LwpMemory memory = LwpMemory::Of(client);
  LwpBlockCache* cache = memory.New<LwpBlockCache>();
  if (cache == nullptr) return nullptr;
  *cache = {.memory = memory,
            .allocateVideoMemory = client.AllocateVideoMemory,
            .freeVideoMemory = client.FreeVideoMemory,
            .lists = LwpPool::Create(memory, kListsPerExtent, sizeof(LwpBlockList))};
  bool ready = cache->lists != nullptr;
  for (LwpHashTable*& table : cache->tables) {
    ready = ready && (table = LwpHashTable::Create(memory, kBuckets, kSpareNodes)) != nullptr;
  }
  if (!ready) {
    cache->Destroy();
    return nullptr;
  }
  return cache;
}

// Equal hashes are only a hint: two blocks are one entry when their payloads are equal.
LwpBlockEntry* LwpBlockCache::Intern(uint32_t table, uint32_t* block) {
  LwpHashTable& entries = *tables[table];
  const uint32_t hash = LwpContentHash(Content(block), 0);
  const LwpMatches matches = entries.FindAll(hash);
  LwpBlockEntry* entry = nullptr;
  for (uint32_t i = 0; i < matches.count && entry == nullptr; ++i) {
    auto* candidate = reinterpret_cast<LwpBlockEntry*>(matches.Value(i));
    if (SameContent(candidate->block, block)) entry = candidate;
  }
  if (entry != nullptr) {
    // The entry found has its own copy, so the duplicate goes. When Intern returns null, the block
    // is still the caller's to free.
    memory.Free(block);
  } else {
    entry = memory.New<LwpBlockEntry>();
    if (entry == nullptr) return nullptr;
    entry->block = block;
    if (!entries.Insert(hash, reinterpret_cast<uintptr_t>(entry))) {
      memory.Free(entry);
      return nullptr;
    }
  }
  ++entry->references;
  return entry;
}

LwpBlockList* LwpBlockCache::MakeBlockList(LwpLinkRecord* record) {
  auto* list = static_cast<LwpBlockList*>(lists->Take());
  bool complete = list != nullptr;
  // Runs to the end even after a failure, because the blocks not yet interned must still be freed.
  // Those interned before it stay in their tables.
  for (uint32_t i = 0; i < kLwpLinkBlocks; ++i) {
    uint32_t* block = std::exchange(record->blocks[i], nullptr);
    // A program that was not compiled has empty code.
    if (block == nullptr) block = memory.NewArray<uint32_t>(1);
    LwpBlockEntry* entry = complete && block != nullptr ? Intern(TableOf(i), block) : nullptr;
    if (entry == nullptr) memory.Free(block);
    complete = complete && entry != nullptr;
    if (list != nullptr) (*list)[i] = entry;
  }
  memory.Free(record);
  if (!complete && list != nullptr) {
    lists->Give(list);
    return nullptr;
  }
  return list;
}

bool LwpBlockCache::Upload(uint32_t index, LwpBlockEntry& entry) {
  LwpVideoMemoryRecord& memoryRecord = entry.memory;
  const uint32_t bytes = 4 * UploadDwords(index, entry.Length()) + kAlignment;
  LwpVideoMemoryRecord granted{};
  if (allocateVideoMemory(memory.clientData, bytes, kLwpLocalMemory, granted) != LWP_OK) return false;
  const auto cpu = reinterpret_cast<uintptr_t>(granted.cpuAddress);
  // Rounds to the next multiple of 32 strictly above the address: 0x1000 and 0x1004 both become
  // 0x1020. The shift is at most 32 bytes, which the extra kAlignment in the request covers.
  granted.alignedCpuAddress = reinterpret_cast<std::byte*>((cpu + kAlignment) & ~uintptr_t{kAlignment - 1});
  granted.alignedCardAddress = (granted.cardAddress + kAlignment) & ~(kAlignment - 1);
  std::memcpy(granted.alignedCpuAddress, entry.Payload(), 4 * size_t{entry.Length()});
  // Stored after success, so a failed request leaves the handle zero and a later call tries again.
  memoryRecord = granted;
  ++uploads[TableOf(index)];
  return true;
}

bool LwpBlockCache::Upload(const LwpBlockList& list) {
  // Literal and fetch blocks lie past the vertex code and need no upload: their values are copied
  // into the packets.
  for (uint32_t i = 0; i <= kLwpVertexCodeBlock; ++i) {
    if (list[i]->memory.handle == 0 && !Upload(i, *list[i])) return false;
  }
  return true;
}

void LwpBlockCache::Destroy() {
  // Copied out because memory is a member of the object freed at the end.
  const LwpMemory owner = memory;
  for (LwpHashTable* table : tables) {
    if (table == nullptr) continue;
    while (const std::optional<uintptr_t> value = table->TakeAny()) {
      auto* entry = reinterpret_cast<LwpBlockEntry*>(*value);
      if (entry->memory.handle != 0) freeVideoMemory(owner.clientData, entry->memory);
      owner.Free(entry->block);
      owner.Free(entry);
    }
    table->Destroy();
  }
  if (lists != nullptr) lists->Destroy();
  owner.Free(this);
}

}  // namespace zrv::gl
