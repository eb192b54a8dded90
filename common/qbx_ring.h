// The direct ring: what a QBX client that writes the engine's ring itself shares with zrvdisp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/address32.h"
#include "common/qbx.h"

namespace zrv {

inline constexpr uint32_t kMaxRingRegions = 64;

// Every word of the next three records is written by both sides, or by the engine: access them atomically.
struct RingLockPage {
  static constexpr uint32_t kWriting = 0x80000000;

  uint32_t lockWord;  // 0 free; a ring client id while that client owns the ring, with kWriting while it writes.
  std::array<uint32_t, 15> reserved1;
  uint32_t readOffset;  // In dwords.
  uint32_t writeOffset;
  Timestamp lastTimestamp;  // Of the newest submission; the owner of the ring lock advances it.
  std::array<uint32_t, 8> reserved20;
  std::array<uint32_t, kMaxRingRegions> regionOwners;
  std::array<Timestamp, kMaxRingRegions> regionLastUse;
};
static_assert(offsetof(RingLockPage, readOffset) == 0x40 && offsetof(RingLockPage, regionOwners) == 112);
static_assert(offsetof(RingLockPage, regionLastUse) == 368 && sizeof(RingLockPage) == 880);

struct RingProgressRecord {
  Timestamp read;       // The first progress timestamp.
  Timestamp completed;  // The second.
};
static_assert(sizeof(RingProgressRecord) == 16);

struct RingControlBlock {
  static constexpr uint32_t kBusy = 0x80000000;

  std::array<uint32_t, 76> reserved0;
  uint32_t flush;  // Read and written back to push pending writes out.
  std::array<uint32_t, 376> reserved77;
  uint32_t writePointer;
  std::array<uint32_t, 40> reserved454;
  uint32_t status;
};
static_assert(offsetof(RingControlBlock, flush) == 0x130 && offsetof(RingControlBlock, writePointer) == 0x714);
static_assert(offsetof(RingControlBlock, status) == 0x7B8);

// A command buffer that clients claim and reuse without an escape.
struct RingRegionRecord {
  Address32<uint32_t> owner{};     // In the lock page.
  Address32<Timestamp> lastUse{};  // In the lock page.
  uint32_t handle = 0;
  Address32<uint32_t> cpuAddress{};
  uint32_t bytes = 0;
  uint32_t gpuAddress = 0;
  std::array<uint32_t, 2> reserved{};
};
static_assert(sizeof(RingRegionRecord) == 32);

struct RingLockRecord {
  uint32_t size = sizeof(RingLockRecord);
  uint32_t client = 0;
  uint32_t event = 0;  // Signalled by the client when it gives up a ring lock that the driver has asked for.
  // The rest is the reply.
  Address32<RingLockPage> lockPage{};
  Address32<RingProgressRecord> progress{};
  Address32<RingControlBlock> control{};
  Address32<uint32_t> ringBase{};
  uint32_t ringClientId = 0;
  uint32_t regionCount = 0;
  std::array<RingRegionRecord, kMaxRingRegions> regions{};
  std::array<uint32_t, 3> reserved{};
};
static_assert(sizeof(RingLockRecord) == 2096);

struct ClipRectangle {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// Asks for the ring lock and the clip list of the bound window. On success the driver has taken the lock for the
// client.
struct ContextUpdateRecord {
  static constexpr uint32_t kClipToWindow = 0x200000;

  uint32_t size = sizeof(ContextUpdateRecord);
  uint32_t client = 0;
  uint32_t flags = 0;
  uint32_t capacity = 0;  // Rectangles that the client has room for.
  // The rest is the reply.
  uint32_t ringDwords = 0;
  uint32_t alignmentMask = 0;
  int32_t clipCount = 0;  // Negative: the client is not clipped.
  uint32_t secondClipCount = 0;
};
static_assert(sizeof(ContextUpdateRecord) == 32);

// The reply is the record, one spare dword, and the rectangles. Its stated size ends one dword before the last
// rectangle that `capacity` allows would, so the driver can return one rectangle fewer.
inline constexpr size_t kContextUpdateClipOffset = 36;
constexpr size_t ContextUpdateReplySize(uint32_t capacity) { return (size_t{capacity} + 2) * sizeof(ClipRectangle); }

}  // namespace zrv
