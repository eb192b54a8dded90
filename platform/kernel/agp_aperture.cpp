/*
 * Hands out stretches of the aperture by first fit and backs each with its own block of memory.
 * Reserving only claims bus addresses. Committing opens the pages to the processor and attaches
 * them to the bus, and decommitting reverses both steps. The mutex guards the list of ranges.
 */
#include "platform/kernel/agp_aperture.h"

#include "common/numeric.h"
#include "platform/adapter/adapter.h"

namespace sim {

// Walks the sorted ranges until the gap before the next one is big enough. With pages 0–1 and 5
// taken, a request for 3 pages lands at page 2, and one for 4 goes on to page 6.
AgpAperture::Range* AgpAperture::Reserve(uint32_t pages) {
  std::lock_guard lock(mutex_);
  // Widened before multiplying, so a huge page count cannot wrap to a small size.
  const uint64_t size = uint64_t{pages} * kPageSize;
  uint32_t address = Adapter::kAgpApertureBase;
  auto next = ranges_.begin();
  for (; next != ranges_.end() && next->busAddress - address < size; ++next) {
    address = next->busAddress + next->pages * kPageSize;
  }
  if (pages == 0 || !zrv::RangeFits(address - Adapter::kAgpApertureBase, size, Adapter::kAgpApertureSize))
    return nullptr;
  // Inserting before `next` keeps the list sorted. List nodes do not move, so the pointer stays
  // valid until Release.
  return &*ranges_.insert(next, Range{address, pages, LowMemory(size, LowMemory::Access::kNone)});
}

void AgpAperture::Release(const Range& range) {
  std::lock_guard lock(mutex_);
  // Detached first, because erasing the range destroys the memory the bus refers to.
  bus_.Detach(range.busAddress, range.pages);
  ranges_.remove_if([&](const Range& each) { return &each == &range; });
}

bool AgpAperture::Commit(const Range& range, uint32_t firstPage, uint32_t pages) {
  if (!zrv::RangeFits(firstPage, pages, range.pages)) return false;
  const uint32_t offset = firstPage * kPageSize;
  range.memory.Protect(offset, pages * kPageSize, LowMemory::Access::kReadWrite);
  // Attached only after the pages are accessible; Decommit goes the other way round.
  bus_.Attach(range.busAddress + offset, range.memory.data() + offset, pages);
  return true;
}

bool AgpAperture::Decommit(const Range& range, uint32_t firstPage, uint32_t pages) {
  if (!zrv::RangeFits(firstPage, pages, range.pages)) return false;
  const uint32_t offset = firstPage * kPageSize;
  bus_.Detach(range.busAddress + offset, pages);
  range.memory.Protect(offset, pages * kPageSize, LowMemory::Access::kNone);
  return true;
}

bool AgpAperture::IsCommitted(const Range& range, uint32_t firstPage, uint32_t pages) const {
  // A partly attached stretch reaches fewer bytes than asked for and so counts as not committed.
  return zrv::RangeFits(firstPage, pages, range.pages) &&
         bus_.Reach(range.busAddress + firstPage * kPageSize, pages * kPageSize).size() == pages * kPageSize;
}

std::optional<uint32_t> AgpAperture::BusAddressOf(const void* address) const {
  std::lock_guard lock(mutex_);
  for (const Range& range : ranges_) {
    if (!range.memory.Contains(address)) continue;
    return range.busAddress + static_cast<uint32_t>(static_cast<const uint8_t*>(address) - range.memory.data());
  }
  return std::nullopt;
}

}  // namespace sim
