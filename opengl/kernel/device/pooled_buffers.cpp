/*
 * Replaces the buffer calls of a client interface with a pool. Opening a client asks the wrapped
 * interface for five buffers of 128 KB, and acquiring, releasing or submitting one then only
 * changes its mark in that client's pool. Closing gives the buffers back before the client itself
 * is destroyed. KifWrapMemoryCallbacks saves the table through which opening and closing call.
 */
#include <algorithm>
#include <array>

#include "opengl/base/allocation.h"
#include "opengl/kernel/device/escape_interface.h"
#include "opengl/kernel/device/hardware_lock.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kPooledBufferBytes = 0x20000;
constexpr size_t kBuffersPerPool = 5;

struct PooledBuffer {
  SubmissionRecord reply;
  bool used = true;  // Also while the driver has granted nothing for it.
};

struct BufferPool {
  BufferPool* next = nullptr;
  uint32_t client = 0;
  std::array<PooledBuffer, kBuffersPerPool> buffers;
};

// The hardware lock guards both.
constinit QbxClientInterface wrapped;
constinit BufferPool* pools = nullptr;

// Answers the link rather than the pool, so that closing can unlink the first pool and a later one
// alike. Without a match it is the null link at the end of the list.
BufferPool*& LinkTo(uint32_t client) {
  BufferPool** link = &pools;
  while (*link != nullptr && (*link)->client != client) link = &(*link)->next;
  return *link;
}

QbxStatus KifWrappedAlloc(HDC, SubmissionRecord* record) {
  HardwareLock lock;
  BufferPool* pool = lock ? LinkTo(record->client) : nullptr;
  if (pool == nullptr) return KIF_STATUS_BAD_ARGUMENT;
  const auto buffer = std::ranges::find(pool->buffers, false, &PooledBuffer::used);
  // A request that is too large gets the same answer as an exhausted pool: 0x20001 bytes are
  // turned down even when all five buffers are unused.
  if (record->bytes > kPooledBufferBytes || buffer == pool->buffers.end()) return KIF_STATUS_RETRY;
  buffer->used = true;
  *record = buffer->reply;
  return KIF_STATUS_OK;
}

QbxStatus KifWrappedFree(HDC, SubmissionRecord* record) {
  HardwareLock lock;
  BufferPool* pool = lock ? LinkTo(record->client) : nullptr;
  // An entry whose granted handle is 0 holds no buffer, so a free of 0 must not make it available.
  if (pool == nullptr || record->handle == 0) return KIF_STATUS_BAD_ARGUMENT;
  for (PooledBuffer& buffer : pool->buffers) {
    if (buffer.reply.grantedHandle == record->handle) buffer.used = false;
  }
  return KIF_STATUS_OK;
}

QbxStatus KifWrappedOpen(HDC dc, uint32_t* client) {
  HardwareLock lock;
  Owned<BufferPool> pool = MakeOwned<BufferPool>();
  if (!lock || !pool) return KIF_STATUS_FAILED;
  if (const QbxStatus status = wrapped.CreateClient(dc, client)) return status;

  for (PooledBuffer& buffer : pool->buffers) {
    SubmissionRecord record{.client = *client, .bytes = kPooledBufferBytes};
    // A buffer that was not granted keeps its used mark. The client still opens, with fewer
    // buffers to hand out.
    if (wrapped.AcquireBuffer(dc, &record) == KIF_STATUS_OK) buffer = {record, false};
  }
  pool->client = *client;
  pool->next = pools;
  pools = pool.release();
  return KIF_STATUS_OK;
}

QbxStatus KifWrappedClose(HDC dc, uint32_t client) {
  HardwareLock lock;
  if (!lock) return KIF_STATUS_FAILED;
  if (BufferPool*& link = LinkTo(client); link != nullptr) {
    const Owned<BufferPool> pool(std::exchange(link, link->next));
    for (const PooledBuffer& buffer : pool->buffers) {
      SubmissionRecord record{.client = client, .handle = buffer.reply.grantedHandle, .bytes = kPooledBufferBytes};
      if (record.handle != 0) wrapped.ReleaseBuffer(dc, &record);
    }
  }
  return wrapped.DestroyClient(dc, client);
}

template <typename... Arguments>
QbxStatus KifWrappedStub(Arguments...) {
  return KIF_STATUS_OK;
}

QbxStatus KifWrappedStatus(HDC, RingService, void*) { return KIF_STATUS_NO_DIRECT_RING; }

}  // namespace

void KifWrapMemoryCallbacks(QbxClientInterface& table) {
  HardwareLock lock;
  // Wrapping a table twice would save the wrappers as the wrapped calls, and KifWrappedOpen would
  // then call itself without end.
  if (!lock || table.AcquireBuffer == KifWrappedAlloc) return;
  wrapped = table;
  table.AcquireBuffer = KifWrappedAlloc;
  // Submitting only puts the buffer back in the pool; the saved SubmitBuffer is not called.
  table.ReleaseBuffer = table.SubmitBuffer = KifWrappedFree;
  table.CreateClient = KifWrappedOpen;
  table.DestroyClient = KifWrappedClose;
  table.BindWindow = KifWrappedStub;
  table.UnbindWindow = KifWrappedStub;
  table.FlushRings = KifWrappedStub;
  table.WaitTimestamp = KifWrappedStub;
  table.WaitTimestampFlagged = KifWrappedStub;
  table.WaitTimestampEx = KifWrappedStub;
  table.CallRingService = KifWrappedStatus;
}

}  // namespace zrv::gl
