// Hands out ranges of an address space that the engine reaches. A range that is given back stays taken until the
// engine has passed everything submitted before, so no caller needs to know whether its memory is still in use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/qbx.h"
#include "kernel/display/object_list.h"

namespace zrv::disp {

class Ring;

class Heap {
  // The taken extents lie on a list in the order of their offsets, and those given back on a list of their own.
  struct Extent : EngineObject {
    Heap& heap;
    uint32_t offset;
    uint32_t bytes;
    Extent* next;
    Extent* previous;
    bool retired = false;
    Timestamp lastUse = 0;
    Extent* nextRetired = nullptr;
  };

  struct Retire {
    void operator()(Extent* extent) const;
  };

 public:
  // Primary surfaces grow from the bottom and everything else from the top, so that a mode change displaces little.
  enum class End { kBottom, kTop };

  struct Usage {
    uint32_t freeBytes = 0;
    uint32_t largestFreeRange = 0;
  };

  class Range {
   public:
    Range() = default;

    explicit operator bool() const { return extent_ != nullptr; }
    const Heap& Source() const { return extent_->heap; }
    uint32_t Offset() const { return extent_->offset; }
    uint32_t Bytes() const { return extent_->bytes; }
    uint32_t GpuAddress() const { return extent_->heap.gpuBase_ + Offset(); }
    std::byte* KernelAddress() const { return extent_->heap.kernelBase_ + Offset(); }

   private:
    friend class Heap;
    explicit Range(Extent* extent) : extent_(extent) {}

    std::unique_ptr<Extent, Retire> extent_;
  };

  explicit Heap(Ring& ring) : ring_(ring) {}
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;
  ~Heap();

  // A heap is empty until it is given its memory.
  void Cover(uint32_t gpuBase, void* kernelBase, uint32_t bytes);

  uint32_t GpuBase() const { return gpuBase_; }
  std::byte* KernelBase() const { return kernelBase_; }
  uint32_t Bytes() const { return bytes_; }
  Usage Measure();

  // The alignment is a power of two. An empty range says that there is no room.
  Range TryAllocate(uint32_t bytes, uint32_t alignment, End end = End::kTop);
  // Waits for the engine if that can make room.
  Range Allocate(uint32_t bytes, uint32_t alignment, End end = End::kTop);

 private:
  void ReclaimRetired();
  // Puts a new extent on the list below `above`, or highest when that is null; null when there is no memory for it.
  Extent* Insert(uint32_t offset, uint32_t bytes, Extent* above);
  void Unlink(Extent* extent);
  void Recycle(Extent* extent);

  // Calls visit(above, start, end) for every gap, from the lowest; `above` is the extent that ends it, or null.
  template <typename Visitor>
  void ForEachGap(Visitor visit);

  Ring& ring_;
  uint32_t gpuBase_ = 0;
  std::byte* kernelBase_ = nullptr;
  uint32_t bytes_ = 0;
  Extent* lowest_ = nullptr;
  Extent* highest_ = nullptr;
  Extent* retired_ = nullptr;
  uint32_t retiredCount_ = 0;
  // Reclaimed extents kept for the next ranges: a steady stream of command buffers then takes no pool memory.
  Extent* spares_ = nullptr;
  uint32_t spareCount_ = 0;
  // Every gap above `above` was too small for `bytes` at `alignment` when a search from the top last passed it; null
  // when nothing is known.
  struct TopSearch {
    Extent* above = nullptr;
    uint32_t bytes = 0;
    uint32_t alignment = 0;
  } topSearch_;
};

}  // namespace zrv::disp
