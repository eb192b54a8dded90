#include "kernel/miniport/core/user_memory.h"

#include <algorithm>
#include <span>

#include "common/numeric.h"
#include "kernel/miniport/core/os_level.h"
#include "kernel/miniport/core/pci_gart.h"
#include "kernel/miniport/core/pool.h"

namespace zrv::mini {
namespace {

using Kind = TrackedRange::Kind;

std::span<const PFN_NUMBER> FramesOf(MDL& mdl) {
  return {MmGetMdlPfnArray(&mdl),
          ADDRESS_AND_SIZE_TO_SPAN_PAGES(MmGetMdlVirtualAddress(&mdl), MmGetMdlByteCount(&mdl))};
}

uint32_t AddressOfFrame(PFN_NUMBER frame) { return static_cast<uint32_t>(frame << PAGE_SHIFT); }

MDL* ProbeAndLock(void* address, uint32_t length, VP_LOCK_OPERATION access) {
  constexpr LOCK_OPERATION kKernelAccess[] = {IoReadAccess, IoWriteAccess, IoModifyAccess};
  MDL* mdl = IoAllocateMdl(address, length, FALSE, FALSE, nullptr);
  if (!mdl) return nullptr;
  MmProbeAndLockPages(mdl, UserMode, kKernelAccess[access]);
  if (mdl->MdlFlags & MDL_PAGES_LOCKED) return mdl;
  IoFreeMdl(mdl);
  return nullptr;
}

VP_STATUS NextPhysicalRun(MDL& lock, uint32_t firstPage, BufferLockReply& reply) {
  const std::span<const PFN_NUMBER> frames = FramesOf(lock);
  if (firstPage >= frames.size()) return ERROR_INVALID_PARAMETER;
  uint32_t endPage = firstPage + 1;
  while (endPage < frames.size() && frames[endPage] == frames[endPage - 1] + 1) ++endPage;
  if (!IsBelow4Gb(frames[endPage - 1])) return ERROR_INVALID_PARAMETER;

  // In bytes from the start of the buffer's first page.
  const uint64_t bufferStart = MmGetMdlByteOffset(&lock);
  const uint64_t start = std::max(uint64_t{firstPage} * PAGE_SIZE, bufferStart);
  const uint64_t end = std::min(uint64_t{endPage} * PAGE_SIZE, bufferStart + MmGetMdlByteCount(&lock));
  reply.address = AddressOfFrame(frames[firstPage]) + start % PAGE_SIZE;
  reply.runLength = static_cast<uint32_t>(end - start);
  reply.nextPosition = endPage;
  if (endPage < frames.size()) return ERROR_MORE_DATA;
  reply.mode = BufferLockMode::kPhysicalRuns;
  return NO_ERROR;
}

VP_STATUS FillGart(MiniportDeviceExtension& ext, MDL& lock, const BufferLockRequest& request, BufferLockReply& reply) {
  const std::span<const PFN_NUMBER> frames = FramesOf(lock);
  reply.mode = BufferLockMode::kGartFill;
  if (!MpGartFillReserved(ext, request.gartEntry, frames)) return ERROR_INVALID_PARAMETER;
  reply.address = request.gartAddress + MmGetMdlByteOffset(&lock);
  reply.runLength = MmGetMdlByteCount(&lock);
  reply.nextPosition = frames.size() * sizeof(uint32_t);
  return NO_ERROR;
}

bool Contains(const void* block, uint32_t blockSize, const void* address, uint32_t length) {
  return RangeFits(reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(block), length, blockSize);
}

bool WasGivenOut(const MiniportDeviceExtension& ext, const void* address, uint32_t length) {
  for (MemoryPool pool : {MemoryPool::kAgp, MemoryPool::kPciGart, MemoryPool::kWriteBack}) {
    const PoolRecord& block = (*ext.MemoryManager)[pool];
    if (Contains(block.virtualAddress, block.size, address, length)) return true;
  }
  for (const TrackedRange* range = ext.SharedState->trackedRanges; range; range = range->next) {
    const bool isKernelMemory = range->kind == Kind::kPool || range->kind == Kind::kGartBlock;
    if (isKernelMemory && Contains(range->address, range->size, address, length)) return true;
  }
  return false;
}

bool TrackForCaller(MiniportDeviceExtension& ext, Kind kind, void* address, MDL* mdl) {
  return MpTrackRange(ext, {.kind = kind, .address = address, .processId = PsGetCurrentProcessId(), .mdl = mdl});
}

}  // namespace

MDL* MpLockUserBuffer(MiniportDeviceExtension& ext, void* address, uint32_t length, VP_LOCK_OPERATION access) {
  if (length == 0) return nullptr;
  if (!MpHasNewerPort()) return ProbeAndLock(address, length, access);
  if (!MpPortServices.lockBuffer) return nullptr;
  return static_cast<MDL*>(MpPortServices.lockBuffer(&ext, address, length, access));
}

void MpUnlockUserBuffer(MiniportDeviceExtension& ext, MDL* lock) {
  if (!lock) return;
  if (!MpHasNewerPort()) {
    MmUnlockPages(lock);
    IoFreeMdl(lock);
  } else if (MpPortServices.unlockBuffer) {
    MpPortServices.unlockBuffer(&ext, lock);
  }
}

VP_STATUS MpMapBufferPages(MiniportDeviceExtension& ext, MDL& lock, const BufferLockRequest& request,
                           BufferLockReply& reply) {
  if (request.mode.Has(BufferLockMode::kPhysicalRuns)) return NextPhysicalRun(lock, request.position, reply);
  if (request.mode.Has(BufferLockMode::kGartFill)) return FillGart(ext, lock, request, reply);
  return ERROR_INVALID_PARAMETER;
}

void* MpMapPoolIntoProcess(MiniportDeviceExtension& ext, void* address, uint32_t length) {
  if (length == 0 || !WasGivenOut(ext, address, length)) return nullptr;
  MDL* mdl = IoAllocateMdl(address, length, FALSE, FALSE, nullptr);
  if (!mdl) return nullptr;
  MmBuildMdlForNonPagedPool(mdl);
  if (void* userAddress = MmMapLockedPagesSpecifyCache(mdl, UserMode, MmCached, nullptr, FALSE, NormalPagePriority)) {
    if (TrackForCaller(ext, Kind::kUserMapping, userAddress, mdl)) return userAddress;
    MmUnmapLockedPages(userAddress, mdl);
  }
  IoFreeMdl(mdl);
  return nullptr;
}

void MpUnmapPoolFromProcess(MiniportDeviceExtension& ext, void* userAddress) {
  const auto mapping = MpUntrackRange(ext, Kind::kUserMapping, userAddress, PsGetCurrentProcessId());
  if (!mapping) return;
  MmUnmapLockedPages(userAddress, mapping->mdl);
  IoFreeMdl(mapping->mdl);
}

bool MpLockPagesGetPhysical(MiniportDeviceExtension& ext, const PageLockRequest& request) {
  MDL* lock = request.pages ? MpLockUserBuffer(ext, request.userAddress, request.length, VpModifyAccess) : nullptr;
  if (!lock) return false;
  const std::span<const PFN_NUMBER> frames = FramesOf(*lock);
  if (!std::ranges::all_of(frames, IsBelow4Gb) || !TrackForCaller(ext, Kind::kLockedPages, request.userAddress, lock)) {
    MpUnlockUserBuffer(ext, lock);
    return false;
  }
  std::ranges::transform(frames, request.pages, AddressOfFrame);
  return true;
}

void MpUnlockPages(MiniportDeviceExtension& ext, const PageLockRequest& request) {
  const auto locked = MpUntrackRange(ext, Kind::kLockedPages, request.userAddress, PsGetCurrentProcessId());
  if (!locked) return;
  if (request.pages) std::fill_n(request.pages, FramesOf(*locked->mdl).size(), 0);
  MpUnlockUserBuffer(ext, locked->mdl);
}

}  // namespace zrv::mini
