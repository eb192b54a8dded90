/*
 * Serves blocks for display lists from regions of system memory. The regions form a ring, and each
 * keeps its free blocks in address order on a circular list. A request tries the regions from
 * heap.current on and maps a new one when none has room. A freed block merges with free
 * neighbours, and a region without used units goes back to the system. The heap's writer lock
 * covers these changes.
 */
#include "opengl/dlist/store/heap.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/numeric.h"
#include "opengl/context/gl_error.h"

namespace zrv::gl {
namespace {

// The first unit of every block. Units are named by their index in the region.
struct Unit {
  uint32_t link;  // free: the next free block, in address order; allocated: its own index, which leads to the region
  uint32_t size;  // in units, this one included
};

constexpr size_t kMinRegionUnits = 16384;
// Keeps unit counts within 32 bits: the largest request needs 536870912 units and one for the
// header.
constexpr size_t kMaxRequestBytes = size_t{UINT32_MAX};

// One unit is added for the header: 20 bytes take 3 units and the header makes 4.
uint32_t UnitsFor(size_t bytes) { return static_cast<uint32_t>(DivideRoundingUp(bytes, sizeof(Unit)) + 1); }
Unit& HeaderOf(void* block) { return static_cast<Unit*>(block)[-1]; }

}  // namespace

// The units follow this header. Unit 0 is an empty free block at which the circular free list begins and ends.
class ListHeapRegion {
 public:
  explicit ListHeapRegion(uint32_t capacity) : capacity_(capacity), largestFree_(capacity) {
    At(kBase) = {kBase + 1, 0};
    // The one free block links back to unit 0, which closes the circle.
    At(kBase + 1) = {kBase, capacity};
  }

  static size_t BytesFor(size_t capacity) { return sizeof(ListHeapRegion) + (capacity + 1) * sizeof(Unit); }
  // Works for allocated blocks alone, whose link is their own index. Going back that many units
  // reaches unit 0, and the region's header lies right before it.
  static ListHeapRegion& Of(Unit& header) { return reinterpret_cast<ListHeapRegion*>(&header - header.link)[-1]; }

  size_t Bytes() const { return BytesFor(capacity_); }
  bool IsUnused() const { return usedUnits_ == 0; }

  void* Allocate(uint32_t units) {
    if (units > largestFree_) return nullptr;
    uint32_t largest = 0;
    uint32_t before = rover_;
    // Goes round the free list once from the rover. Unit 0 is passed on the way, but its size of 0
    // fits no request.
    do {
      const uint32_t found = At(before).link;
      if (At(found).size >= units) {
        TakeFront(before, units);
        // Written after TakeFront, which still needs the old link to the next free block.
        At(found) = {found, units};
        return &At(found + 1);
      }
      largest = std::max(largest, At(found).size);
      before = found;
    } while (before != rover_);
    // A full walk has seen each free block, so the bound is exact here. TakeFront does not lower
    // it, which can leave it too high but not too low.
    largestFree_ = largest;
    return nullptr;
  }

  // Gives back all of the block but its first `units`.
  void Truncate(Unit& header, uint32_t units) {
    // `units` must not exceed the block's size; 0 frees the block with its header. A block at 10
    // of size 8 cut to 3 releases 5 units from 13.
    const uint32_t freed = std::exchange(header.size, units) - units;
    if (freed != 0) Release(header.link + units, freed);
  }

  bool GrowInPlace(Unit& header, uint32_t units) {
    const uint32_t before = FreeBlockBefore(header.link);
    const uint32_t behind = At(before).link;
    // Growth needs a free block that starts exactly where this one ends. A block at 10 of size 4
    // grows to 6 if at least 2 units are free at 14.
    if (behind != header.link + header.size || At(behind).size < units - header.size) return false;
    TakeFront(before, units - header.size);
    header.size = units;
    return true;
  }

  ListHeapRegion* next = this;
  ListHeapRegion* previous = this;

 private:
  static constexpr uint32_t kBase = 0;

  Unit& At(uint32_t index) { return reinterpret_cast<Unit*>(this + 1)[index]; }

  uint32_t FreeBlockBefore(uint32_t index) {
    // The rover saves a walk when it lies below the index. Otherwise the search starts at unit 0,
    // which is also the answer when no free block lies below.
    uint32_t before = rover_ < index ? rover_ : kBase;
    while (At(before).link != kBase && At(before).link < index) before = At(before).link;
    return before;
  }

  // From the free block that follows `before`.
  void TakeFront(uint32_t before, uint32_t units) {
    const uint32_t index = At(before).link;
    const Unit block = At(index);
    if (block.size == units) {
      At(before).link = block.link;
    } else {
      // The rest becomes a free block of its own: 4 units taken from 10 at index 20 leave 6 at 24.
      At(index + units) = {block.link, block.size - units};
      At(before).link = index + units;
    }
    // The rover has to name a block on the free list, and `before` is still there when the one
    // behind it may be gone.
    rover_ = before;
    usedUnits_ += units;
  }

  void Release(uint32_t index, uint32_t units) {
    const uint32_t before = FreeBlockBefore(index);
    Unit freed{At(before).link, units};
    // Merges with the free block behind, then with the one before. Releasing 6 units at 14 between
    // free blocks of 4 at 10 and 5 at 20 leaves one block of 15 at 10.
    if (index + units == freed.link) freed = {At(freed.link).link, units + At(freed.link).size};
    // Does not hold for unit 0, since 0 + 0 is no index of a block, so the list keeps its empty
    // start.
    if (before + At(before).size == index) {
      freed.size += At(before).size;
      At(before) = freed;
    } else {
      At(index) = freed;
      At(before).link = index;
    }
    largestFree_ = std::max(largestFree_, freed.size);
    rover_ = before;
    usedUnits_ -= units;
  }

  const uint32_t capacity_;
  uint32_t largestFree_;    // no free block is larger, which turns a request away without a walk
  uint32_t rover_ = kBase;  // the free block behind which the next search starts
  uint32_t usedUnits_ = 0;
};

namespace {

ListHeapRegion* MapRegion(ListHeap& heap, uint32_t units) {
  // A request above the minimum gets a region of its own size.
  const size_t capacity = std::max<size_t>(units, kMinRegionUnits);
  void* memory = VirtualAlloc(nullptr, ListHeapRegion::BytesFor(capacity), MEM_COMMIT, PAGE_READWRITE);
  if (!memory) return nullptr;
  ListHeapRegion* region = std::construct_at(static_cast<ListHeapRegion*>(memory), static_cast<uint32_t>(capacity));
  // Without a current region the new one stays linked to itself, a ring of one.
  if (heap.current) {
    region->previous = heap.current;
    region->next = heap.current->next;
    region->previous->next = region->next->previous = region;
  }
  heap.mappedBytes += region->Bytes();
  return region;
}

void UnmapRegion(ListHeap& heap, ListHeapRegion& region) {
  region.previous->next = region.next;
  region.next->previous = region.previous;
  // A region that is its own neighbour was the last, and leaves the heap without a current one.
  if (heap.current == &region) heap.current = region.previous == &region ? nullptr : region.previous;
  // Has to come before the memory goes, because the region's size is stored in it.
  heap.mappedBytes -= region.Bytes();
  VirtualFree(&region, 0, MEM_RELEASE);
}

void* DlHeapAllocFromRegion(ListHeap& heap, uint32_t units, ListHeapRegion& region) {
  void* block = region.Allocate(units);
  if (block) heap.current = &region;
  return block;
}

void* AllocateUnits(ListHeap& heap, uint32_t units) {
  const WriterLock lock(heap.lock);
  // Ends when the next region is the current one again, after one trip round the ring.
  for (ListHeapRegion* region = heap.current; region; region = region->next == heap.current ? nullptr : region->next) {
    if (void* block = DlHeapAllocFromRegion(heap, units, *region)) return block;
  }
  ListHeapRegion* fresh = MapRegion(heap, units);
  // A fresh region has room for the request, so this also makes it current and thereby known to
  // the heap.
  return fresh ? DlHeapAllocFromRegion(heap, units, *fresh) : nullptr;
}

bool ResizeInPlace(ListHeap& heap, Unit& header, uint32_t units) {
  const WriterLock lock(heap.lock);
  ListHeapRegion& region = ListHeapRegion::Of(header);
  if (units > header.size) return region.GrowInPlace(header, units);
  region.Truncate(header, units);
  return true;
}

}  // namespace

void* DlHeapAlloc(ListHeap& heap, size_t bytes) {
  if (bytes == 0) return nullptr;
  // Requests that are too large and failed mappings both end in GL_OUT_OF_MEMORY, while 0 bytes
  // give null without an error.
  void* block = bytes <= kMaxRequestBytes ? AllocateUnits(heap, UnitsFor(bytes)) : nullptr;
  if (!block) IcdSetGlError(GL_OUT_OF_MEMORY);
  return block;
}

void DlHeapFree(ListHeap& heap, void* block) {
  if (!block) return;
  const WriterLock lock(heap.lock);
  ListHeapRegion& region = ListHeapRegion::Of(HeaderOf(block));
  region.Truncate(HeaderOf(block), 0);
  // Ends here because the region no longer exists. Otherwise the next search starts where room has
  // just been made.
  if (region.IsUnused()) return UnmapRegion(heap, region);
  heap.current = &region;
}

void* DlHeapRealloc(ListHeap& heap, void* block, size_t bytes) {
  // A null block is not allocated anew: it gives null, whatever the size.
  if (!block || bytes == 0) {
    DlHeapFree(heap, block);
    return nullptr;
  }
  if (bytes <= kMaxRequestBytes && ResizeInPlace(heap, HeaderOf(block), UnitsFor(bytes))) return block;

  void* moved = DlHeapAlloc(heap, bytes);
  // The old block is still the caller's when the move fails.
  if (!moved) return nullptr;
  // Only growth gets this far, since shrinking succeeds in place, so the new block holds all of
  // the old contents. A size of 4 units copies 24 bytes.
  std::memcpy(moved, block, (HeaderOf(block).size - 1) * sizeof(Unit));
  DlHeapFree(heap, block);
  return moved;
}

}  // namespace zrv::gl
