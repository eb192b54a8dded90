// Allocating and evicting video memory for textures, object buffers and block lists. Each takes the hardware lock.
#pragma once

#include <cstdint>

#include "opengl/state/fence.h"
#include "opengl/state/memory_placement.h"
#include "opengl/state/video_memory.h"

namespace zrv::gl {

[[nodiscard]] bool KifOpenSharedMemory(GlContext& ctx);
// Gives up the context's own mapping and joins that of `source`.
void KifShareVideoMemory(GlContext& ctx, GlContext& source);
// The last context to close a mapping destroys its records.
void KifCloseSharedMemory(GlContext& ctx);

// Finds or creates the key's record and gives it memory, evicting if need be. On success the record has one more pin.
[[nodiscard]] bool KifAllocVideoMemory(GlContext& ctx, const VideoHeapDescriptor& heap, uint32_t size,
                                       AllowedMemory allowed, void* key);
// Releases the memory, unless it is pinned. The record stays and goes on using its key; see KifDestroyMemoryRecord.
void KifFreeVideoMemory(GlContext& ctx, VideoMemoryRecord& record);

void KifPinVideoMemory(VideoMemoryRecord& record);
// The fence marks the last work that uses the memory; it may be null.
void KifUnpinVideoMemory(VideoMemoryRecord& record, FenceRecord* fence);
void KifAttachFence(VideoMemoryRecord& record, FenceRecord* fence);
bool KifHasPendingFence(const VideoMemoryRecord& record, const void* owner);
// Once its work has passed, a context that goes leaves no fence on the records that it used.
void KifForgetContextFences(GlContext& ctx);
// Waits for the record's submitted fences. False when it also has one that is not submitted yet.
bool KifWaitVideoMemoryIdle(GlContext& ctx, VideoMemoryRecord* record);

// After a mode change. Restoring brings back the block, not its contents.
bool KifIsVideoMemoryNotResident(GlContext& ctx, const VideoMemoryRecord& record);
void KifRestoreVideoMemory(GlContext& ctx, VideoMemoryRecord& record);

// Releases the memory of the context's records that are in use and not pinned.
void KifEvictContextVideoMemory(GlContext& ctx);

// A record without memory, or null when the section is full. The caller stores it; `bind` is not called for that.
VideoMemoryRecord* KifCreateMemoryRecord(GlContext& ctx, EvictProc evict, BindRecordProc bind, void* key);
// To be called before the key goes away.
void KifDestroyMemoryRecord(GlContext& ctx, VideoMemoryRecord& record);

// For block lists: a pinned record with memory, which outlives the context if others share its mapping. Evicts nothing.
VideoMemoryRecord* KifAllocChunkMemory(GlContext& ctx, uint32_t size, Placement placement, EvictProc evict,
                                       BindRecordProc bind, void* key);

}  // namespace zrv::gl
