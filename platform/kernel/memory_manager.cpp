/*
 * Hands out blocks of memory below 4 GB and gives pages the frame numbers by which the bus reaches
 * them. Allocate maps a block, takes a run of frames for it and attaches them, and Free undoes
 * this. Pages outside blocks get a frame from Pin, counted per page in pinned_. Both draw on
 * TakeFrames, which must be called with mutex_ held.
 */
#include "platform/kernel/memory_manager.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>

#include "common/numeric.h"

namespace sim {
namespace {

// Frames run from 16 MB up to 2 GB, so a frame times the page size fits in 32 bits.
constexpr uint32_t kFirstFrame = 0x0100'0000 / kPageSize;
constexpr uint32_t kFrameLimit = 0x8000'0000 / kPageSize;
constexpr uint64_t kFirstHighFrame = (uint64_t{1} << 32) / kPageSize;
constexpr uint8_t kFreshMemoryPattern = 0xCD;

uintptr_t PageOf(const void* address) { return zrv::AlignDown(reinterpret_cast<uintptr_t>(address), kPageSize); }

uint32_t PageCount(const LowMemory& memory) {
  return static_cast<uint32_t>(zrv::DivideRoundingUp(memory.size(), kPageSize));
}

}  // namespace

uint8_t* MemoryManager::Allocate(size_t size) {
  constexpr size_t kLargestBlock = 256 << 20;
  if (size > kLargestBlock) return nullptr;
  // Addresses below 4 GB run out long before the host's memory does; the pool then answers null, as it would.
  std::optional<LowMemory> mapped;
  try {
    mapped.emplace(std::max<size_t>(size, 1));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  LowMemory memory = std::move(*mapped);
  uint8_t* bytes = memory.data();
  std::memset(bytes, kFreshMemoryPattern, size);

  std::lock_guard lock(mutex_);
  const uint32_t frame = TakeFrames(PageCount(memory));
  bus_.Attach(frame * kPageSize, bytes, PageCount(memory));
  blocks_.emplace(bytes, Block{std::move(memory), frame});
  return bytes;
}

void MemoryManager::Free(void* block) {
  std::lock_guard lock(mutex_);
  const Block& freed = blocks_.at(block);
  // Detach needs the block's frame and page count, so it comes before the erase, which destroys
  // `freed`.
  bus_.Detach(freed.firstFrame * kPageSize, PageCount(freed.memory));
  blocks_.erase(block);
}

const MemoryManager::Block* MemoryManager::BlockOf(const void* address) const {
  // Only the last block that starts at or before the address can hold it. The start of the page is
  // tested, so an address past the last byte but within the block's last page still counts.
  const auto after = blocks_.upper_bound(address);
  if (after == blocks_.begin()) return nullptr;
  const Block& block = std::prev(after)->second;
  return block.memory.Contains(reinterpret_cast<void*>(PageOf(address))) ? &block : nullptr;
}

bool MemoryManager::IsKernelBlock(const void* address) const {
  std::lock_guard lock(mutex_);
  return BlockOf(address) != nullptr;
}

// Frames are used in turn, each run followed by a gap, so that a stale bus address finds nothing for a long time.
uint32_t MemoryManager::TakeFrames(uint32_t count) {
  for (uint32_t found = 0; found < count;) {
    if (nextFrame_ < kFirstFrame || nextFrame_ + count > kFrameLimit) nextFrame_ = kFirstFrame;
    if (bus_.Reach((nextFrame_ + found) * kPageSize, 1).empty()) {
      ++found;
    } else {
      // Frame nextFrame_ + found is taken, so the search starts over behind it. With nextFrame_ at
      // 0x1000, a count of 3 and frame 0x1001 taken, it goes on at 0x1002.
      nextFrame_ += std::exchange(found, 0) + 1;
    }
  }
  return std::exchange(nextFrame_, nextFrame_ + count + 1);
}

uint64_t MemoryManager::Pin(const void* address) {
  std::lock_guard lock(mutex_);
  if (const Block* block = BlockOf(address)) {
    return block->firstFrame + (PageOf(address) - PageOf(block->memory.data())) / kPageSize;
  }
  PinnedPage& page = pinned_[PageOf(address)];
  // A new entry starts with zero pins. Only the first pin takes a frame; later ones answer the
  // same frame, even if UseHighFrames was called in between.
  if (page.pins++ == 0) {
    const uint32_t frame = TakeFrames(1);
    page.frame = highFrames_ ? kFirstHighFrame + frame : frame;
    if (!highFrames_) bus_.Attach(frame * kPageSize, reinterpret_cast<uint8_t*>(PageOf(address)), 1);
  }
  return page.frame;
}

void MemoryManager::Unpin(const void* address) {
  std::lock_guard lock(mutex_);
  const auto page = pinned_.find(PageOf(address));
  if (page == pinned_.end() || --page->second.pins != 0) return;
  if (page->second.frame < kFirstHighFrame) bus_.Detach(static_cast<uint32_t>(page->second.frame * kPageSize), 1);
  pinned_.erase(page);
}

uint64_t MemoryManager::PhysicalAddress(const void* address) {
  std::lock_guard lock(mutex_);
  const auto page = pinned_.find(PageOf(address));
  // Pin locks mutex_ again, hence the recursive mutex. A block's own frame wins over an entry that
  // pinned_ still has for memory that lay at that address before.
  const uint64_t frame = page != pinned_.end() && BlockOf(address) == nullptr ? page->second.frame : Pin(address);
  return frame * kPageSize + reinterpret_cast<uintptr_t>(address) % kPageSize;
}

// The host kernel answers a bad address with an error where a load would crash. The raw call bypasses the sanitizer.
bool MemoryManager::IsReadable(const void* address) {
  static const int sink = memfd_create("probe", MFD_CLOEXEC);
  return syscall(SYS_pwrite64, sink, address, 1, 0) == 1;
}

}  // namespace sim
