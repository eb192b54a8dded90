// The description of the adapter's memory pools, which the miniport and the display driver share by address, and the
// records of the miniport's private memory requests.
#pragma once

#include <array>
#include <cstdint>

#include "common/flags.h"

namespace zrv {

enum class MemoryPool : uint32_t {
  kAgp = 0,
  kVisibleVideo = 1,
  kHiddenVideo = 2,  // Beyond the aperture, so only the chip can reach it.
  kPciGart = 3,
  kWriteBack = 4,
};
inline constexpr uint32_t kMemoryPoolCount = 6;

struct PoolRecord {
  static constexpr uint64_t kNoBusAddress = ~uint64_t{0};
  static constexpr uint32_t kNoChipAddress = ~uint32_t{0};
  static constexpr uintptr_t kPresentButUnmapped = 1;  // The virtual address of the hidden pool.

  uint64_t busAddress = kNoBusAddress;
  void* virtualAddress = nullptr;
  uint32_t size = 0;
  uint32_t chipAddress = kNoChipAddress;  // Where the block starts in the chip's address space.
  PoolRecord* next = nullptr;
  uint32_t flag = 0;  // 1 once set up; for the AGP pool, 1 when the memory is cached.
};

struct ReservedRange {
  ReservedRange* next;
  uint32_t start;
  uint32_t length;
};

struct MemoryManagerRecord {
  static constexpr uint32_t kInitialFlags = 0x14;
  static constexpr uint32_t kContentsLostFlags = 0x3;  // Set when the adapter leaves the on state.
  static constexpr uint32_t kVersion = 0x3700730;

  std::array<PoolRecord, kMemoryPoolCount> pools{};
  ReservedRange* reservedRanges = nullptr;
  uint32_t agpRate = 0;
  uint32_t flags = 0;
  uint32_t agpCommitCount = 0;                     // Pages committed from the start of the AGP pool.
  void (*notify)(MemoryManagerRecord&) = nullptr;  // Called when the contents are lost.
  uint32_t version = 0;

  PoolRecord& operator[](MemoryPool pool) { return pools[ToUnderlying(pool)]; }
  const PoolRecord& operator[](MemoryPool pool) const { return pools[ToUnderlying(pool)]; }
};

struct MemoryManagerView {
  MemoryManagerRecord* manager;
  uint32_t viewNumber;  // Counts from 1.
};

struct VideoMemoryInfo {
  uint32_t reservedSize;
  uint32_t reserved0;
  uint32_t reservedBase;
  uint32_t agpSize;
  uint32_t reserved1;
};
static_assert(sizeof(VideoMemoryInfo) == 20);

struct AgpRange {
  uint32_t offset;
  uint32_t length;
};

// IOCTL_ZRV_ALLOCATE_GART_MEMORY also takes the size alone. Its reply, a PoolRecord, is what frees the block again.
struct GartMemoryRequest {
  uint32_t size;
  uint32_t chipAddress;  // 0 for anywhere.
};

// Maps and unmaps pool or AGP memory in the calling process.
struct PoolMappingRequest {
  uint32_t reserved;
  uint32_t offset;
  uint32_t size;
  void* address;     // To map pool: its kernel address. To map AGP memory: the process. To unmap: the user address.
  void* agpContext;  // To unmap: what the reply gave.
};

struct PoolMappingReply {
  uint32_t offset;
  uint32_t size;
  void* userAddress;
  void* agpContext;  // Null when the memory was mapped as pool.
};

// The output of IOCTL_ZRV_MAP_FRAME_BUFFER, which maps the registers, and the input of its counterpart.
struct ProcessMapping {
  void* process;
  void* address;
};

struct PageLockRequest {
  void* userAddress;
  uint32_t length;
  uint32_t* pages;  // Receives the physical address of every page that the range touches.
};

enum class BufferLockMode : uint32_t { kPhysicalRuns = 0x1, kGartFill = 0x2 };

struct BufferLockRequest {
  void* userAddress;
  void* lock;  // From an earlier reply; null to lock the buffer now.
  uint32_t position;
  uint32_t size;
  Flags<BufferLockMode> mode;
  uint32_t gartEntry;    // Counted from the start of the window's reserved region...
  uint32_t gartAddress;  // ...and the chip address of that entry.
};

struct BufferLockReply {
  void* lock;
  uint32_t nextPosition;
  uint32_t address;
  uint32_t runLength;
  Flags<BufferLockMode> mode;
  uint32_t status;
};

struct BufferUnlockRequest {
  void* lock;
  uint32_t reserved;
};

struct AddressWalk {
  uintptr_t start;
  uint32_t reserved0;
  uint32_t stride;
  uint32_t reserved1;
  uint32_t count;
};

// Memory that the display driver sets aside for the MM library.
struct MultimediaPool {
  uint32_t requested;
  uint32_t available;
  uint8_t* base;
  uint32_t given;
};

struct MultimediaPoolsRecord {
  uint32_t started;
  MultimediaPool agp;
  MultimediaPool system;
  MultimediaPool video;
};

}  // namespace zrv
