/*
 * Maintains the table that maps a window of chip addresses onto system pages. Setup places the
 * window clear of the frame buffer and the AGP aperture, then allocates a zeroed table;
 * MpProgramPciGart tells the chip about both. The front of the table serves MpAllocateGartMemory,
 * where a zero entry means a free page, and the tail is kept for MpGartFillReserved. The state
 * lives in the primary extension, so the public functions that take a view go through Primary()
 * first.
 */
#include "kernel/miniport/core/pci_gart.h"

#include <algorithm>
#include <optional>

#include "common/numeric.h"
#include "kernel/miniport/core/chip_control.h"
#include "kernel/miniport/core/event_log.h"
#include "kernel/miniport/core/os_level.h"
#include "kernel/miniport/core/pool.h"
#include "kernel/miniport/core/registers.h"

namespace zrv::mini {
namespace {

using namespace core_reg;

constexpr uint32_t kWindowSize = 64 * kMegabyte;
// Room for a 16 MB buffer that does not start on a page.
constexpr uint32_t kReservedEntries = 16 * kMegabyte / PAGE_SIZE + 1;
// Shared by allocation and release, which must agree on the caching type.
constexpr bool kTableCached = false;

// The window takes the start of a region of this size, which must clear the chip's other ranges.
constexpr uint64_t kRegionSize = 256 * kMegabyte;
// Compared with starts rounded to a megabyte, so the highest one accepted is 0xEA000000. The
// region then ends at 0xFA000000, still below 4 GB.
constexpr uint64_t kHighestRegionStart = 0xEA0FFFFF;

// A half-open range: End() is the first address past it, so areas that merely touch do not
// overlap. With 64 bits, an area that ends at 4 GB does not wrap to 0.
struct Area {
  uint64_t start;
  uint64_t size;

  uint64_t End() const { return start + size; }
  bool Overlaps(Area other) const { return start < other.End() && other.start < End(); }
};

// 0 stands for no room. An area at 0xE0000000 gives 0xD0000000.
uint64_t RegionBelow(Area area) {
  return area.start < kRegionSize ? 0 : AlignDown<uint64_t>(area.start - kRegionSize, kMegabyte);
}

// 0 when there is no room.
uint64_t PlaceRegion(Area higher, std::optional<Area> lower) {
  // Tries above both areas, then directly below the higher one, then below the lower. Take a 256
  // MB frame buffer at 0xE0000000 and a 64 MB aperture at 0xD0000000: above is 0xF0000000, which
  // is too high; 0xD0000000 hits the aperture; the result is 0xC0000000.
  if (lower && lower->start > higher.start) std::swap(higher, *lower);
  const uint64_t above = AlignUp<uint64_t>(higher.End(), kMegabyte);
  if (above <= kHighestRegionStart) return above;
  const uint64_t between = RegionBelow(higher);
  return lower && lower->Overlaps({between, kRegionSize}) ? RegionBelow(*lower) : between;
}

void MpSetGartDefaults(MiniportDeviceExtension& ext) { ext.GartTable = {.windowSize = kWindowSize}; }

bool MpPlaceGartWindow(MiniportDeviceExtension& ext) {
  if (ext.Has(MP_FLAG_PELLHAM_BOARD)) {
    ext.GartWindowBase = ext.AgpApertureBase;
  } else {
    // The larger of the two lengths keeps the window off video memory that extends past the
    // aperture as well.
    const Area frameBuffer{ext.FrameBufferPhysical[0], std::max(ext.FrameBufferLength, ext.MemorySize)};
    std::optional<Area> aperture;
    if (ext.UsesAgp()) aperture = {ext.AgpApertureBase, (*ext.MemoryManager)[MemoryPool::kAgp].size};
    ext.GartWindowBase = PlaceRegion(frameBuffer, aperture);
  }
  return ext.GartWindowBase != 0;
}

bool MpAllocateGartTable(MiniportDeviceExtension& ext) {
  PciGartTable& table = ext.GartTable;
  const uint32_t count = table.windowSize / PAGE_SIZE;
  table.entries =
      static_cast<uint32_t*>(MpAllocateCommonBuffer(ext, count * sizeof(uint32_t), table.busAddress, kTableCached));
  if (!table.entries) {
    MpLogError(ext, log_entry::kNoGartTable);
    return false;
  }
  // Zero marks an entry as free, so MpGartRangeFree would find no dependable room in an uncleared
  // table.
  std::fill_n(table.entries, count, 0);
  table.entryCount = count;
  // With 4 KB pages the 64 MB window has 16384 entries; 4097 are reserved, which leaves 12287
  // usable. The reserved region starts at entry 12287.
  table.usableEntries = count - kReservedEntries;
  table.hasReservedRegion = !ext.Disabled(feature::DisableDMA);
  return true;
}

// The chip forgets its cached translations while the GART is off.
void FlushGartCache(const MiniportDeviceExtension& ext) {
  ext.Registers[0].ClearBits(gart::kControl, gart::kEnable);
  ext.Registers[0].SetBits(gart::kControl, gart::kEnable);
}

std::span<uint32_t> UsableEntries(const PciGartTable& table) { return {table.entries, table.usableEntries}; }

// The entries of a block at that address; empty when it does not lie in the usable part of the window.
std::span<uint32_t> EntriesAt(const MiniportDeviceExtension& ext, uint32_t chipAddress, uint32_t pages) {
  const uint64_t offset = chipAddress - ext.GartWindowBase;
  if (offset % PAGE_SIZE != 0 || !RangeFits(offset / PAGE_SIZE, pages, ext.GartTable.usableEntries)) return {};
  return UsableEntries(ext.GartTable).subspan(offset / PAGE_SIZE, pages);
}

// Free entries for a block at that address, or anywhere for 0; empty when there are none.
std::span<uint32_t> MpGartRangeFree(const MiniportDeviceExtension& ext, uint32_t chipAddress, uint32_t pages) {
  // For a fixed address the candidates are exactly the block's own entries, so all of them must be
  // free; otherwise the first run that is long enough wins. Zero pages give an empty result, as
  // does a missing table, whose usable count is 0.
  const std::span<uint32_t> candidates =
      chipAddress ? EntriesAt(ext, chipAddress, pages) : UsableEntries(ext.GartTable);
  return std::ranges::search_n(candidates, pages, 0u);
}

// The block is contiguous only in virtual memory, so the physical address is looked up page by
// page. An entry holds 32 bits; a page above 4 GB fails the whole block, and the entries are
// zeroed to make them free again.
bool MpGartMapBlock(MiniportDeviceExtension& ext, uint8_t* memory, std::span<uint32_t> entries) {
  for (uint32_t& entry : entries) {
    const PHYSICAL_ADDRESS page = MmGetPhysicalAddress(memory);
    if (page.HighPart != 0) {
      std::ranges::fill(entries, 0);
      return false;
    }
    entry = page.LowPart;
    memory += PAGE_SIZE;
  }
  ext.GartTable.entriesInUse += entries.size();
  FlushGartCache(ext);
  return true;
}

void MpGartUnmapBlock(MiniportDeviceExtension& ext, const PoolRecord& block) {
  const std::span<uint32_t> entries = EntriesAt(ext, block.chipAddress, block.size / PAGE_SIZE);
  std::ranges::fill(entries, 0);
  ext.GartTable.entriesInUse -= entries.size();
}

// On a machine this large, pool may lie beyond the chip's reach.
bool BlocksNeedCommonBuffers() { return MpVersionInfo.memorySize >= uint64_t{2048} * kMegabyte; }

// The bus address is dropped because MpGartMapBlock finds the pages from the virtual address.
uint8_t* AllocateBlock(MiniportDeviceExtension& ext, uint32_t size) {
  PHYSICAL_ADDRESS busAddress;
  return static_cast<uint8_t*>(BlocksNeedCommonBuffers() ? MpAllocateCommonBuffer(ext, size, busAddress, true)
                                                         : MpAllocateAlignedPool(ext, size));
}

// Must choose the same branch as AllocateBlock, which holds because the memory size is not
// rewritten once the adapter has been found.
void FreeBlock(MiniportDeviceExtension& ext, void* memory, uint32_t size) {
  BlocksNeedCommonBuffers() ? MpFreeCommonBuffer(ext, size, MmGetPhysicalAddress(memory), memory, true)
                            : MpFreeAdapterPool(ext, memory);
}

}  // namespace

void MpSetUpPciGart(MiniportDeviceExtension& ext) {
  // Comes first, since the table's length is worked out from the window size set here.
  MpSetGartDefaults(ext);
  if (!MpPlaceGartWindow(ext) || !MpAllocateGartTable(ext)) ext.FeatureDisable.Set(feature::DisableDMA);
}

void MpProgramPciGart(MiniportDeviceExtension& view) {
  const MiniportDeviceExtension& ext = view.Primary();
  const RegisterAperture registers = ext.Registers[0];
  // The leading chip of a Pellham board reaches the same addresses over AGP.
  if (!ext.GartTable.entries || (ext.Has(MP_FLAG_PELLHAM_BOARD) && MpIsPrimaryChip(registers))) {
    registers.ClearBits(gart::kControl, gart::kEnable);
    return;
  }
  const auto start = static_cast<uint32_t>(ext.GartWindowBase);
  // The table address and the bounds are in place before the enable bit is set. The end is
  // inclusive: a 64 MB window at 0xE8000000 ends at 0xEBFFFFFF.
  registers.Write(gart::kTableAddress, ext.GartTable.busAddress.LowPart);
  registers.Write(gart::kWindowStart, start);
  registers.Write(gart::kWindowEnd, start + ext.GartTable.windowSize - 1);
  registers.SetBits(gart::kControl, gart::kEnable);
}

void MpFreeGartTable(MiniportDeviceExtension& view) {
  MiniportDeviceExtension& ext = view.Primary();
  // Emptying the record makes a second call harmless and lets later block allocations fail for
  // lack of entries.
  const PciGartTable table = std::exchange(ext.GartTable, {});
  if (!table.entries) return;
  // The chip must stop using the table before its memory is released.
  ext.Registers[0].ClearBits(gart::kControl, gart::kEnable);
  MpFreeCommonBuffer(ext, table.entryCount * sizeof(uint32_t), table.busAddress, table.entries, kTableCached);
}

bool MpAllocateGartMemory(MiniportDeviceExtension& view, PoolRecord& block, uint32_t size, uint32_t chipAddress) {
  MiniportDeviceExtension& ext = view.Primary();
  // Resetting the block first leaves its address null on failure, which MpFreeGartMemory accepts
  // and ignores.
  block = {.flag = 1};
  const std::span<uint32_t> entries = MpGartRangeFree(ext, chipAddress, DivideRoundingUp(size, PAGE_SIZE));
  if (entries.empty()) return false;

  // From here on the size is in whole pages: a request for 5000 bytes takes 2 entries and becomes
  // 8192.
  size = entries.size() * PAGE_SIZE;
  uint8_t* memory = AllocateBlock(ext, size);
  if (!memory) return false;
  if (!MpGartMapBlock(ext, memory, entries)) {
    FreeBlock(ext, memory, size);
    return false;
  }
  // The block may end up mapped into a process.
  std::fill_n(memory, size, 0);
  block.virtualAddress = memory;
  block.size = size;
  // An entry's index gives its place in the window: a block that starts at entry 3 lies 0x3000
  // beyond the base.
  block.busAddress = ext.GartWindowBase + (entries.data() - ext.GartTable.entries) * PAGE_SIZE;
  block.chipAddress = static_cast<uint32_t>(block.busAddress);
  return true;
}

void MpFreeGartMemory(MiniportDeviceExtension& view, const PoolRecord& block) {
  if (!block.virtualAddress) return;
  // The entries are cleared first, so that the table no longer names these pages when they go back
  // to the system.
  MpGartUnmapBlock(view.Primary(), block);
  FreeBlock(view.Primary(), block.virtualAddress, block.size);
}

bool MpGartFillReserved(MiniportDeviceExtension& view, uint32_t firstEntry, std::span<const PFN_NUMBER> frames) {
  const MiniportDeviceExtension& ext = view.Primary();
  const PciGartTable& table = ext.GartTable;
  // The checks cover the whole list before anything is written, so a refusal leaves the table as
  // it was.
  if (!table.hasReservedRegion || !RangeFits(firstEntry, frames.size(), kReservedEntries) ||
      !std::ranges::all_of(frames, IsBelow4Gb)) {
    return false;
  }
  // `firstEntry` counts from the start of the reserved region, and earlier contents are
  // overwritten without a test. Frame 0x12345 becomes the page address 0x12345000.
  std::ranges::transform(frames, table.entries + table.usableEntries + firstEntry,
                         [](PFN_NUMBER frame) { return static_cast<uint32_t>(frame << PAGE_SHIFT); });
  FlushGartCache(ext);
  return true;
}

}  // namespace zrv::mini
