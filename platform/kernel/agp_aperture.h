// The host bridge's AGP aperture. Neither the adapter nor the processor can reach a page that is not committed.
#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <optional>

#include "platform/adapter/bus_memory.h"
#include "platform/machine/low_memory.h"

namespace sim {

class AgpAperture {
 public:
  struct Range {
    uint32_t busAddress;
    uint32_t pages;
    LowMemory memory;
  };

  explicit AgpAperture(BusMemory& bus) : bus_(bus) {}

  // Null when the aperture has no room.
  Range* Reserve(uint32_t pages);
  void Release(const Range& range);

  // All three answer false for pages outside the range.
  bool Commit(const Range& range, uint32_t firstPage, uint32_t pages);
  bool Decommit(const Range& range, uint32_t firstPage, uint32_t pages);
  bool IsCommitted(const Range& range, uint32_t firstPage, uint32_t pages) const;

  std::optional<uint32_t> BusAddressOf(const void* address) const;

 private:
  BusMemory& bus_;
  mutable std::mutex mutex_;
  std::list<Range> ranges_;  // By address.
};

}  // namespace sim
