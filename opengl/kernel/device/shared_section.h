// The view of the section that the processes share, and the lock that keeps the others out while one changes it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "opengl/state/block_list.h"
#include "opengl/state/shared_section.h"

namespace zrv::gl {

struct KifDevice;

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

// What the contexts that share objects have in common.
struct SharedMemoryMapping {
  int32_t refCount = 1;
  SharedSection section;
  KifDevice* manager = nullptr;  // Owns the blocks; opened on first use.
  BlockList blocks;
};

}  // namespace zrv::gl
