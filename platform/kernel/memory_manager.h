// Kernel memory, and the physical addresses by which the adapter reaches system memory.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "platform/adapter/bus_memory.h"
#include "platform/machine/low_memory.h"

namespace sim {

class MemoryManager {
 public:
  explicit MemoryManager(BusMemory& bus) : bus_(bus) {}

  // Physically contiguous, below 4 GB, and filled with a pattern: no caller may count on zeroes.
  uint8_t* Allocate(size_t size);
  void Free(void* block);
  bool IsKernelBlock(const void* address) const;

  // Puts the page that holds `address` on the bus, until as many Unpin calls, and answers its frame number.
  // Neighbouring pages outside kernel blocks never get neighbouring frames.
  uint64_t Pin(const void* address);
  void Unpin(const void* address);
  // Pins a page for good unless it has a frame already.
  uint64_t PhysicalAddress(const void* address);

  // Pages pinned from now on lie above 4 GB, out of the adapter's reach.
  void UseHighFrames(bool high) { highFrames_ = high; }

  static bool IsReadable(const void* address);

 private:
  struct Block {
    LowMemory memory;
    uint32_t firstFrame;
  };
  struct PinnedPage {
    uint64_t frame;
    uint32_t pins;
  };

  const Block* BlockOf(const void* address) const;
  uint32_t TakeFrames(uint32_t count);

  BusMemory& bus_;
  mutable std::recursive_mutex mutex_;
  std::map<const void*, Block> blocks_;
  std::map<uintptr_t, PinnedPage> pinned_;
  uint32_t nextFrame_ = 0;
  bool highFrames_ = false;
};

}  // namespace sim
