/*
 * Keeps one private copy of each distinct program and names it by an id. Two hash tables lead to
 * the same pooled entries: Add goes by content hash, so that equal programs meet in one entry,
 * while Find and Release go by id. An entry belongs in both tables or in neither, which is why Add
 * undoes its earlier steps when a later one fails. The two functions at the end reach the table
 * through the context's device.
 */
#include "opengl/lwp/library/program_table.h"

#include <algorithm>
#include <cstring>

#include "opengl/lwp/containers/content_hash.h"
#include "opengl/lwp/library/device.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kEntriesPerExtent = 10;
constexpr uint32_t kBuckets = 100;
constexpr uint32_t kSpareNodes = 10;

// Only whole dwords take part in a program's identity.
std::span<const uint32_t> Identity(const uint32_t* words, uint32_t bytes) { return {words, bytes / 4}; }

LwpProgramEntry* EntryOf(uintptr_t value) { return reinterpret_cast<LwpProgramEntry*>(value); }

}  // namespace

LwpProgramTable* LwpProgramTable::Create(const LwpMemory& memory) {
  LwpProgramTable* table = memory.New<LwpProgramTable>();
  if (table == nullptr) return nullptr;
  *table = {.memory = memory,
            .entries = LwpPool::Create(memory, kEntriesPerExtent, sizeof(LwpProgramEntry)),
            .nextId = 1,
            .byId = LwpHashTable::Create(memory, kBuckets, kSpareNodes),
            .byContent = LwpHashTable::Create(memory, kBuckets, kSpareNodes)};
  if (table->entries == nullptr || table->byId == nullptr || table->byContent == nullptr) {
    table->Destroy();
    return nullptr;
  }
  return table;
}

// An equal program only gains a reference, so each successful Add needs its own Release. Bytes
// behind the last whole dword are copied but not compared: a 10-byte program is matched on its
// first 2 dwords alone.
uint32_t LwpProgramTable::Add(const uint32_t* words, uint32_t bytes) {
  const std::span<const uint32_t> identity = Identity(words, bytes);
  const uint32_t hash = LwpContentHash(identity, 0);
  // Equal hashes are only a hint: programs are one when their dwords are equal.
  const LwpMatches matches = byContent->FindAll(hash);
  for (uint32_t i = 0; i < matches.count; ++i) {
    LwpProgramEntry* entry = EntryOf(matches.Value(i));
    if (!std::ranges::equal(Identity(entry->program, entry->bytes), identity)) continue;
    ++entry->references;
    return entry->id;
  }

  auto* entry = static_cast<LwpProgramEntry*>(entries->Take());
  if (entry == nullptr) return 0;
  auto* copy = static_cast<uint32_t*>(memory.Allocate(bytes));
  if (copy == nullptr) {
    entries->Give(entry);
    return 0;
  }
  std::memcpy(copy, words, bytes);
  *entry = {.id = nextId, .program = copy, .dwords = bytes / 4, .bytes = bytes, .references = 1};
  const auto value = reinterpret_cast<uintptr_t>(entry);
  if (!byId->Insert(entry->id, value)) {
    memory.Free(copy);
    entries->Give(entry);
    return 0;
  }
  if (!byContent->Insert(hash, value)) {
    byId->Remove(entry->id);
    memory.Free(copy);
    entries->Give(entry);
    return 0;
  }
  // The id is used up only once both tables hold the entry, so a failed Add leaves the counter as
  // it was. Counting starts at 1 because 0 reports failure.
  ++nextId;
  return entry->id;
}

const LwpProgramEntry* LwpProgramTable::Find(uint32_t id) {
  const LwpListNode* node = byId->Find(id);
  return node != nullptr ? EntryOf(node->value) : nullptr;
}

LwpStatus LwpProgramTable::Release(uint32_t id) {
  const LwpListNode* node = byId->Find(id);
  if (node == nullptr) return LWP_ERROR_UNKNOWN_OBJECT;
  LwpProgramEntry* entry = EntryOf(node->value);
  if (--entry->references > 0) return LWP_OK;
  byId->Remove(id);
  // Programs of equal hash but other content share the key.
  byContent->RemovePair(LwpContentHash(Identity(entry->program, entry->bytes), 0), reinterpret_cast<uintptr_t>(entry));
  // The copy must last until here, since the hash that finds the content pair is computed from it.
  memory.Free(entry->program);
  entries->Give(entry);
  ++removals;
  return LWP_OK;
}

// Also clears away a table that Create could only half build, hence the null tests. Draining byId
// reaches each program once; byContent names the same entries, so it is destroyed without freeing
// programs again.
void LwpProgramTable::Destroy() {
  const LwpMemory owner = memory;
  if (byId != nullptr) {
    while (const std::optional<uintptr_t> value = byId->TakeAny()) {
      owner.Free(EntryOf(*value)->program);
    }
    byId->Destroy();
  }
  if (byContent != nullptr) byContent->Destroy();
  if (entries != nullptr) entries->Destroy();
  owner.Free(this);
}

uint32_t LwpAddProgram(LwpContext* context, const uint32_t* words, uint32_t bytes) {
  if (context == nullptr || words == nullptr || bytes == 0) return 0;
  return context->device->programs->Add(words, bytes);
}

LwpStatus LwpReleaseProgram(LwpContext* context, uint32_t id) {
  if (context == nullptr) return LWP_OK;
  return context->device->programs->Release(id);
}

}  // namespace zrv::gl
