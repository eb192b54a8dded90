#include "kernel/display/qbx/heap.h"

#include <algorithm>
#include <new>

#include "kernel/display/qbx/ring.h"

namespace zrv::disp {

void Heap::Retire::operator()(Extent* extent) const {
  extent->retired = true;
  extent->lastUse = extent->heap.ring_.LastSubmitted();
  ++extent->heap.retiredCount_;
}

Heap::~Heap() {
  while (lowest_ != nullptr) delete std::exchange(lowest_, lowest_->next);
  if (spareExtent_ != nullptr) Extent::operator delete(spareExtent_);
}

Heap::Extent* Heap::NewExtent(uint32_t offset, uint32_t bytes, Extent* next) {
  void* memory = spareExtent_ != nullptr ? std::exchange(spareExtent_, nullptr) : Extent::operator new(sizeof(Extent));
  return memory != nullptr ? ::new (memory) Extent{{}, *this, offset, bytes, next} : nullptr;
}

void Heap::DeleteExtent(Extent* extent) {
  if (spareExtent_ != nullptr) return delete extent;
  extent->~Extent();
  spareExtent_ = extent;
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

Heap::Range Heap::TryAllocate(uint32_t bytes, uint32_t alignment, End end) {
  if (bytes == 0) return {};
  ReclaimRetired();

  Extent** place = nullptr;
  uint32_t offset = 0;
  ForEachGap([&](Extent** link, uint32_t gapStart, uint32_t gapEnd) {
    const uint64_t lowest = AlignUp<uint64_t>(gapStart, alignment);
    if (!RangeFits(lowest, bytes, gapEnd) || (end == End::kBottom && place != nullptr)) return;
    place = link;
    offset = end == End::kBottom ? static_cast<uint32_t>(lowest) : AlignDown(gapEnd - bytes, alignment);
  });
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
      DeleteExtent(std::exchange(*link, (*link)->next));
      --retiredCount_;
    } else {
      link = &(*link)->next;
    }
  }
}

}  // namespace zrv::disp
