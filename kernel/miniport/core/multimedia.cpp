/*
 * Brings the MM library up and supplies it with memory in stages. Its two working buffers are
 * reserved first; a successful start then adds up the library's memory requests per pool. Once the
 * display driver offers bases for those pools, addresses are carved out and committed back to the
 * library. The stages share the extension: DisableMMLIB blocks a start, MmState holds the entry
 * points, and MP_FLAG_MM_RUNNING admits service calls. A failed reservation or start ends in
 * MpStopMultimedia, which undoes the earlier stages.
 */
#include "kernel/miniport/core/multimedia.h"

#include <utility>

#include "common/numeric.h"
#include "kernel/miniport/core/callbacks.h"
#include "kernel/miniport/core/os_level.h"
#include "kernel/miniport/core/pool.h"

namespace zrv::mini {
namespace {

struct PoolKind {
  MmMemoryType type;
  MultimediaPool MultimediaPoolsRecord::*pool;
};

// In order of preference.
constexpr PoolKind kPoolKinds[] = {
    {MmMemoryType::kAgp, &MultimediaPoolsRecord::agp},
    {MmMemoryType::kSystem, &MultimediaPoolsRecord::system},
    {MmMemoryType::kVideo, &MultimediaPoolsRecord::video},
};

std::optional<MmMemoryRequestList> ListRequests(const MiniportDeviceExtension& ext) {
  MmMemoryRequestList list{.operation = MmMemoryRequestList::Operation::kList};
  if (MmExchangeMemoryRequests(ext.MmInstance, list) != NO_ERROR) return std::nullopt;
  return list;
}

// The copy is shallow: its nodes are the ones that GrantRequest wrote addresses into, so the
// grants travel back with the list and just the operation differs.
bool CommitRequests(const MiniportDeviceExtension& ext, MmMemoryRequestList list) {
  list.operation = MmMemoryRequestList::Operation::kCommit;
  return MmExchangeMemoryRequests(ext.MmInstance, list) == NO_ERROR;
}

// A request that accepts several kinds is counted in each of their pools, since which one will
// serve it is not settled yet. Sizes are rounded up to pages: with 4096-byte pages, requests of
// 5000 and 100 bytes make 8192 + 4096 = 12288.
void MpSizeMultimediaPools(MiniportDeviceExtension& ext) {
  const std::optional<MmMemoryRequestList> list = ListRequests(ext);
  if (!list) return;
  for (const MmMemoryRequest* request = list->first; request; request = request->next) {
    for (const PoolKind& kind : kPoolKinds) {
      if (!request->type.Has(kind.type)) continue;
      if (kind.type == MmMemoryType::kAgp && ext.Disabled(feature::DisableAGP)) continue;
      MultimediaPool& pool = ext.MultimediaPools.*kind.pool;
      pool.available = pool.requested += AlignUp(request->size, ext.PageSize);
    }
  }
  CommitRequests(ext, *list);
}

// Null when the pool has no base or too little is left.
uint8_t* MpCarvePoolSpace(MultimediaPool& pool, uint32_t size) {
  // Space is handed out from the base upwards, at the offset already used, which is requested
  // minus available. With 12288 requested, a first piece of 8192 gets offset 0 and leaves 4096;
  // the next piece of 4096 gets offset 8192.
  if (!pool.base || size > pool.available) return nullptr;
  return pool.base + (pool.requested - std::exchange(pool.available, pool.available - size));
}

// The first kind that the request accepts and that is not yet given decides the outcome. The type
// is written even when the address is null, so the library learns which pool was consulted.
void GrantRequest(MiniportDeviceExtension& ext, MmMemoryRequest& request) {
  const bool agpUsable = !ext.Disabled(feature::DisableAGP) && !ext.BusCapsTested;
  for (const PoolKind& kind : kPoolKinds) {
    MultimediaPool& pool = ext.MultimediaPools.*kind.pool;
    if (!request.type.Has(kind.type) || pool.given) continue;
    const bool usable = kind.type != MmMemoryType::kAgp || agpUsable;
    request.address = usable ? MpCarvePoolSpace(pool, AlignUp(request.size, ext.PageSize)) : nullptr;
    request.type = kind.type;
    return;
  }
}

bool AllPoolsGiven(const MultimediaPoolsRecord& pools) {
  return pools.agp.given && pools.system.given && pools.video.given;
}

void MpAllocateMultimediaBuffers(MiniportDeviceExtension& ext) {
  if (!ext.MultimediaPools.started || ext.Disabled(feature::DisableMMLIB)) return;
  if (const std::optional<MmMemoryRequestList> list = ListRequests(ext)) {
    for (MmMemoryRequest* request = list->first; request; request = request->next) GrantRequest(ext, *request);
    if (CommitRequests(ext, *list)) MmStartMemoryUsers(ext.MmInstance);
  }
  // While the bus is untested the pools are only lent, and the display driver will offer them again.
  for (const PoolKind& kind : kPoolKinds) (ext.MultimediaPools.*kind.pool).given = ext.DroppedBusCaps.Empty();
}

bool InitializeLibrary(MiniportDeviceExtension& ext) {
  const MmStartRecord start{.extension = &ext,
                            .frameBuffer = ext.FrameBuffer[0],
                            .frameBufferLength = ext.MappedFrameBufferLength,
                            .biosRom = ext.Bios(),
                            .registers = ext.Registers[0],
                            .registerLength = ext.RegisterLength,
                            .secondaryAdapter = !ext.VgaEnabled,
                            .osLevel = MpOsLevel};
  const uint32_t switches = ext.FeatureDisable.words[FeatureDisableWords::kMultimediaWord];
  return MmInitialize(start, ext.MmInstance, switches, ext.MmBuffers[0], ext.MmBuffers[1]) == NO_ERROR;
}

}  // namespace

void MpReserveMultimediaBuffers(MiniportDeviceExtension& ext) {
  // The flag is tested again on each round because MpStopMultimedia sets it: one failed allocation
  // ends the loop, and the buffers reserved before it are freed.
  for (size_t i = 0; i < ext.MmBuffers.size() && !ext.Disabled(feature::DisableMMLIB); ++i) {
    PHYSICAL_ADDRESS busAddress;
    ext.MmBuffers[i] = MpAllocateHeaderBuffer(ext, ext.MmBufferSizes[i], busAddress);
    if (!ext.MmBuffers[i]) MpStopMultimedia(ext);
  }
}

void MpStartMultimedia(MiniportDeviceExtension& ext) {
  if (!ext.Disabled(feature::DisableMMLIB) && ext.MmInstance && InitializeLibrary(ext)) {
    // Clears the old totals, which MpSizeMultimediaPools adds to rather than replaces.
    ext.MultimediaPools = {.started = true};
    MpSizeMultimediaPools(ext);
    MmGetEntryPoints(ext.MmState);
  }
  // The entry point doubles as the sign of success: it is still null when a step above was skipped
  // or failed.
  ext.MmState.queryInterface ? ext.AdapterFlags.Set(MP_FLAG_MM_RUNNING) : MpStopMultimedia(ext);
}

// May be called at any stage and more than once, since the buffer pointers are nulled as they are
// freed and MpFreeHeaderBuffer ignores null.
void MpStopMultimedia(MiniportDeviceExtension& ext) {
  ext.AdapterFlags.Clear(MP_FLAG_MM_RUNNING);
  ext.FeatureDisable.Set(feature::DisableMMLIB);
  ext.MmState = {};
  for (void*& buffer : ext.MmBuffers) MpFreeHeaderBuffer(ext, std::exchange(buffer, nullptr));
}

void MpAcceptMultimediaPools(MiniportDeviceExtension& ext, const MultimediaPoolsRecord& offer) {
  MultimediaPoolsRecord& pools = ext.MultimediaPools;
  if (AllPoolsGiven(pools)) return;
  for (const PoolKind& kind : kPoolKinds) {
    MultimediaPool& pool = pools.*kind.pool;
    pool.base = (offer.*kind.pool).base;
    // A repeated offer starts carving from the base again, because earlier grants from a lent pool
    // no longer count.
    pool.available = pool.requested;
  }
  // An emptied pool keeps its base, but MpCarvePoolSpace then returns null for any request of
  // nonzero size.
  if (ext.DroppedBusCaps.Empty()) {
    if (!ext.EffectiveBusCaps.Has(BusCap::kAgp)) pools.agp.available = 0;
    if (!ext.EffectiveBusCaps.Has(BusCap::kPciMaster)) pools.system.available = 0;
  }
  MpAllocateMultimediaBuffers(ext);
}

void MpNotifyMultimedia(const MiniportDeviceExtension& ext, MmEvent event) {
  if (ext.MmState.notifyEvent) ext.MmState.notifyEvent(ext.MmInstance, event);
}

bool MpCallMultimediaService(LibraryServiceContext& context, uint32_t serviceCode, void* record) {
  const MiniportDeviceExtension& ext = *context.extension;
  return ext.Has(MP_FLAG_MM_RUNNING) && NT_SUCCESS(MmServiceEntry(ext.MmInstance, serviceCode, record));
}

VP_STATUS HwQueryInterface(void* extension, QUERY_INTERFACE* query) {
  const MiniportDeviceExtension& ext = ExtensionOf(extension);
  return ext.MmState.queryInterface ? ext.MmState.queryInterface(ext.MmInstance, query) : E_NOTIMPL;
}

}  // namespace zrv::mini
