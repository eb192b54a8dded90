#include "kernel/display/qbx/heap.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "kernel/display/qbx/ring.h"

namespace zrv::disp {

void Heap::Retire::operator()(Extent* extent) const {
  Heap& heap = extent->heap;
  extent->retired = true;
  extent->lastUse = heap.ring_.LastSubmitted();
  extent->nextRetired = std::exchange(heap.retired_, extent);
  ++heap.retiredCount_;
}

namespace {

constexpr uint32_t kMostSpares = 8;

}  // namespace

Heap::~Heap() {
  while (lowest_ != nullptr) delete std::exchange(lowest_, lowest_->next);
  while (spares_ != nullptr) delete std::exchange(spares_, spares_->next);
}

Heap::Extent* Heap::Insert(uint32_t offset, uint32_t bytes, Extent* above) {
  Extent* const below = above != nullptr ? above->previous : highest_;
  Extent* extent;
  if (spares_ == nullptr) {
    extent = new Extent{{}, *this, offset, bytes, above, below};
    if (extent == nullptr) return nullptr;
  } else {
    Extent* spare = std::exchange(spares_, spares_->next);
    --spareCount_;
    std::destroy_at(spare);
    extent = ::new (spare) Extent{{}, *this, offset, bytes, above, below};
  }
  (below != nullptr ? below->next : lowest_) = extent;
  (above != nullptr ? above->previous : highest_) = extent;
  return extent;
}

void Heap::Unlink(Extent* extent) {
  // A gap opens where the extent lay: the gaps above the one that the last search from the top took may now fit.
  if (topSearch_.above != nullptr && extent->offset >= topSearch_.above->offset) topSearch_ = {};
  (extent->previous != nullptr ? extent->previous->next : lowest_) = extent->next;
  (extent->next != nullptr ? extent->next->previous : highest_) = extent->previous;
}

void Heap::Recycle(Extent* extent) {
  if (spareCount_ == kMostSpares) {
    delete extent;
    return;
  }
  extent->next = std::exchange(spares_, extent);
  ++spareCount_;
}

void Heap::Cover(uint32_t gpuBase, void* kernelBase, uint32_t bytes) {
  gpuBase_ = gpuBase;
  kernelBase_ = static_cast<std::byte*>(kernelBase);
  bytes_ = bytes;
  topSearch_ = {};
}

template <typename Visitor>
void Heap::ForEachGap(Visitor visit) {
  uint32_t start = 0;
  for (Extent* extent = lowest_; extent != nullptr; extent = extent->next) {
    if (extent->offset > start) visit(extent, start, extent->offset);
    start = extent->offset + extent->bytes;
  }
  if (bytes_ > start) visit(nullptr, start, bytes_);
}

Heap::Usage Heap::Measure() {
  ReclaimRetired();
  Usage usage;
  ForEachGap([&usage](Extent*, uint32_t start, uint32_t end) {
    usage.freeBytes += end - start;
    usage.largestFreeRange = std::max(usage.largestFreeRange, end - start);
  });
  return usage;
}

// The extents that the engine is done with are taken back first, from their own list, so that a gap that one leaves
// counts with its neighbours. A range from the top is the highest that fits, and the walk for it starts at the top,
// or below the gaps that the last search from the top found too small while none of them has grown since: a request
// at least as large and as aligned fits none of them either.
Heap::Range Heap::TryAllocate(uint32_t bytes, uint32_t alignment, End end) {
  if (bytes == 0) return {};
  ReclaimRetired();

  Extent* above = nullptr;
  uint32_t offset = 0;
  bool found = false;
  const auto fits = [&](Extent* ending, uint32_t gapStart, uint32_t gapEnd) {
    const uint64_t lowest = AlignUp<uint64_t>(gapStart, alignment);
    if (!RangeFits(lowest, bytes, gapEnd)) return false;
    above = ending;
    offset = end == End::kBottom ? static_cast<uint32_t>(lowest) : AlignDown(gapEnd - bytes, alignment);
    return found = true;
  };
  if (end == End::kBottom) {
    uint32_t start = 0;
    for (Extent* extent = lowest_; extent != nullptr && !found; extent = extent->next) {
      if (extent->offset > start) fits(extent, start, extent->offset);
      start = extent->offset + extent->bytes;
    }
    if (!found && bytes_ > start) fits(nullptr, start, bytes_);
  } else {
    const bool skips = topSearch_.above != nullptr && bytes >= topSearch_.bytes && alignment >= topSearch_.alignment;
    const auto search = [&](Extent* start) {
      uint32_t gapEnd = start != nullptr ? start->offset : bytes_;
      for (Extent* extent = start != nullptr ? start->previous : highest_; extent != nullptr && !found;
           extent = extent->previous) {
        const uint32_t extentEnd = extent->offset + extent->bytes;
        if (gapEnd > extentEnd) fits(extent->next, extentEnd, gapEnd);
        gapEnd = extent->offset;
      }
      if (!found && gapEnd > 0) fits(lowest_, 0, gapEnd);
    };
    search(skips ? topSearch_.above : nullptr);
    // Room is never refused on the strength of what the last search saw.
    if (!found && skips) search(nullptr);
    if (found) topSearch_ = {above, bytes, alignment};
  }
  if (!found) return {};
  Extent* const extent = Insert(offset, bytes, above);
  return extent != nullptr ? Range(extent) : Range();
}

Heap::Range Heap::Allocate(uint32_t bytes, uint32_t alignment, End end) {
  Range range = TryAllocate(bytes, alignment, end);
  if (!range && retiredCount_ != 0 && ring_.WaitForIdle()) range = TryAllocate(bytes, alignment, end);
  return range;
}

void Heap::ReclaimRetired() {
  if (retiredCount_ == 0) return;
  const Timestamp completed = ring_.Completed();
  for (Extent** link = &retired_; *link != nullptr;) {
    Extent* const extent = *link;
    if (extent->lastUse <= completed) {
      *link = extent->nextRetired;
      Unlink(extent);
      Recycle(extent);
      --retiredCount_;
    } else {
      link = &extent->nextRetired;
    }
  }
}

}  // namespace zrv::disp
