/*
 * Obtains an adapter's registers, video memory and system memory from the miniport, and maps them
 * into client processes on demand. Open must succeed before the areas are used, because the size
 * and pool queries read the memory manager record that it fetches. ProcessViews builds on an
 * opened Apertures and must be destroyed before it. Both classes record what they obtained, and
 * their destructors give back just that.
 */
#include "kernel/display/qbx/apertures.h"

#include <ntddvdeo.h>

#include <algorithm>
#include <array>

#include "common/ioctl_codes.h"

namespace zrv::disp {
namespace {

constexpr uint32_t kGartBlockBytes = 16 << 20;
constexpr uint32_t kSmallestGartBlockBytes = 1 << 20;
// One page more than 16 MB: 4097 * 4096 is 16781312 bytes.
constexpr uint32_t kLockedPageWindowBytes = 4097 * kPageBytes;

// The registers are the second of two ranges.
void* MapRegisterRange(const Miniport& miniport, DWORD request) {
  std::array<VIDEO_PUBLIC_ACCESS_RANGES, 2> ranges{};
  return miniport.Query(request, ranges) ? ranges[1].VirtualAddress : nullptr;
}

uint32_t GpuAddressOf(const PoolRecord& pool) {
  // A pool without a chip address is reached at its bus address, of which the low 32 bits are
  // used.
  return pool.chipAddress != PoolRecord::kNoChipAddress ? pool.chipAddress : static_cast<uint32_t>(pool.busAddress);
}

}  // namespace

// Each step is guarded by what was obtained, so this also cleans up after an Open that failed
// halfway.
Apertures::~Apertures() {
  if (gartBlock_.size != 0) miniport_.Send(IOCTL_ZRV_FREE_GART_MEMORY, gartBlock_);
  if (agpCommitted_ && UncommittedAgpRange().length != 0) miniport_.Send(IOCTL_ZRV_AGP_FREE, UncommittedAgpRange());
  if (video_.kernelAddress) miniport_.Send(IOCTL_VIDEO_UNMAP_VIDEO_MEMORY, VIDEO_MEMORY{video_.kernelAddress});
  if (registers_.Base()) {
    miniport_.Send(IOCTL_VIDEO_FREE_PUBLIC_ACCESS_RANGES, std::array{registers_.Base(), otherChip_.Base()});
  }
}

bool Apertures::Open(const FeatureDisableWords& disabled) {
  // The order matters: MapVideoMemory reads the visible pool through manager_. These three are
  // required, while everything after them may fail without failing Open.
  if (!miniport_.Query(IOCTL_ZRV_GET_MEMORY_MANAGER, manager_) || !MapRegisters() || !MapVideoMemory()) return false;

  const bool hasAgp = !disabled.Has(feature::DisableAGP) && CommitAgpMemory();
  if (!disabled.Has(feature::DisableDMA)) {
    if (!hasAgp) AllocateGartMemory();
    FindLockedPageWindow();
  }
  return true;
}

uint32_t Apertures::BoardMemoryBytes() const { return video_.bytes + (*manager_)[MemoryPool::kHiddenVideo].size; }

// Clears the flags in the miniport's own record as it reads them, so a second call answers false
// until they are set again.
bool Apertures::TakeContentsLost() {
  const bool lost = manager_->flags & MemoryManagerRecord::kContentsLostFlags;
  manager_->flags &= ~MemoryManagerRecord::kContentsLostFlags;
  return lost;
}

bool Apertures::MapRegisters() {
  registers_ = RegisterAperture(MapRegisterRange(miniport_, IOCTL_VIDEO_QUERY_PUBLIC_ACCESS_RANGES));
  if (!registers_.Base()) return false;
  // A failure here is no error: the base stays null, and OtherChipRegisters then answers the first
  // chip's registers.
  otherChip_ = RegisterAperture(MapRegisterRange(miniport_, IOCTL_ZRV_MAP_PEER_FRAME_BUFFER));
  return true;
}

bool Apertures::MapVideoMemory() {
  VIDEO_MEMORY_INFORMATION mapping{};
  if (!miniport_.Exchange(IOCTL_VIDEO_MAP_VIDEO_MEMORY, VIDEO_MEMORY{}, mapping)) return false;
  video_ = {GpuAddressOf((*manager_)[MemoryPool::kVisibleVideo]), mapping.FrameBufferBase, mapping.FrameBufferLength};
  return true;
}

// The miniport commits the first pages of the pool itself, and keeps them.
AgpRange Apertures::UncommittedAgpRange() const {
  const uint32_t poolBytes = (*manager_)[MemoryPool::kAgp].size;
  // The limit to the pool's size keeps the subtraction below from wrapping. With a pool of 16384
  // pages and a count of 1024, the first 4 MB are committed and 60 MB remain.
  const uint32_t committed = std::min(manager_->agpCommitCount, poolBytes / kPageBytes) * kPageBytes;
  return {committed, poolBytes - committed};
}

bool Apertures::CommitAgpMemory() {
  const PoolRecord& pool = (*manager_)[MemoryPool::kAgp];
  const AgpRange rest = UncommittedAgpRange();
  // A pool that the miniport has committed in full needs no request and still counts as AGP
  // memory.
  agpCommitted_ = pool.size != 0 && (rest.length == 0 || miniport_.Send(IOCTL_ZRV_AGP_COMMIT, rest));
  if (agpCommitted_) system_ = {GpuAddressOf(pool), pool.virtualAddress, pool.size};
  return agpCommitted_;
}

void Apertures::AllocateGartMemory() {
  // Settles for less when a large block cannot be had, trying 16, 8, 4, 2 and 1 MB in turn. If all
  // fail, system_ stays empty.
  for (uint32_t bytes = kGartBlockBytes; bytes >= kSmallestGartBlockBytes; bytes /= 2) {
    PoolRecord block;
    if (miniport_.Exchange(IOCTL_ZRV_ALLOCATE_GART_MEMORY, GartMemoryRequest{bytes}, block)) {
      gartBlock_ = block;
      system_ = {GpuAddressOf(block), block.virtualAddress, block.size};
      return;
    }
  }
}

void Apertures::FindLockedPageWindow() {
  const uint32_t start = registers_.Read(reg::kGartWindowStart);
  const uint32_t last = registers_.Read(reg::kGartWindowEnd);
  if (last > start && last - start >= kLockedPageWindowBytes) {
    // The end register holds the last address inside the window, hence the - 1. With last at
    // 0x1FFFFFF the area starts at 0xFFF000 and ends exactly there.
    lockedPages_ = {last - (kLockedPageWindowBytes - 1), nullptr, kLockedPageWindowBytes};
  }
}

ProcessViews::~ProcessViews() {
  const Miniport& miniport = apertures_.Owner();
  if (video_) miniport.Send(IOCTL_VIDEO_UNSHARE_VIDEO_MEMORY, VIDEO_SHARE_MEMORY{CurrentProcessHandle(), 0, 0, video_});
  if (registers_.address) miniport.Send(IOCTL_ZRV_UNMAP_FRAME_BUFFER, registers_);
  if (system_.userAddress) {
    // The request must be the counterpart of the one that System used, so the choice rests on the
    // same flag.
    miniport.Send(apertures_.SystemIsAgp() ? IOCTL_ZRV_UNMAP_MEMORY_POOL : IOCTL_ZRV_UNMAP_POOL_FROM_PROCESS,
                  PoolMappingRequest{0, system_.offset, system_.size, system_.userAddress, system_.agpContext});
  }
}

std::byte* ProcessViews::Video() {
  VIDEO_SHARE_MEMORY_INFORMATION view{};
  const VIDEO_SHARE_MEMORY request{CurrentProcessHandle(), 0, apertures_.Video().bytes, nullptr};
  // A failed mapping leaves video_ null, so the next call tries again.
  if (!video_ && apertures_.Owner().Exchange(IOCTL_VIDEO_SHARE_VIDEO_MEMORY, request, view)) {
    video_ = view.VirtualAddress;
  }
  return static_cast<std::byte*>(video_);
}

std::byte* ProcessViews::System() {
  if (!system_.userAddress) {
    const MemoryArea& area = apertures_.System();
    const bool agp = apertures_.SystemIsAgp();
    // The fourth field depends on the request: the process for AGP memory, the block's kernel
    // address otherwise.
    const PoolMappingRequest request{0, 0, area.bytes, agp ? CurrentProcessHandle() : area.kernelAddress, nullptr};
    if (!apertures_.Owner().Exchange(agp ? IOCTL_ZRV_MAP_MEMORY_POOL : IOCTL_ZRV_MAP_POOL_TO_PROCESS, request,
                                     system_)) {
      // The reply is written straight into system_, so a failure must clear it, or leftovers could
      // pass for a view here and in the destructor.
      system_ = {};
    }
  }
  return static_cast<std::byte*>(system_.userAddress);
}

void* ProcessViews::Registers() {
  ProcessMapping mapping{CurrentProcessHandle(), nullptr};
  if (!registers_.address && apertures_.Owner().Exchange(IOCTL_ZRV_MAP_FRAME_BUFFER, mapping, mapping)) {
    registers_ = mapping;
  }
  return registers_.address;
}

}  // namespace zrv::disp
