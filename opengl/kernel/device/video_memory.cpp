/*
 * Gives objects video memory through records in a section that all processes share, and evicts
 * other records when memory runs short. A shared record holds the block, its placement and its
 * pins; what only this process can use, such as callbacks and fences, is in a RecordOwner found by
 * the record's slot. An allocation pins its record, and unpinning attaches the fence of the work
 * that still uses the memory, so that eviction can wait for it. Contexts that share objects share
 * one counted mapping, whose last user tears everything down. Changes to records need a
 * SectionLock, while the fence lists need only the hardware lock.
 */
#include "opengl/kernel/device/video_memory.h"

#include <array>
#include <utility>

#include "opengl/base/call_if_set.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/block_list.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/device_heap.h"
#include "opengl/kernel/device/direct_ring.h"
#include "opengl/kernel/device/fence.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/device/monitors.h"
#include "opengl/kernel/device/shared_section.h"
#include "opengl/kernel/device/stream_chunks.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/device.h"
#include "opengl/state/linear_block.h"
#include "opengl/state/memory_placement.h"
#include "opengl/state/video_memory.h"

namespace zrv::gl {
namespace {

// The latest fence of one context.
struct FenceNode {
  // The node holds a reference to it. It is null once KifWaitRecordFences has taken the fence; the
  // node stays for its owner's next one.
  FenceRecord* fence;
  // Only compared, as with the address of a context, and not dereferenced here.
  const void* owner;
  FenceNode* next;
};

// The part of a record that only its own process may see.
struct RecordOwner {
  // Called when the engine is done with the memory and before the block is freed, so the contents
  // can still be read.
  EvictProc evict;
  // Called with null in place of the record when the record is destroyed.
  BindRecordProc bind;
  void* key;
  SharedMemoryMapping* mapping;
  GlContext* context;  // Null: the record belongs to all that share the mapping.
  FenceNode* fences;
};

// By the slot of the record. The hardware lock guards it.
constinit std::array<RecordOwner*, SharedSection::kMaxRecords> owners{};

// Null for a record of another process.
RecordOwner* OwnerOf(const VideoMemoryRecord& record) {
  // Other processes can write to the record, so the entry is read once and checked against the
  // table before it is used as an index.
  const uint32_t entry = record.ownerEntry;
  return record.ownerProcess == GetCurrentProcessId() && entry < owners.size() ? owners[entry] : nullptr;
}

SharedSection& SectionOf(GlContext& ctx) { return ctx.videoMemory->mapping->section; }

// Opens the device at the first need and keeps it in the mapping, so all contexts that share the
// mapping use the same one. After a failure it stays null and the next call tries again.
KifDevice* ManagerOf(GlContext& ctx) {
  KifDevice*& manager = ctx.videoMemory->mapping->manager;
  if (manager == nullptr) {
    if (const OwnedDc dc(KifCreateDisplayDc()); dc) manager = KifOpenPrivateDevice(dc.Get());
  }
  return manager;
}

// The pin count is in the same word and has to survive.
void SetPlacement(VideoMemoryRecord& record, Placement placement) {
  record.state = (record.state & ~VideoMemoryRecord::kPlacementMask) | static_cast<uint32_t>(placement);
}

// Fences.

template <typename Predicate>
bool AnyPendingFence(const VideoMemoryRecord& record, Predicate matches) {
  // A record of another process has no owner here and so yields false, whatever that process has
  // pending.
  const RecordOwner* owner = OwnerOf(record);
  for (const FenceNode* node = owner != nullptr ? owner->fences : nullptr; node != nullptr; node = node->next) {
    if (node->fence != nullptr && node->fence->pending && matches(node->owner)) return true;
  }
  return false;
}

bool KifRecordHasPendingFence(const VideoMemoryRecord& record, const void* fenceOwner) {
  return AnyPendingFence(record, [&](const void* owner) { return owner == fenceOwner; });
}

// Such work cannot be waited for until its command buffer has been flushed.
bool IsInUnsubmittedWork(const VideoMemoryRecord& record) {
  return AnyPendingFence(record, [](const void*) { return true; });
}

// Keeps one node for each fence owner, and a newer fence replaces the older one. With fences from
// two contexts the record has two nodes, however many fences each has attached.
void KifAttachFenceToRecord(VideoMemoryRecord& record, FenceRecord* fence) {
  RecordOwner* owner = OwnerOf(record);
  if (owner == nullptr || fence == nullptr) return;
  FenceNode* node = owner->fences;
  while (node != nullptr && node->owner != fence->owner) node = node->next;
  if (node == nullptr) {
    node = IcdNew<FenceNode>(FenceNode{nullptr, fence->owner, owner->fences});
    if (node == nullptr) return;
    owner->fences = node;
  }
  // Retained before the old one is released, since both may be the same fence and its last
  // reference could go in between.
  KifRetainFence(fence);
  KifReleaseFence(std::exchange(node->fence, fence));
}

void KifWaitRecordFences(KifDevice& manager, RecordOwner& owner) {
  for (FenceNode* node = owner.fences; node != nullptr; node = node->next) {
    // Pending fences stay in the list: their commands have not been submitted, so the wait would
    // be for something that has not been started.
    if (node->fence != nullptr && !node->fence->pending) {
      KifWaitFenceAndRelease(manager, std::exchange(node->fence, nullptr));
    }
  }
}

void FreeFenceList(RecordOwner& owner) {
  while (FenceNode* node = owner.fences) {
    owner.fences = node->next;
    KifReleaseFence(node->fence);
    IcdDelete(node);
  }
}

bool CanFlush(const GlContext& ctx) { return ctx.commands->CommandBufferAcquired && !ctx.beingDestroyed; }

void WaitUntilEngineIsDone(GlContext& ctx, KifDevice& manager, VideoMemoryRecord& record) {
  RecordOwner* owner = OwnerOf(record);
  if (owner == nullptr) {
    // Another process's fences are out of reach, so everything that has been submitted has to finish.
    KifDrainDirectRing(manager);
    return;
  }
  // Flushing comes first because it submits the context's own pending fence, which the wait below
  // would otherwise skip.
  if (CanFlush(ctx) && KifRecordHasPendingFence(record, &ctx)) KifFlushCommandBuffer(ctx);
  KifWaitRecordFences(manager, *owner);
}

// Memory.

// False also for the block of a process that has died, which the driver has long taken back.
bool FreeBlockOf(KifDevice& manager, VideoMemoryRecord& record) {
  // The handle is cleared whether or not the free succeeds, so the same block is not freed a
  // second time.
  LinearBlock block{.placement = record.GetPlacement(), .handle = std::exchange(record.handle, 0)};
  return KifFreeSurfaceByHandle(manager, block);
}

// Whether that has made room.
bool KifReleaseRecordMemory(GlContext& ctx, VideoMemoryRecord& record) {
  // Pinned memory stays where it is, and the answer is false as for a record without memory. Only
  // the handle and inUse are cleared below; KifEvictOwnRecords still reads the size afterwards.
  if (!record.HasMemory() || record.IsPinned()) return false;
  KifDevice* manager = ManagerOf(ctx);
  if (manager == nullptr) return false;

  WaitUntilEngineIsDone(ctx, *manager, record);
  if (const RecordOwner* owner = OwnerOf(record)) CallIfSet(owner->evict, ctx, owner->key);
  record.inUse = 0;
  return FreeBlockOf(*manager, record);
}

bool KifAllocRecordMemory(GlContext& ctx, VideoMemoryRecord& record, uint32_t size, Placement placement) {
  KifDevice* manager = ManagerOf(ctx);
  if (manager == nullptr || (placement == Placement::kAgp && manager->heap.agpBytes == 0)) return false;
  if (record.HasMemory()) {
    // A block that already fits exactly is kept with its contents. Any other is freed before the
    // new one is requested, without calling evict, so its contents are lost even if the new
    // request fails.
    if (record.size == size && record.GetPlacement() == placement) return true;
    WaitUntilEngineIsDone(ctx, *manager, record);
    FreeBlockOf(*manager, record);
  }

  LinearBlock block{.size = size, .placement = placement};
  const bool allocated = KifAllocSharedPoolBlock(*manager, block);
  // Clears the record's addresses, size and handle below, so that a failed request leaves nothing
  // that points to the old block.
  if (!allocated) block = {};
  record.cpuAddress = Address32(block.cpuAddress);
  record.gpuAddress = block.gpuAddress;
  record.size = block.size;
  record.handle = block.handle;
  SetPlacement(record, block.placement);
  return allocated;
}

// Eviction. Every walk starts with the oldest record.

bool IsEvictable(const VideoMemoryRecord& record) {
  // For records of other processes only the pins can tell of use, since their fences are not
  // visible here.
  return record.HasMemory() && !record.IsPinned() && !IsInUnsubmittedWork(record);
}

// Also takes unused records of other processes, because inUse is in the shared part of the record.
void KifEvictUnusedRecords(GlContext& ctx) {
  SectionOf(ctx).VisitRecords([&](VideoMemoryRecord& record) {
    if (record.inUse == 0 && IsEvictable(record)) KifReleaseRecordMemory(ctx, record);
    return true;
  });
}

// Whether that many bytes were freed.
bool KifEvictOwnRecords(GlContext& ctx, uint32_t size) {
  uint64_t freed = 0;
  SectionOf(ctx).VisitRecords([&](VideoMemoryRecord& record) {
    if (OwnerOf(record) != nullptr && IsEvictable(record) && KifReleaseRecordMemory(ctx, record)) freed += record.size;
    return freed < size;
  });
  // The test against 0 matters for a size of 0: without it the answer would be true with nothing
  // evicted, and the loop in AllocateEvicting might not end.
  return freed != 0 && freed >= size;
}

void KifEvictForeignRecords(GlContext& ctx, uint32_t size) {
  SectionOf(ctx).VisitRecords([&](VideoMemoryRecord& record) {
    const RecordOwner* owner = OwnerOf(record);
    // Another process cannot be told to save the contents.
    const bool foreign = owner != nullptr ? owner->context != &ctx : record.inUse != VideoMemoryRecord::kOnlyCopy;
    // Stops at the first record that by itself held enough bytes and was freed. Smaller ones are
    // passed over, so this does not add up several blocks as KifEvictOwnRecords does.
    return !(foreign && record.size >= size && IsEvictable(record) && KifReleaseRecordMemory(ctx, record));
  });
}

// Goes from the cheapest loss to the worst: free memory, unused records, this process's records,
// those the unsubmitted commands held, and last one foreign record. Within each attempt AGP memory
// is tried before local and processor-readable memory, as far as they are allowed.
bool AllocateEvicting(GlContext& ctx, VideoMemoryRecord& record, uint32_t size, AllowedMemory allowed) {
  const auto allocate = [&] {
    return (allowed.agp && KifAllocRecordMemory(ctx, record, size, Placement::kAgp)) ||
           (allowed.local && KifAllocRecordMemory(ctx, record, size, Placement::kLocal)) ||
           (allowed.processorReadable && KifAllocRecordMemory(ctx, record, size, Placement::kProcessorReadable));
  };
  const auto allocateFromOwn = [&] {
    // Enough bytes may have been freed in the wrong placement or in scattered blocks, so eviction
    // and allocation alternate until one succeeds or too little is left to evict.
    while (KifEvictOwnRecords(ctx, size)) {
      if (allocate()) return true;
    }
    return false;
  };

  if (allocate()) return true;
  KifEvictUnusedRecords(ctx);
  if (allocate() || allocateFromOwn()) return true;
  // What the buffer being filled uses could not be evicted so far.
  if (CanFlush(ctx) && ctx.commands->PendingFence != nullptr) {
    KifFlushCommandBuffer(ctx);
    if (allocateFromOwn()) return true;
  }
  KifEvictForeignRecords(ctx, size);
  return allocate();
}

// Records.

VideoMemoryRecord* CreateRecord(GlContext& ctx, const RecordOwner& identity) {
  // The owner is allocated first, so that running out of memory leaves no ownerless record in the
  // section. If the section is full, the owner is freed again on return.
  Owned<RecordOwner> owner = MakeOwned<RecordOwner>(identity);
  VideoMemoryRecord* record = owner ? SectionOf(ctx).AddRecord() : nullptr;
  if (record == nullptr) return nullptr;

  const uint32_t slot = SectionOf(ctx).SlotOf(*record);
  record->ownerProcess = GetCurrentProcessId();
  record->ownerEntry = slot;
  owners[slot] = owner.release();
  return record;
}

void DestroyRecord(GlContext& ctx, VideoMemoryRecord& record) {
  RecordOwner* owner = OwnerOf(record);
  if (owner == nullptr) return;
  // Drops all pins, which are counted in units of kOnePin, and keeps the bits below them. A record
  // with two pins would otherwise keep its memory when KifReleaseRecordMemory turns it down.
  record.state %= VideoMemoryRecord::kOnePin;
  KifReleaseRecordMemory(ctx, record);
  CallIfSet(owner->bind, owner->key, nullptr);

  FreeFenceList(*owner);
  IcdDelete(owner);
  owners[SectionOf(ctx).SlotOf(record)] = nullptr;
  // Comes last, since it resets the record and returns its slot, which a later record may take.
  // The table entry has to be empty by then.
  SectionOf(ctx).RemoveRecord(record);
}

// Calls `visit(record, owner)` for the records that were made through the context's mapping.
template <typename Visitor>
void VisitGroupRecords(GlContext& ctx, Visitor visit) {
  // The visitor may destroy the record it is given, because VisitRecords fetches the next one
  // beforehand. Records of other processes and of other mappings in this process are skipped.
  if (ctx.videoMemory->mapping == nullptr) return;
  const SectionLock lock;
  if (!lock) return;
  SectionOf(ctx).VisitRecords([&](VideoMemoryRecord& record) {
    RecordOwner* owner = OwnerOf(record);
    if (owner != nullptr && owner->mapping == ctx.videoMemory->mapping) visit(record, *owner);
    return true;
  });
}

QbxStatus QueryBlockOf(GlContext& ctx, const VideoMemoryRecord& record, BlockReply& block) {
  // Without memory or a device the block is left unfilled and the status says it is unknown.
  KifDevice* manager = record.HasMemory() ? ManagerOf(ctx) : nullptr;
  return manager != nullptr ? KifQuerySurfaceMemory(*manager, record.handle, block) : KIF_STATUS_UNKNOWN_BLOCK;
}

}  // namespace

bool KifOpenSharedMemory(GlContext& ctx) {
  Owned<SharedMemoryMapping> mapping = MakeOwned<SharedMemoryMapping>();
  if (!mapping || !mapping->section.Map()) return false;
  ctx.videoMemory->mapping = mapping.release();
  return true;
}

// The context's previous mapping is closed first, which destroys its records if no other context
// uses it. Nothing happens when both contexts already share a mapping.
void KifShareVideoMemory(GlContext& ctx, GlContext& source) {
  const HardwareLock lock;
  SharedMemoryMapping* mapping = source.videoMemory->mapping;
  if (!lock || mapping == nullptr || mapping == ctx.videoMemory->mapping) return;
  KifCloseSharedMemory(ctx);
  ++mapping->refCount;
  ctx.videoMemory->mapping = mapping;
}

void KifCloseSharedMemory(GlContext& ctx) {
  const HardwareLock lock;
  SharedMemoryMapping* mapping = ctx.videoMemory->mapping;
  if (!lock || mapping == nullptr) return;

  // Done while the mapping is still attached to the context, and for each context, since stream
  // chunks belong to the context and not to the mapping.
  KifFreeStreamChunks(ctx);
  if (--mapping->refCount > 0) {
    // The objects that this context gave memory to live on in the others.
    VisitGroupRecords(ctx, [&](VideoMemoryRecord&, RecordOwner& owner) {
      // With no context the record counts as the whole group's: any remaining context may evict it
      // in KifEvictContextVideoMemory.
      if (owner.context == &ctx) owner.context = nullptr;
    });
  } else {
    // Blocks and records go before the device that frees them, and the records before the section
    // that contains them.
    KifFreeBlockList(ctx, mapping->blocks);
    VisitGroupRecords(ctx, [&](VideoMemoryRecord& record, RecordOwner&) { DestroyRecord(ctx, record); });
    KifClosePrivateDevice(mapping->manager);
    mapping->section.Unmap();
    IcdDelete(mapping);
  }
  ctx.videoMemory->mapping = nullptr;
}

// The record starts without memory.
VideoMemoryRecord* KifCreateMemoryRecord(GlContext& ctx, EvictProc evict, BindRecordProc bind, void* key) {
  const SectionLock lock;
  SharedMemoryMapping* mapping = ctx.videoMemory->mapping;
  return lock && mapping != nullptr ? CreateRecord(ctx, {evict, bind, key, mapping, &ctx}) : nullptr;
}

void KifDestroyMemoryRecord(GlContext& ctx, VideoMemoryRecord& record) {
  if (const SectionLock lock; lock) DestroyRecord(ctx, record);
}

// On success the memory has one more pin, which the caller gives back through KifUnpinVideoMemory.
// On failure a record created here stays bound to the key, without memory.
bool KifAllocVideoMemory(GlContext& ctx, const VideoHeapDescriptor& heap, uint32_t size, AllowedMemory allowed,
                         void* key) {
  const SectionLock lock;
  if (!lock) return false;

  VideoMemoryRecord* record = heap.FindRecord(key);
  if (record == nullptr) {
    // Takes the SectionLock again on the same thread, so both of its locks have to allow nesting.
    record = KifCreateMemoryRecord(ctx, heap.Evict, heap.Bind, key);
    if (record == nullptr) return false;
    heap.Bind(key, record);
  }
  if (!AllocateEvicting(ctx, *record, size, allowed)) return false;
  // Pinned first, since filling the memory may allocate more.
  record->state += VideoMemoryRecord::kOnePin;
  CallIfSet(heap.OnAllocated, ctx, key);
  return true;
}

// Evicts nothing to make room. The record is given no context, so it belongs to all that share the
// mapping, and it comes back pinned and in use.
VideoMemoryRecord* KifAllocChunkMemory(GlContext& ctx, uint32_t size, Placement placement, EvictProc evict,
                                       BindRecordProc bind, void* key) {
  const SectionLock lock;
  SharedMemoryMapping* mapping = ctx.videoMemory->mapping;
  VideoMemoryRecord* record = lock && mapping != nullptr ? CreateRecord(ctx, {evict, bind, key, mapping}) : nullptr;
  if (record == nullptr) return nullptr;
  if (!KifAllocRecordMemory(ctx, *record, size, placement)) {
    // This calls bind with null, although the caller has not yet been given the record.
    DestroyRecord(ctx, *record);
    return nullptr;
  }
  record->inUse = 1;
  record->state += VideoMemoryRecord::kOnePin;
  return record;
}

// Keeps the record for a later allocation; a pinned one also keeps its memory.
void KifFreeVideoMemory(GlContext& ctx, VideoMemoryRecord& record) {
  if (const SectionLock lock; lock) KifReleaseRecordMemory(ctx, record);
}

// Pins add up, so two pins need two unpins before the memory can be evicted.
void KifPinVideoMemory(VideoMemoryRecord& record) {
  if (const SectionLock lock; lock) record.state += VideoMemoryRecord::kOnePin;
}

void KifUnpinVideoMemory(VideoMemoryRecord& record, FenceRecord* fence) {
  const SectionLock lock;
  if (!lock) return;
  // An unpin too many is ignored, as subtracting would borrow from the rest of the word. The fence
  // is attached under the same lock, so no eviction can fall between the unpin and the fence.
  if (record.IsPinned()) record.state -= VideoMemoryRecord::kOnePin;
  KifAttachFenceToRecord(record, fence);
}

// Fence lists are the process's own, so the next three leave other processes alone.
void KifAttachFence(VideoMemoryRecord& record, FenceRecord* fence) {
  if (const HardwareLock lock; lock) KifAttachFenceToRecord(record, fence);
}

// Goes through the whole table, whatever the mapping. A node left behind would hold the bare
// address of a context that may be gone, and a later context at that address would match it.
void KifForgetContextFences(GlContext& ctx) {
  const HardwareLock lock;
  if (!lock) return;
  bool passed = false;
  for (RecordOwner* owner : owners) {
    for (FenceNode** link = owner != nullptr ? &owner->fences : nullptr; link != nullptr && *link != nullptr;) {
      FenceNode* node = *link;
      if (node->owner != &ctx) {
        link = &node->next;
        continue;
      }
      // The records' later users need not wait for what the context gave the card once it has all passed.
      if (!std::exchange(passed, true)) KifWaitForLastSubmission(ctx);
      *link = node->next;
      KifReleaseFence(node->fence);
      IcdDelete(node);
    }
  }
}

bool KifHasPendingFence(const VideoMemoryRecord& record, const void* owner) {
  const HardwareLock lock;
  return lock && KifRecordHasPendingFence(record, owner);
}

// Does not flush. False therefore means that the lock failed or that some fence is still pending,
// in which case waiting longer would not help until its commands are submitted. A null record,
// another process's record and one without fences count as idle.
bool KifWaitVideoMemoryIdle(GlContext& ctx, VideoMemoryRecord* record) {
  const HardwareLock lock;
  if (!lock) return false;
  RecordOwner* owner = record != nullptr ? OwnerOf(*record) : nullptr;
  if (owner == nullptr || owner->fences == nullptr) return true;
  if (KifDevice* manager = ManagerOf(ctx)) KifWaitRecordFences(*manager, *owner);
  return !IsInUnsubmittedWork(*record);
}

bool KifIsVideoMemoryNotResident(GlContext& ctx, const VideoMemoryRecord& record) {
  const SectionLock lock;
  BlockReply block;
  return lock && IsNotResident(QueryBlockOf(ctx, record, block));
}

// Moves the block only if it is not resident, but takes over the addresses in either case. If the
// query or the move fails, the record stays unchanged.
void KifRestoreVideoMemory(GlContext& ctx, VideoMemoryRecord& record) {
  const SectionLock lock;
  if (!lock) return;
  BlockReply block;
  QbxStatus status = QueryBlockOf(ctx, record, block);
  if (IsNotResident(status)) status = KifMoveBlock(*ManagerOf(ctx), record.handle, block);
  if (status != KIF_STATUS_OK) return;

  record.cpuAddress = block.cpuAddress;
  record.gpuAddress = block.gpuAddress;
  // With none of these flags the record keeps the placement it had.
  if (block.flags & (block_flags::kAgp | block_flags::kAgpWriteCombined)) {
    SetPlacement(record, Placement::kAgp);
  } else if (block.flags & block_flags::kLocal) {
    SetPlacement(record, Placement::kLocal);
  }
}

// Takes the context's own records and those that belong to the whole group, but leaves other
// contexts' records, unused ones, pinned ones and those in unsubmitted work.
void KifEvictContextVideoMemory(GlContext& ctx) {
  VisitGroupRecords(ctx, [&](VideoMemoryRecord& record, const RecordOwner& owner) {
    const bool ours = owner.context == &ctx || owner.context == nullptr;
    if (ours && record.inUse != 0 && IsEvictable(record)) KifReleaseRecordMemory(ctx, record);
  });
}

}  // namespace zrv::gl
