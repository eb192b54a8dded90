#include "opengl/kernel/device/shared_section.h"

#include <array>
#include <cstdio>
#include <utility>

#include "opengl/kernel/device/hardware_lock.h"

namespace zrv::gl {
namespace {

constexpr char kSectionName[] = "ZRVSHM";
constexpr char kMutexName[] = "ZRVSHM_MUTEX";
constexpr uint32_t kReservedBytes = 0x400000;

// The two objects are open while the process has a view. The hardware lock guards all three.
constinit HANDLE sectionMutex = nullptr;
constinit HANDLE signOfLife = nullptr;
constinit uint32_t viewCount = 0;

// An event that is never set. Its name goes when its process does, however that ends.
HANDLE CreateSignOfLife(uint32_t process) {
  std::array<char, 32> name;
  std::snprintf(name.data(), name.size(), "%s_USER_%X", kSectionName, process);
  SetLastError(ERROR_SUCCESS);
  return CreateEventA(nullptr, FALSE, FALSE, name.data());
}

bool HasDied(uint32_t process) {
  const HANDLE sign = CreateSignOfLife(process);
  if (sign == nullptr) return false;
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  CloseHandle(sign);
  return !existed;
}

void LeaveUsers() {
  if (--viewCount > 0) return;
  for (HANDLE* object : {&sectionMutex, &signOfLife}) {
    if (*object != nullptr) CloseHandle(std::exchange(*object, nullptr));
  }
}

bool JoinUsers() {
  if (viewCount++ == 0) {
    sectionMutex = CreateMutexA(nullptr, FALSE, kMutexName);
    signOfLife = CreateSignOfLife(GetCurrentProcessId());
  }
  if (sectionMutex != nullptr && signOfLife != nullptr) return true;
  LeaveUsers();
  return false;
}

// zrvdisp has freed their blocks, but it knows nothing of the section, where they would take up slots for good.
void RemoveRecordsOfTheDead(SharedSection& section) {
  uint32_t lastSeenAlive = GetCurrentProcessId();
  section.VisitRecords([&](VideoMemoryRecord& record) {
    if (record.ownerProcess != lastSeenAlive && HasDied(record.ownerProcess)) {
      section.RemoveRecord(record);
    } else {
      lastSeenAlive = record.ownerProcess;
    }
    return true;
  });
}

std::byte* EndOf(SectionFreeNode& node) { return reinterpret_cast<std::byte*>(&node + 1) + node.bytes; }

bool Touches(SectionFreeNode& node, const SectionFreeNode* following) {
  return EndOf(node) == reinterpret_cast<const std::byte*>(following);
}

void Absorb(SectionFreeNode& node, const SectionFreeNode& following) {
  node.bytes += sizeof following + following.bytes;
  node.next = following.next;
}

}  // namespace

SectionLock::SectionLock() {
  if (!KifAcquireHardwareLock()) return;
  // A process that died in the section leaves the mutex abandoned; the checks on offsets cover what it left half done.
  const DWORD result = sectionMutex != nullptr ? WaitForSingleObject(sectionMutex, INFINITE) : WAIT_FAILED;
  held_ = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
  if (!held_) KifReleaseHardwareLock();
}

SectionLock::~SectionLock() {
  if (!held_) return;
  ReleaseMutex(sectionMutex);
  KifReleaseHardwareLock();
}

bool SharedSection::Map() {
  const HardwareLock lock;
  if (!lock || !JoinUsers()) return false;
  if (const SectionLock section; section && MapAndInitialize()) {
    RemoveRecordsOfTheDead(*this);
    return true;
  }
  LeaveUsers();
  return false;
}

bool SharedSection::MapAndInitialize() {
  bool isNew = false;
  // A process short of address space makes do with a smaller view.
  for (uint32_t bytes = kReservedBytes; base_ == nullptr; bytes /= 2) {
    if (bytes < kCommittedBytes) return false;
    SetLastError(ERROR_SUCCESS);
    section_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_RESERVE, 0, bytes, kSectionName);
    if (section_ == nullptr) return false;
    isNew = GetLastError() != ERROR_ALREADY_EXISTS;
    base_ = static_cast<std::byte*>(MapViewOfFile(section_, FILE_MAP_ALL_ACCESS, 0, 0, isNew ? 0 : kCommittedBytes));
    if (base_ == nullptr) CloseView();
  }
  if (VirtualAlloc(base_, kCommittedBytes, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    CloseView();
    return false;
  }
  if (isNew) Header() = {kNoOffset, kNoOffset, {kNoOffset, kCommittedBytes - sizeof(SharedMemoryHeader)}};
  return true;
}

// The pages stay committed, since other views use them.
void SharedSection::CloseView() {
  if (base_ != nullptr) UnmapViewOfFile(std::exchange(base_, nullptr));
  CloseHandle(std::exchange(section_, nullptr));
}

void SharedSection::Unmap() {
  const HardwareLock lock;
  if (!lock || base_ == nullptr) return;
  CloseView();
  LeaveUsers();
}

int32_t SharedSection::OffsetOf(const void* address) const {
  return address != nullptr ? static_cast<int32_t>(static_cast<const std::byte*>(address) - base_) : kNoOffset;
}

uint32_t SharedSection::SlotOf(const VideoMemoryRecord& record) const { return OffsetOf(&record) / kSlotBytes; }

// Slots are cut from the end of the committed part, so they lie at multiples of their size. The header has the first.
SectionFreeNode* SharedSection::SlotAt(int64_t offset) const {
  if (offset < kSlotBytes || offset >= kCommittedBytes || offset % kSlotBytes != 0) return nullptr;
  return reinterpret_cast<SectionFreeNode*>(base_ + offset);
}

VideoMemoryRecord* SharedSection::RecordAt(int32_t offset) const {
  SectionFreeNode* slot = SlotAt(int64_t{offset} - int64_t{sizeof(SectionFreeNode)});
  return slot != nullptr ? reinterpret_cast<VideoMemoryRecord*>(slot + 1) : nullptr;
}

// A link that does not lead upwards ends the list, so no walk can go round for ever.
SectionFreeNode* SharedSection::NextFreeNode(const SectionFreeNode& node) const {
  const int32_t next = node.next;
  return next > OffsetOf(&node) ? SlotAt(next) : nullptr;
}

SectionFreeNode* SharedSection::TakeSlot() {
  SectionFreeNode* previous = nullptr;
  for (SectionFreeNode* node = &Header().freeList; node != nullptr;
       previous = std::exchange(node, NextFreeNode(*node))) {
    const uint32_t bytes = node->bytes;
    if (bytes >= kSlotBytes) {
      SectionFreeNode* last = SlotAt(int64_t{OffsetOf(node + 1)} + bytes - kSlotBytes);
      if (last != nullptr) node->bytes = bytes - kSlotBytes;
      return last;
    }
    if (previous != nullptr && bytes == sizeof(VideoMemoryRecord)) {
      previous->next = node->next;
      return node;
    }
  }
  return nullptr;
}

void SharedSection::ReturnSlot(SectionFreeNode& slot) {
  SectionFreeNode* before = &Header().freeList;
  SectionFreeNode* after = NextFreeNode(*before);
  while (after != nullptr && after < &slot) before = std::exchange(after, NextFreeNode(*after));

  slot = {OffsetOf(after), sizeof(VideoMemoryRecord)};
  before->next = OffsetOf(&slot);
  if (Touches(slot, after)) Absorb(slot, *after);
  if (Touches(*before, &slot)) Absorb(*before, slot);
}

VideoMemoryRecord* SharedSection::AddRecord() {
  SectionFreeNode* slot = TakeSlot();
  if (slot == nullptr) return nullptr;
  *slot = {0, sizeof(VideoMemoryRecord)};

  auto* record = reinterpret_cast<VideoMemoryRecord*>(slot + 1);
  VideoMemoryRecord* newest = RecordAt(Header().firstRecord);
  *record = {.previous = kNoOffset, .next = OffsetOf(newest)};
  (newest != nullptr ? newest->previous : Header().lastRecord) = OffsetOf(record);
  Header().firstRecord = OffsetOf(record);
  return record;
}

void SharedSection::RemoveRecord(VideoMemoryRecord& record) {
  VideoMemoryRecord* newer = RecordAt(record.previous);
  VideoMemoryRecord* older = RecordAt(record.next);
  (newer != nullptr ? newer->next : Header().firstRecord) = OffsetOf(older);
  (older != nullptr ? older->previous : Header().lastRecord) = OffsetOf(newer);
  record = {.previous = kNoOffset, .next = kNoOffset};
  ReturnSlot(*(reinterpret_cast<SectionFreeNode*>(&record) - 1));
}

}  // namespace zrv::gl
