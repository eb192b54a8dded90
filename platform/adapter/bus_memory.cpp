/*
 * Keeps a map from bus frame number to host page, which attaching and detaching edit and lookups
 * search under one mutex.
 */
#include "platform/adapter/bus_memory.h"

#include <algorithm>

#include "platform/machine/low_memory.h"

namespace sim {

void BusMemory::Attach(uint32_t busAddress, uint8_t* pages, uint32_t pageCount) {
  std::lock_guard lock(mutex_);
  for (uint32_t page = 0; page < pageCount; ++page) pages_[busAddress / kPageSize + page] = pages + page * kPageSize;
}

void BusMemory::Detach(uint32_t busAddress, uint32_t pageCount) {
  std::lock_guard lock(mutex_);
  for (uint32_t page = 0; page < pageCount; ++page) pages_.erase(busAddress / kPageSize + page);
}

// The lock is taken here because PageAt takes none. With 4096-byte pages, 6000 bytes from page
// offset 4000 begin as a run of 96, which grows to 4192 and 8288 while the host pages adjoin, and
// is then cut to 6000.
std::span<uint8_t> BusMemory::Reach(uint32_t busAddress, uint32_t length) const {
  std::lock_guard lock(mutex_);
  uint8_t* page = PageAt(busAddress);
  if (page == nullptr) return {};
  uint8_t* first = page + busAddress % kPageSize;
  uint64_t run = kPageSize - busAddress % kPageSize;
  while (run < length && PageAt(busAddress + run) == first + run) run += kPageSize;
  return {first, std::min<uint64_t>(run, length)};
}

uint8_t* BusMemory::PageAt(uint64_t busAddress) const {
  const auto found = pages_.find(busAddress / kPageSize);
  return found == pages_.end() ? nullptr : found->second;
}

}  // namespace sim
