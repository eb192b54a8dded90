// System memory as a bus master sees it: only pages that the kernel has pinned or put into the AGP aperture.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <unordered_map>

namespace sim {

class BusMemory {
 public:
  // Addresses are multiples of the page size.
  void Attach(uint32_t busAddress, uint8_t* pages, uint32_t pageCount);
  void Detach(uint32_t busAddress, uint32_t pageCount);

  // The leading bytes of a range that are present and lie together on the host. Empty if its first byte is absent.
  std::span<uint8_t> Reach(uint32_t busAddress, uint32_t length) const;

 private:
  uint8_t* PageAt(uint64_t busAddress) const;

  mutable std::mutex mutex_;
  std::unordered_map<uint64_t, uint8_t*> pages_;  // By frame number.
};

}  // namespace sim
