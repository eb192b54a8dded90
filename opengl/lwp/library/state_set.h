// A state set: the state words of one draw configuration in dirty groups, the constant banks of its two programs, and
// what its last commit left for the next one.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "opengl/lwp/library/block_cache.h"
#include "opengl/lwp/library/state_layout.h"
#include "opengl/lwp/lwp.h"

namespace zrv::gl {

struct LwpConstantBank {
  uint32_t size;  // In vectors.
  uint32_t groupSize;
  uint32_t markCount;
  Vec4* data;
  uint32_t* marks;  // Non-zero: the group of vectors is to be loaded.
};

// What a commit of a set that changed nothing writes: the packets of its last commit less the bank constants.
struct LwpRepeatPackets {
  uint32_t* packets;
  uint32_t capacity;
  uint32_t dwords;  // 0: none kept.
};

// The program ids that an emit of the set found registered, and the program table's removals then.
struct LwpCheckedPrograms {
  bool valid;
  uint32_t vertex;
  uint32_t pixel;
  uint32_t removals;
};

struct LwpStateSet {
  LwpContext* context;
  uint32_t key;  // In the context's object list.
  uint32_t kind;
  std::array<LwpConstantBank, kLwpBankSlots> banks;
  LwpClientCallbacks client;
  uint32_t* words;
  uint32_t* dirty;  // One mark per group; non-zero means dirty.
  uint32_t* packedKey;
  // The blocks of the last commit; their entries live as long as the device.
  LwpBlockList blocks;
  bool committed;
  // Evictions since the last commit may have given the ids of the packed key to other content.
  uint32_t evictionsSeen;
  LwpRepeatPackets repeat;
  LwpCheckedPrograms checked;
  std::array<LwpVideoMemoryRecord, 3> surfaces;  // Never filled: their packets carry address 0.
};

inline uint32_t LwpGroupOf(uint32_t word) { return kLwpWordDescriptors[word].group; }

// Whether no mark of the array is set: four independent lanes of eight bytes, as the arrays are short and most often
// all clear.
inline bool LwpNoneMarked(const uint32_t* marks, uint32_t count) {
  std::array<uint64_t, 4> lanes{};
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    for (uint32_t lane = 0; lane < 4; ++lane) {
      uint64_t pair;
      std::memcpy(&pair, marks + i + 2 * lane, sizeof pair);
      lanes[lane] |= pair;
    }
  }
  uint64_t any = lanes[0] | lanes[1] | lanes[2] | lanes[3];
  for (; i < count; ++i) any |= marks[i];
  return any == 0;
}

// Every writer marks the group of the word it changes, or the next commit does not see the change.
inline void LwpWriteStateWord(LwpStateSet& set, uint32_t word, uint32_t value) {
  set.words[word] = value;
  set.dirty[LwpGroupOf(word)] = 1;
}

LwpStateSet* LwpCreateStateSet(LwpContext* context, uint32_t kind);
LwpStatus LwpDestroyStateSet(LwpContext* context, LwpStateSet* set);
// Answers LWP_ERROR_UNKNOWN_OBJECT for a range that leaves the bank.
LwpStatus LwpSetConstants(LwpStateSet* set, uint32_t first, uint32_t bank, const Vec4* vectors, uint32_t count);

// Frees the set's storage; it must be out of its context's list.
void FreeStateSet(LwpStateSet& set);

}  // namespace zrv::gl
