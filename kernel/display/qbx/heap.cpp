#include "kernel/display/qbx/heap.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "kernel/display/qbx/ring.h"

namespace zrv::disp {

void Heap::Retire::operator()(Extent* extent) const {
  extent->retired = true;
  extent->lastUse = extent->heap.ring_.LastSubmitted();
  ++extent->heap.retiredCount_;
}

namespace {

constexpr uint32_t kMostSpares = 8;

}  // namespace

Heap::~Heap() {
  while (lowest_ != nullptr) delete std::exchange(lowest_, lowest_->next);
  while (spares_ != nullptr) delete std::exchange(spares_, spares_->next);
}

Heap::Extent* Heap::NewExtent(uint32_t offset, uint32_t bytes, Extent* next) {
  if (spares_ == nullptr) return new Extent{{}, *this, offset, bytes, next};
  Extent* spare = std::exchange(spares_, spares_->next);
  --spareCount_;
  std::destroy_at(spare);
  return ::new (spare) Extent{{}, *this, offset, bytes, next};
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
}

template <typename Visitor>
void Heap::ForEachGap(Visitor visit) {
  uint32_t start = 0;
  Extent** link = &lowest_;
  for (; *link != nullptr; link = &(*link)->next) {
    if ((*link)->offset > start) visit(link, start, (*link)->offset);
    start = (*link)->offset + (*link)->bytes;
  }
  if (bytes_ > start) visit(link, start, bytes_);
}

Heap::Usage Heap::Measure() {
  ReclaimRetired();
  Usage usage;
  ForEachGap([&usage](Extent**, uint32_t start, uint32_t end) {
    usage.freeBytes += end - start;
    usage.largestFreeRange = std::max(usage.largestFreeRange, end - start);
  });
  return usage;
}

// The extents that the engine is done with are taken back on the same walk that looks for the gap, where a reclaim
// and the search walked the list once each: a gap that a reclaimed extent leaves counts with its neighbours.
Heap::Range Heap::TryAllocate(uint32_t bytes, uint32_t alignment, End end) {
  if (bytes == 0) return {};
  const bool reclaiming = retiredCount_ != 0;
  const Timestamp completed = reclaiming ? ring_.Completed() : 0;

  Extent** place = nullptr;
  uint32_t offset = 0;
  const auto consider = [&](Extent** link, uint32_t gapStart, uint32_t gapEnd) {
    const uint64_t lowest = AlignUp<uint64_t>(gapStart, alignment);
    if (!RangeFits(lowest, bytes, gapEnd) || (end == End::kBottom && place != nullptr)) return;
    place = link;
    offset = end == End::kBottom ? static_cast<uint32_t>(lowest) : AlignDown(gapEnd - bytes, alignment);
  };
  uint32_t start = 0;
  Extent** link = &lowest_;
  while (*link != nullptr) {
    Extent* const extent = *link;
    if (reclaiming && extent->retired && extent->lastUse <= completed) {
      *link = extent->next;
      Recycle(extent);
      --retiredCount_;
      continue;
    }
    if (extent->offset > start) consider(link, start, extent->offset);
    start = extent->offset + extent->bytes;
    link = &extent->next;
  }
  if (bytes_ > start) consider(link, start, bytes_);
  if (place == nullptr) return {};

  Extent* extent = NewExtent(offset, bytes, *place);
  if (extent != nullptr) *place = extent;
  return Range(extent);
}

Heap::Range Heap::Allocate(uint32_t bytes, uint32_t alignment, End end) {
  Range range = TryAllocate(bytes, alignment, end);
  if (!range && retiredCount_ != 0 && ring_.WaitForIdle()) range = TryAllocate(bytes, alignment, end);
  return range;
}

void Heap::ReclaimRetired() {
  if (retiredCount_ == 0) return;
  const Timestamp completed = ring_.Completed();
  for (Extent** link = &lowest_; *link != nullptr;) {
    if ((*link)->retired && (*link)->lastUse <= completed) {
      Recycle(std::exchange(*link, (*link)->next));
      --retiredCount_;
    } else {
      link = &(*link)->next;
    }
  }
}

}  // namespace zrv::disp
