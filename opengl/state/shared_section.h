// ZRVSHM: the section in which all processes list their video-memory allocations, so that one can evict another's.
// Any process can write to it, so no offset that is read from it is followed unchecked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/address32.h"

namespace zrv::gl {

enum class Placement : uint32_t;  // Named in memory_placement.h.

inline constexpr int32_t kNoOffset = -1;

// Followed by `bytes` free bytes. The nodes are linked in address order.
struct SectionFreeNode {
  int32_t next;
  uint32_t bytes;
};

struct SharedMemoryHeader {
  int32_t firstRecord;  // The newest.
  int32_t lastRecord;
  SectionFreeNode freeList;
};
static_assert(sizeof(SharedMemoryHeader) == 16);

struct VideoMemoryRecord {
  static constexpr uint32_t kPlacementMask = 0x7;
  static constexpr uint32_t kOnePin = 0x100;
  static constexpr uint32_t kOnlyCopy = 7;  // Of inUse: the owner has to save the contents before they go.

  bool HasMemory() const { return handle != 0; }
  bool IsPinned() const { return state >= kOnePin; }
  Placement GetPlacement() const { return static_cast<Placement>(state & kPlacementMask); }

  int32_t previous;
  int32_t next;
  Address32<std::byte> cpuAddress;
  uint32_t gpuAddress;
  uint32_t size;
  uint32_t state;   // The placement and the pin count.
  uint32_t inUse;   // The owning subsystem's word; at 0 the memory may be taken back at any time.
  uint32_t handle;  // Of the heap block.
  // The owner's callbacks, context, key and fences stay in its own memory, under this number.
  uint32_t ownerEntry;
  uint32_t reserved36;
  uint32_t ownerProcess;
  uint32_t reserved44[3];
};
static_assert(sizeof(VideoMemoryRecord) == 56 && offsetof(VideoMemoryRecord, ownerProcess) == 40);

}  // namespace zrv::gl
