// The device's store of the distinct blocks that links produced: each is kept once, by content, and put into video
// memory the first time a packet points at it.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/lwp/containers/hash_table.h"
#include "opengl/lwp/library/link_record.h"

namespace zrv::gl {

struct LwpBlockEntry {
  uint32_t references;  // Never lowered: blocks stay until the device goes.
  LwpVideoMemoryRecord memory;
  uint32_t* block;

  uint32_t Length() const { return block[0]; }
  const uint32_t* Payload() const { return block + 1; }
};

using LwpBlockList = std::array<LwpBlockEntry*, kLwpLinkBlocks>;

// One table for each register block and for each of the code and literal blocks, one for all fetch constants.
inline constexpr uint32_t kLwpBlockTables = 12;

struct LwpBlockCache {
  static LwpBlockCache* Create(const LwpClientCallbacks& client);

  // Takes over the record's blocks, or frees them with the record when there is no memory for the list.
  LwpBlockList* MakeBlockList(LwpLinkRecord* record);
  void GiveBack(LwpBlockList* list) { lists->Give(list); }
  // False when video memory ran out; the blocks that made it stay uploaded.
  bool Upload(const LwpBlockList& list);
  void Destroy();

  LwpMemory memory;
  LwpStatus (*allocateVideoMemory)(void*, uint32_t, uint32_t, LwpVideoMemoryRecord&);
  LwpStatus (*freeVideoMemory)(void*, const LwpVideoMemoryRecord&);
  std::array<LwpHashTable*, kLwpBlockTables> tables;
  std::array<uint32_t, kLwpBlockTables> uploads;
  LwpPool* lists;

 private:
  LwpBlockEntry* Intern(uint32_t table, uint32_t* block);
  bool Upload(uint32_t index, LwpBlockEntry& entry);
};

}  // namespace zrv::gl
