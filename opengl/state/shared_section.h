// ZRVSHM: the section in which all processes list their video-memory allocations, so that one can evict another's.
// Any process can write to it, so no offset that is read from it is followed unchecked.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "common/address32.h"
#include "opengl/state/linear_block.h"

namespace zrv::gl {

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

// One view of the section. Everything but Map and Unmap needs a SectionLock.
class SharedSection {
 public:
  static constexpr uint32_t kCommittedBytes = 0x100000;
  static constexpr uint32_t kSlotBytes = sizeof(SectionFreeNode) + sizeof(VideoMemoryRecord);
  static constexpr uint32_t kMaxRecords = kCommittedBytes / kSlotBytes;

  [[nodiscard]] bool Map();
  void Unmap();

  // A zeroed record at the head of the list, or null when the section is full.
  VideoMemoryRecord* AddRecord();
  void RemoveRecord(VideoMemoryRecord& record);

  // Below kMaxRecords, and the same in every view.
  uint32_t SlotOf(const VideoMemoryRecord& record) const;

  // Calls `visit(record)`, oldest first, until it answers false. It may remove the record that it is given.
  template <typename Visitor>
  void VisitRecords(Visitor visit) {
    VideoMemoryRecord* record = RecordAt(Header().lastRecord);
    for (uint32_t steps = 0; record != nullptr && steps < kMaxRecords; ++steps) {
      VideoMemoryRecord* newer = RecordAt(record->previous);
      if (!visit(*record)) return;
      record = newer;
    }
  }

 private:
  bool MapAndInitialize();
  void CloseView();
  SharedMemoryHeader& Header() const { return *reinterpret_cast<SharedMemoryHeader*>(base_); }
  int32_t OffsetOf(const void* address) const;
  SectionFreeNode* SlotAt(int64_t offset) const;
  VideoMemoryRecord* RecordAt(int32_t offset) const;
  SectionFreeNode* NextFreeNode(const SectionFreeNode& node) const;
  SectionFreeNode* TakeSlot();
  void ReturnSlot(SectionFreeNode& slot);

  std::byte* base_ = nullptr;
  HANDLE section_ = nullptr;
};

// Keeps other threads and other processes out of the section: the hardware lock, and a named mutex inside it.
class [[nodiscard]] SectionLock {
 public:
  SectionLock();
  SectionLock(const SectionLock&) = delete;
  SectionLock& operator=(const SectionLock&) = delete;
  ~SectionLock();

  explicit operator bool() const { return held_; }

 private:
  bool held_ = false;
};

}  // namespace zrv::gl
