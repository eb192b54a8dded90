// System memory for the display driver's command manager: pool, AGP and PCI GART memory, and locked user buffers.
#include <algorithm>
#include <optional>

#include "common/boards.h"
#include "kernel/miniport/core/agp.h"
#include "kernel/miniport/core/chip_control.h"
#include "kernel/miniport/core/memory_manager.h"
#include "kernel/miniport/core/multimedia.h"
#include "kernel/miniport/core/pci_gart.h"
#include "kernel/miniport/core/pool.h"
#include "kernel/miniport/core/user_memory.h"
#include "kernel/miniport/ioctl/request.h"

namespace zrv::mini {
namespace {

using Kind = TrackedRange::Kind;

// ---- The memory manager ----

VP_STATUS GetMemoryManager(MiniportDeviceExtension& ext, Request request) {
  // Replies with the address of the record, not its contents, so the caller works on the manager's
  // live data.
  return request.Reply(&MpGetMemoryManagerRecord(ext));
}

VP_STATUS GetMemoryManagerView(MiniportDeviceExtension& ext, Request request) {
  // Views are counted from 1 in this record: view 0 is reported as 1.
  return request.Reply(MemoryManagerView{ext.MemoryManager, ext.ViewIndex + 1});
}

VP_STATUS GetAgpMemoryInfo(MiniportDeviceExtension& ext, Request request) {
  // Disabled AGP is reported with this status even though the buffer is long enough.
  if (ext.Disabled(feature::DisableAGP)) return ERROR_INSUFFICIENT_BUFFER;
  return request.Reply(VideoMemoryInfo{.agpSize = MpGetPoolTotalSize(*ext.MemoryManager, MemoryPool::kAgp)});
}

VP_STATUS GetMemoryAlignment(MiniportDeviceExtension& ext, Request request) { return request.Reply(ext.PageSize); }

VP_STATUS ReleaseMemoryPool(MiniportDeviceExtension& ext, Request request) {
  return MpReleaseMemoryPool(ext, request.Input<MemoryPool>());
}

VP_STATUS FreeBlockList(MiniportDeviceExtension& ext, Request) {
  MpFreeBlockList(ext);
  return NO_ERROR;
}

VP_STATUS GetMultimediaPools(MiniportDeviceExtension& ext, Request request) {
  // Both views read and write the primary view's record, here and in SetMultimediaPools.
  return request.Reply(ext.Primary().MultimediaPools);
}

VP_STATUS SetMultimediaPools(MiniportDeviceExtension& ext, Request request) {
  MpAcceptMultimediaPools(ext.Primary(), request.Input<MultimediaPoolsRecord>());
  return NO_ERROR;
}

// ---- Pool ----

// The reply is null when there is no memory. The block may be mapped into a process, so it starts out clean.
VP_STATUS AllocatePool(MiniportDeviceExtension& ext, Request request) {
  const uint32_t size = request.Input();
  void* block = MpAllocatePool(ext, size);
  // A block that cannot be tracked is given up as if there had been no memory, because FreePool
  // releases nothing that is not on the list. The request still succeeds, so the caller has to
  // test the pointer.
  if (block && !MpTrackRange(ext, {.kind = Kind::kPool, .address = block, .size = size})) {
    MpFreePool(ext, std::exchange(block, nullptr));
  }
  if (block) std::fill_n(static_cast<std::byte*>(block), size, std::byte{});
  return request.Reply(block);
}

VP_STATUS FreePool(MiniportDeviceExtension& ext, Request request) {
  // The list decides what is freed. An address that is not on it as a pool block, or that has been
  // freed before, changes nothing and still gives success.
  if (const auto block = MpUntrackRange(ext, Kind::kPool, request.Input<void*>())) MpFreePool(ext, block->address);
  return NO_ERROR;
}

VP_STATUS AllocatePagedPool(MiniportDeviceExtension& ext, Request request) {
  return request.Reply(MpAllocatePagedPool(ext, request.Input()));
}

VP_STATUS FreePagedPool(MiniportDeviceExtension& ext, Request request) {
  MpFreeAdapterPool(ext, request.Input<void*>());
  return NO_ERROR;
}

// The kernel address is a separate argument because the request's address field differs in
// meaning: MapPoolToProcess finds the block there, MapAgpMemory the process. The reply leaves
// agpContext unset, which UnmapAgpMemory takes as the sign of a plain pool mapping.
VP_STATUS MapAsPool(MiniportDeviceExtension& ext, Request request, void* kernelAddress) {
  const auto wanted = request.Input<PoolMappingRequest>();
  void* userAddress = MpMapPoolIntoProcess(ext, kernelAddress, wanted.size);
  return userAddress ? request.Reply(PoolMappingReply{wanted.offset, wanted.size, userAddress})
                     : ERROR_INVALID_PARAMETER;
}

VP_STATUS MapPoolToProcess(MiniportDeviceExtension& ext, Request request) {
  return MapAsPool(ext, request, request.Input<PoolMappingRequest>().address);
}

VP_STATUS UnmapPoolFromProcess(MiniportDeviceExtension& ext, Request request) {
  MpUnmapPoolFromProcess(ext, request.Input<PoolMappingRequest>().address);
  return NO_ERROR;
}

// Follows valid addresses from the start, one stride at a time, to see whether they wrap round to 0.
VP_STATUS CheckAddresses(MiniportDeviceExtension&, Request request) {
  constexpr VP_STATUS kWrapped = -1;
  const auto walk = request.Input<AddressWalk>();
  uintptr_t address = walk.start;
  // The start counts as the first visit, so a count of 0 or 1 looks at nothing. From 0x1000 with a
  // stride of 0x1000 and a count of 3, the loop goes on to 0x2000 and 0x3000. A stride of 0 would
  // never move, and ends at once.
  for (uint32_t visited = 1; visited < walk.count && walk.stride != 0; ++visited) {
    address += walk.stride;
    if (!MmIsAddressValid(reinterpret_cast<void*>(address))) break;
    if (address == 0) return kWrapped;
  }
  return NO_ERROR;
}

// ---- AGP ----

struct PageRange {
  // Both are in pages, and in the order in which the AGP services take them.
  ULONG count;
  ULONG first;
};

// A range of the AGP pool, and the port driver's services on the extension that reserved it.
class AgpAccess {
 public:
  // Test status() before any other use: without an owner, the accessors and the call operator have
  // no extension to work on. The owner is checked first here too, since reservations() and pool()
  // go through it. A good status also means that the range lies within the AGP pool.
  AgpAccess(MiniportDeviceExtension& ext, uint32_t offset, uint32_t length) : owner_(MpAgpOwner(ext)) {
    if (!owner_) {
      status_ = ERROR_INVALID_FUNCTION;
    } else if (!reservations().physical || !RangeFits(offset, length, pool().size)) {
      status_ = ERROR_INVALID_PARAMETER;
    }
  }

  VP_STATUS status() const { return status_; }
  const AgpReservationContexts& reservations() const { return owner_->AgpReservations; }
  const PoolRecord& pool() const { return (*owner_->MemoryManager)[MemoryPool::kAgp]; }

  // Picks a service from the port driver's table and puts the owner in front of the arguments, so
  // agp(&Agp::AgpReleaseVirtual, context) calls that service with owner_ and context. The owner
  // can be another extension than the one that got the request.
  template <typename Service>
  auto operator()(Service VIDEO_PORT_AGP_INTERFACE::*service, auto... arguments) const {
    return (MpAgpServices().*service)(owner_, arguments...);
  }

 private:
  MiniportDeviceExtension* owner_;
  VP_STATUS status_ = NO_ERROR;
};
using Agp = VIDEO_PORT_AGP_INTERFACE;

// Counts in full pages, rounding down. With 4 KB pages, a length of 0x3000 at offset 0x5000 is 3
// pages from page 5.
PageRange WholePagesOf(AgpRange range) { return {range.length / PAGE_SIZE, range.offset / PAGE_SIZE}; }

// Takes in the partly used pages at both ends. With 4 KB pages, 0x1000 bytes at offset 0x1800
// reach 0x1800 past the start of page 1, which makes 2 pages from page 1.
PageRange PagesTouchedBy(const PoolMappingRequest& range) {
  return {DivideRoundingUp(range.offset % PAGE_SIZE + range.size, PAGE_SIZE), range.offset / PAGE_SIZE};
}

VP_STATUS AgpCommit(MiniportDeviceExtension& ext, Request request) {
  const auto range = request.Input<AgpRange>();
  const AgpAccess agp(ext, range.offset, range.length);
  if (agp.status() != NO_ERROR) return agp.status();
  // Our own chipsets cannot have their table changed under a running engine.
  if (IsIntegratedHostBridge(ext.HostBridge.vendor, ext.HostBridge.device) && !MpWaitEngineIdle(ext)) {
    return ERROR_INVALID_PARAMETER;
  }

  const auto [physical, kernelMapping] = agp.reservations();
  const auto [count, first] = WholePagesOf(range);
  // Physical pages come first, as the kernel mapping needs something to map. If the mapping then
  // fails, they are freed again, so a failed commit leaves neither behind.
  if (!agp(&Agp::AgpCommitPhysical, physical, count, first)) return ERROR_INVALID_PARAMETER;
  if (agp(&Agp::AgpCommitVirtual, kernelMapping, count, first)) return NO_ERROR;
  agp(&Agp::AgpFreePhysical, physical, count, first);
  return ERROR_INVALID_PARAMETER;
}

VP_STATUS AgpFree(MiniportDeviceExtension& ext, Request request) {
  const auto range = request.Input<AgpRange>();
  const AgpAccess agp(ext, range.offset, range.length);
  if (agp.status() != NO_ERROR) return agp.status();
  const auto [count, first] = WholePagesOf(range);
  // The reverse of AgpCommit: the kernel mapping goes before the pages behind it.
  agp(&Agp::AgpFreeVirtual, agp.reservations().kernelMapping, count, first);
  agp(&Agp::AgpFreePhysical, agp.reservations().physical, count, first);
  return NO_ERROR;
}

// Reserves address space for the AGP range in the caller's process and commits just the pages that
// the request touches. Nullopt leaves nothing reserved and tells MapAgpMemory to try the pool way.
std::optional<PoolMappingReply> MapThroughAgp(const AgpAccess& agp, const PoolMappingRequest& wanted) {
  // Higher up, the reservation would take the room of the system's libraries.
  constexpr uintptr_t kHighestUserAddress = 0x70000000;
  // In this request the address field names the process that the memory is mapped into.
  const HANDLE process = wanted.address;
  void* context = nullptr;
  void* base = agp(&Agp::AgpReserveVirtual, process, agp.reservations().physical, &context);
  if (!base) return std::nullopt;
  if (reinterpret_cast<uintptr_t>(base) <= kHighestUserAddress) {
    const auto [count, first] = PagesTouchedBy(wanted);
    if (auto* pages = static_cast<std::byte*>(agp(&Agp::AgpCommitVirtual, context, count, first))) {
      // The commit returns the start of the first page, so the offset within that page is added
      // back: for offset 0x1234, that is 0x234 with 4 KB pages. The context goes to the caller,
      // who must hand it in again to unmap.
      return PoolMappingReply{wanted.offset, wanted.size, pages + wanted.offset % PAGE_SIZE, context};
    }
  }
  // Reached when the reservation lies too high and when the commit fails. In both cases the
  // reservation exists and has to be given back.
  agp(&Agp::AgpReleaseVirtual, context);
  return std::nullopt;
}

VP_STATUS MapAgpMemory(MiniportDeviceExtension& ext, Request request) {
  const auto wanted = request.Input<PoolMappingRequest>();
  const AgpAccess agp(ext, wanted.offset, wanted.size);
  if (agp.status() != NO_ERROR) return agp.status();
  if (const std::optional<PoolMappingReply> mapping = MapThroughAgp(agp, wanted)) return request.Reply(*mapping);
  // The second way in: the AGP pool's kernel address plus the offset, mapped like ordinary pool.
  return MapAsPool(ext, request, static_cast<std::byte*>(agp.pool().virtualAddress) + wanted.offset);
}

VP_STATUS UnmapAgpMemory(MiniportDeviceExtension& ext, Request request) {
  const auto mapping = request.Input<PoolMappingRequest>();
  // No context means that MapAgpMemory fell back to a pool mapping, so it is undone as one. That
  // too needs an extension that owns AGP.
  if (!mapping.agpContext) return MpAgpOwner(ext) ? UnmapPoolFromProcess(ext, request) : ERROR_INVALID_FUNCTION;
  const AgpAccess agp(ext, mapping.offset, mapping.size);
  if (agp.status() != NO_ERROR) return agp.status();
  // The pages are worked out anew from the request, so the caller must send the offset and size
  // that it mapped with.
  const auto [count, first] = PagesTouchedBy(mapping);
  agp(&Agp::AgpFreeVirtual, mapping.agpContext, count, first);
  // The reservation goes last, after the pages committed in it.
  agp(&Agp::AgpReleaseVirtual, mapping.agpContext);
  return NO_ERROR;
}

// ---- The PCI GART ----

VP_STATUS ProgramPciGart(MiniportDeviceExtension& ext, Request) {
  MpProgramPciGart(ext);
  return NO_ERROR;
}

VP_STATUS AllocateGartMemory(MiniportDeviceExtension& ext, Request request) {
  // The row admits lengths from a bare size up to a full request. This check drops those that are
  // not whole 32-bit words, and any length but the full one is read as a size alone.
  if (request.InputLength() % sizeof(uint32_t) != 0) return ERROR_INVALID_PARAMETER;
  const auto wanted = request.InputLength() == sizeof(GartMemoryRequest) ? request.Input<GartMemoryRequest>()
                                                                         : GartMemoryRequest{.size = request.Input()};
  PoolRecord block;
  if (!MpAllocateGartMemory(ext, block, wanted.size, wanted.chipAddress)) return ERROR_INVALID_PARAMETER;
  // FreeGartMemory refuses what is not tracked, so a block that cannot be tracked is freed here
  // and not handed out.
  if (MpTrackRange(ext, {.kind = Kind::kGartBlock, .address = block.virtualAddress, .size = block.size})) {
    return request.Reply(block);
  }
  MpFreeGartMemory(ext, block);
  return ERROR_INVALID_PARAMETER;
}

VP_STATUS FreeGartMemory(MiniportDeviceExtension& ext, Request request) {
  const auto block = request.Input<PoolRecord>();
  // Untracking doubles as the check: an unknown address, or a second free of the same block, is
  // refused. FreePool lets the same case pass as success.
  if (!MpUntrackRange(ext, Kind::kGartBlock, block.virtualAddress)) return ERROR_INVALID_PARAMETER;
  MpFreeGartMemory(ext, block);
  return NO_ERROR;
}

// ---- User buffers ----

VP_STATUS LockPages(MiniportDeviceExtension& ext, Request request) {
  return SuccessOr(MpLockPagesGetPhysical(ext, request.Input<PageLockRequest>()));
}

VP_STATUS UnlockPages(MiniportDeviceExtension& ext, Request request) {
  MpUnlockPages(ext, request.Input<PageLockRequest>());
  return NO_ERROR;
}

VP_STATUS LockUserBuffer(MiniportDeviceExtension& ext, Request request) {
  const auto wanted = request.Input<BufferLockRequest>();
  // A caller may bring the lock from an earlier reply, to go on with a buffer that is already
  // locked. Without one, the buffer is locked now.
  MDL* lock = wanted.lock ? static_cast<MDL*>(wanted.lock)
                          : MpLockUserBuffer(ext, wanted.userAddress, wanted.size, VpModifyAccess);
  BufferLockReply reply{};
  const VP_STATUS status = lock ? MpMapBufferPages(ext, *lock, wanted, reply) : ERROR_INSUFFICIENT_BUFFER;
  // ERROR_MORE_DATA keeps the lock just as success does, so that the caller can ask again with it.
  // After any other status the lock is released, even one that the caller brought, and the reply's
  // lock stays null.
  if (status == NO_ERROR || status == ERROR_MORE_DATA) {
    reply.lock = lock;
  } else {
    MpUnlockUserBuffer(ext, lock);
  }
  // The reply carries the status as well, and is filled in on failure too.
  reply.status = status;
  request.Reply(reply);
  return status;
}

VP_STATUS UnlockUserBuffer(MiniportDeviceExtension& ext, Request request) {
  // Takes the lock from LockUserBuffer's reply. After a failure there is none to hand in, as it
  // has been released already.
  MpUnlockUserBuffer(ext, static_cast<MDL*>(request.Input<BufferUnlockRequest>().lock));
  return NO_ERROR;
}

// Gives its codes the status that the dispatcher uses for a code without a row.
VP_STATUS Reserved(MiniportDeviceExtension&, Request) { return ERROR_INVALID_FUNCTION; }

constexpr VP_STATUS kInvalid = ERROR_INVALID_PARAMETER;
// The shortest and the longest input for AllocateGartMemory, which sorts out the lengths in
// between.
constexpr LengthRule kSizeOrGartRequest{sizeof(uint32_t), sizeof(GartMemoryRequest)};

// Where a row ends in kInvalid, a wrong length is answered with that status in place of the
// default one. Handlers that call Input or Reply depend on these rules, so a change to a record's
// type has to be made in both places.
constexpr RequestRow kRows[] = {
    {IOCTL_ZRV_GET_MEMORY_MANAGER, GetMemoryManager, kAnyLength, kExactly<void*>},
    {IOCTL_ZRV_GET_MEMORY_MANAGER_VIEW, GetMemoryManagerView, kEmpty, kExactly<MemoryManagerView>, kInvalid},
    {IOCTL_ZRV_GET_VIDEO_MEMORY_INFO, GetAgpMemoryInfo, kAnyLength, kAtLeast<VideoMemoryInfo>},
    {IOCTL_ZRV_GET_MEMORY_ALIGNMENT, GetMemoryAlignment, kAnyLength, kAtLeast<uint32_t>},
    {IOCTL_ZRV_RELEASE_MEMORY_POOL, ReleaseMemoryPool, kExactly<MemoryPool>, kEmpty, kInvalid},
    {IOCTL_ZRV_FREE_BLOCK_LIST, FreeBlockList, kEmpty, kEmpty, kInvalid},
    {IOCTL_ZRV_GET_MULTIMEDIA_POOLS, GetMultimediaPools, kAnyLength, kExactly<MultimediaPoolsRecord>, kInvalid},
    {IOCTL_ZRV_SET_MULTIMEDIA_POOLS, SetMultimediaPools, kExactly<MultimediaPoolsRecord>, kEmpty, kInvalid},
    {IOCTL_ZRV_ALLOCATE_POOL, AllocatePool, kAtLeast<uint32_t>, kAtLeast<void*>},
    {IOCTL_ZRV_FREE_POOL, FreePool, kAtLeast<void*>},
    {IOCTL_ZRV_ALLOCATE_LEGACY_POOL, AllocatePagedPool, kExactly<uint32_t>, kExactly<void*>, kInvalid},
    {IOCTL_ZRV_FREE_LEGACY_POOL, FreePagedPool, kExactly<void*>, kEmpty, kInvalid},
    {IOCTL_ZRV_MAP_POOL_TO_PROCESS, MapPoolToProcess, kAtLeast<PoolMappingRequest>, kAtLeast<PoolMappingReply>},
    {IOCTL_ZRV_UNMAP_POOL_FROM_PROCESS, UnmapPoolFromProcess, kAtLeast<PoolMappingRequest>},
    {IOCTL_ZRV_CHECK_ADDRESSES, CheckAddresses, kAtLeast<AddressWalk>},
    {IOCTL_ZRV_AGP_COMMIT, AgpCommit, kExactly<AgpRange>, kEmpty, kInvalid},
    {IOCTL_ZRV_AGP_FREE, AgpFree, kExactly<AgpRange>, kEmpty, kInvalid},
    {IOCTL_ZRV_MAP_MEMORY_POOL, MapAgpMemory, kAtLeast<PoolMappingRequest>, kAtLeast<PoolMappingReply>},
    {IOCTL_ZRV_UNMAP_MEMORY_POOL, UnmapAgpMemory, kAtLeast<PoolMappingRequest>},
    {IOCTL_ZRV_PROGRAM_PCI_GART, ProgramPciGart},
    {IOCTL_ZRV_ALLOCATE_GART_MEMORY, AllocateGartMemory, kSizeOrGartRequest, kExactly<PoolRecord>, kInvalid},
    {IOCTL_ZRV_FREE_GART_MEMORY, FreeGartMemory, kExactly<PoolRecord>, kEmpty, kInvalid},
    {IOCTL_ZRV_LOCK_PAGES, LockPages, kAtLeast<PageLockRequest>},
    {IOCTL_ZRV_UNLOCK_PAGES, UnlockPages, kAtLeast<PageLockRequest>},
    {IOCTL_ZRV_LOCK_USER_BUFFER, LockUserBuffer, kExactly<BufferLockRequest>, kExactly<BufferLockReply>, kInvalid},
    {IOCTL_ZRV_UNLOCK_USER_BUFFER, UnlockUserBuffer, kExactly<BufferUnlockRequest>, kEmpty, kInvalid},
    {IOCTL_ZRV_RESERVED_E98, Reserved},
    {IOCTL_ZRV_RESERVED_E9C, Reserved},
    {IOCTL_ZRV_RESERVED_EA0, Reserved},
};

}  // namespace

// The table is constant and lives as long as the driver, so the dispatcher can hold a pointer to a
// row while it serves the request.
std::span<const RequestRow> MemoryRequests() { return kRows; }

}  // namespace zrv::mini
