/*
 * Cuts space for stream elements from 512 KB chunks that each context keeps in a list. Grants come
 * from the current chunk until it cannot hold one more element; then an idle chunk is reused or a
 * new one added. KifRetireStreamChunks gives the chunks used since the last retirement a fence,
 * which is what lets them become idle and be reused or freed.
 */
#include "opengl/kernel/device/stream_chunks.h"

#include <algorithm>
#include <optional>

#include "common/numeric.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/block_list.h"
#include "opengl/kernel/device/direct_ring.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/state/block_list.h"
#include "opengl/state/device.h"
#include "opengl/state/stream_chunks.h"

namespace zrv::gl {

struct StreamChunk {
  SubBlock block;
  std::optional<Timestamp> fence;  // None while the commands being built use it.
  uint32_t usedBytes = 0;
  uint32_t idleFlushesLeft = 0;
  StreamChunk* next = nullptr;

  bool IsIdle(Timestamp lastCompleted) const { return fence && *fence <= lastCompleted; }
};

namespace {

constexpr uint32_t kChunkBytes = 0x80000;
constexpr uint32_t kLargestGrant = 2048;
constexpr uint32_t kGrantAlignment = 32;
constexpr uint32_t kNearlyFullBytes = 8192;
constexpr uint32_t kIdleFlushesBeforeFree = 10;

StreamGrant Grant(StreamChunk& chunk, uint32_t elementSize, uint32_t wanted) {
  const uint32_t start = chunk.usedBytes;
  // For 100 elements of 12 bytes in an empty chunk, 1200 bytes are granted and usedBytes becomes
  // 1216. The chunk size and every start are multiples of 32, so rounding up cannot pass the
  // chunk's end. The grant's last field is true when fewer elements were granted than wanted or
  // when less than 8192 bytes remain.
  const uint32_t count = std::min({(kChunkBytes - start) / elementSize, kLargestGrant, wanted});
  chunk.usedBytes += AlignUp(count * elementSize, kGrantAlignment);
  return {count, chunk.block.cpuAddress + start, chunk.block.gpuAddress + start,
          count < wanted || kChunkBytes - chunk.usedBytes < kNearlyFullBytes};
}

StreamChunk* ReuseChunk(GlContext& ctx) {
  for (StreamChunk* chunk = ctx.streams->first; chunk != nullptr; chunk = chunk->next) {
    // A chunk that was filled since the last retirement has no fence, so it is passed over here
    // even though it is no longer current.
    if (!chunk->IsIdle(ctx.device->lastCompleted)) continue;
    chunk->fence.reset();
    chunk->usedBytes = 0;
    return chunk;
  }
  return nullptr;
}

StreamChunk* AddChunk(GlContext& ctx) {
  Owned<StreamChunk> chunk = MakeOwned<StreamChunk>();
  if (!chunk || !KifAllocContextBlock(ctx, chunk->block, kChunkBytes)) return nullptr;
  StreamState& streams = *ctx.streams;
  chunk->next = streams.first;
  streams.totalBytes += kChunkBytes;
  ++streams.chunkCount;
  return streams.first = chunk.release();
}

Owned<StreamChunk> Unlink(StreamState& streams, StreamChunk*& link) {
  streams.totalBytes -= kChunkBytes;
  --streams.chunkCount;
  return Owned<StreamChunk>(std::exchange(link, link->next));
}

}  // namespace

// The hardware lock is needed only to change chunks; a grant from the current chunk takes no lock.
// When no chunk can be had, the grant is empty.
StreamGrant KifAllocStreamElements(GlContext& ctx, uint32_t elementSize, uint32_t wanted) {
  if (elementSize == 0 || elementSize > kChunkBytes || wanted == 0) return {};

  StreamChunk*& current = ctx.streams->current;
  if (current == nullptr || kChunkBytes - current->usedBytes < elementSize) {
    const HardwareLock lock;
    if (!lock) return {};
    KifRefreshCompletedTimestamp(*ctx.device);
    StreamChunk* chunk = ReuseChunk(ctx);
    if (chunk == nullptr) chunk = AddChunk(ctx);
    if (chunk == nullptr) return {};
    current = chunk;
  }
  return Grant(*current, elementSize, wanted);
}

void KifRetireStreamChunks(GlContext& ctx, Timestamp lastSubmitted, Timestamp lastCompleted) {
  ctx.streams->current = nullptr;
  for (StreamChunk** link = &ctx.streams->first; *link != nullptr;) {
    StreamChunk& chunk = **link;
    if (!chunk.fence) {
      chunk.fence = lastSubmitted;
      chunk.idleFlushesLeft = kIdleFlushesBeforeFree;
    }
    // The count drops only in calls that find the chunk idle, and the tenth frees it. Reuse clears
    // the fence, so the next retirement starts again from ten.
    if (chunk.IsIdle(lastCompleted) && --chunk.idleFlushesLeft == 0) {
      // Unlinking moves *link on to the next chunk, so link itself stays. The unlinked chunk lives
      // until the end of this statement, which keeps its block valid for the call.
      KifFreeIdleBlock(ctx, Unlink(*ctx.streams, *link)->block);
    } else {
      link = &chunk.next;
    }
  }
}

// Some chunks may still lack a fence or have one that has not completed, so this does not use the
// call for idle blocks.
void KifFreeStreamChunks(GlContext& ctx) {
  ctx.streams->current = nullptr;
  while (ctx.streams->first != nullptr) KifFreeBlock(ctx, Unlink(*ctx.streams, ctx.streams->first)->block);
}

}  // namespace zrv::gl
