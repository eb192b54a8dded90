/*
 * Grants command buffers to clients, submits them to the ring, and answers questions about
 * timestamps and windows. A client acquires a buffer, fills it and submits it; unless it asks to
 * keep the buffer, that becomes its submittedBuffer, which the next acquisition or the submission
 * of another buffer drops. Before anything runs, the surfaces and the window are compared with
 * what the client last saw, and a difference is answered in place of the submission.
 */
#include "kernel/display/qbx/qbx.h"

#include <cstring>

#include "kernel/display/adapter.h"
#include "kernel/display/qbx/direct_ring.h"

namespace zrv::disp {
namespace {

constexpr uint32_t kMaxBufferBytes = 1 << 20;

void DropBuffer(Client& client, uint32_t handle) {
  // Removing the buffer gives its memory back to the heap. A claimed region is not on this list,
  // so dropping its handle leaves the region in place.
  client.buffers.RemoveIf([handle](const CommandBuffer& buffer) { return buffer.handle == handle; });
}

void DropSubmittedBuffer(Client& client) { DropBuffer(client, std::exchange(client.submittedBuffer, 0)); }

// Textures may have filled system memory, and drawing must go on.
Heap::Range AllocateBufferMemory(Adapter& adapter, uint32_t bytes, bool mayWait) {
  // With mayWait, the system heap may wait for the engine to go idle before local memory is tried
  // at all.
  for (Heap* heap : {&adapter.systemHeap, &adapter.localHeap}) {
    if (auto memory = mayWait ? heap->Allocate(bytes, kPageBytes) : heap->TryAllocate(bytes, kPageBytes)) return memory;
  }
  return {};
}

const Heap::Range* FindSubmittable(const Client& client, uint32_t handle) {
  const CommandBuffer* buffer = client.buffers.Find(&CommandBuffer::handle, handle);
  if (buffer == nullptr) return QbxFindOwnedRegion(client, handle);
  return buffer->holdsVertices ? nullptr : &buffer->memory;
}

// Each change is reported once: the client's answer to it is to rebuild what depends on it.
QbxStatus ReportTargetChange(Client& client, bool reportMoves) {
  const QbxStatus status = QbxCheckTargets(client, !reportMoves);
  // Noted only after the check, which needs the old count. A move that coincides with a surface
  // change is not lost: the area is noted only when the move itself is reported.
  client.seenSurfaceChanges = client.adapter.SurfaceChanges();
  if (status == KIF_STATUS_WINDOW_MOVED) client.seenWindowArea = client.adapter.windows.Find(client.window)->area;

  // A window that is still unknown after the client has named it again is gone.
  const bool missing = status == KIF_STATUS_WINDOW_CHANGED;
  // The first submission that misses the window answers KIF_STATUS_WINDOW_CHANGED and the next one
  // in a row KIF_STATUS_REFUSED. Any other result in between clears the flag.
  return std::exchange(client.toldOfMissingWindow, missing) && missing ? KIF_STATUS_REFUSED : status;
}

QbxStatus Wait(Ring& ring, const TimestampWaitRecord& record, Timestamp progress) {
  // Nothing is ever submitted to the second ring.
  const bool secondRingOnly =
      record.flags & TimestampWaitRecord::kRing1 && !(record.flags & TimestampWaitRecord::kRing0);
  // A timestamp that was never submitted might never be reached. With 10 as the last one, 11 is
  // refused, while 10 at progress 8 gives KIF_STATUS_NOT_YET or, with kBlock, a wait.
  if (secondRingOnly || record.timestamp > ring.LastSubmitted()) return KIF_STATUS_BAD_ARGUMENT;
  if (progress >= record.timestamp) return KIF_STATUS_OK;
  if (!(record.flags & TimestampWaitRecord::kBlock)) return KIF_STATUS_NOT_YET;
  // The wait is for completion, even where the caller passed the read timestamp as progress.
  return ring.WaitFor(record.timestamp) ? KIF_STATUS_OK : KIF_STATUS_TIMEOUT;
}

}  // namespace

QbxStatus QbxDestroyClient(ClientProcess& process, Client& client, ClientRecord&) {
  process.clients.Remove(client);
  return KIF_STATUS_OK;
}

QbxStatus QbxAcquireBuffer(ClientProcess& process, Client& client, SubmissionRecord& record) {
  Adapter& adapter = client.adapter;
  if (record.bytes == 0 || record.bytes > kMaxBufferBytes) return KIF_STATUS_BAD_ARGUMENT;
  if (!adapter.ring.IsRunning()) return KIF_STATUS_NO_DMA_BUFFER;
  // Dropped before the count, so that the submitted buffer does not use up one of the client's
  // places.
  DropSubmittedBuffer(client);
  if (client.buffers.Size() >= kMaxBuffersPerClient) return KIF_STATUS_TOO_MANY_BUFFERS;

  const uint32_t bytes = AlignUp(record.bytes, kCommandBufferGranularity);
  Heap::Range memory = AllocateBufferMemory(adapter, bytes, record.flags & SubmissionRecord::kMayWait);
  if (!memory) {
    // Only work in flight can still give memory back; with none, asking again would never end.
    return adapter.ring.Completed() < adapter.ring.LastSubmitted() ? KIF_STATUS_RETRY : KIF_STATUS_NO_DMA_BUFFER;
  }
  std::byte* address = process.AddressOf(memory);
  // The range is not on the client's list yet, so returning here gives it back to the heap.
  if (address == nullptr) return KIF_STATUS_NO_DMA_BUFFER;

  const bool holdsVertices = record.flags & (SubmissionRecord::kDataBuffer | SubmissionRecord::kAlternativePool);
  const CommandBuffer* buffer = client.buffers.Add(adapter.NewHandle(), std::move(memory), holdsVertices);
  if (buffer == nullptr) return KIF_STATUS_RETRY;

  record.grantedHandle = buffer->handle;
  record.bytes = bytes;
  record.timestamp = adapter.ring.Completed();
  record.cpuAddress = Address32(reinterpret_cast<uint32_t*>(address));
  // The range has moved into the buffer, and the local one is empty by now.
  record.gpuAddress = buffer->memory.GpuAddress();
  return KIF_STATUS_OK;
}

// The heap holds the memory back until the engine is past every submission so far, which covers any timestamp that the
// client may name.
QbxStatus QbxReleaseBuffer(ClientProcess&, Client& client, SubmissionRecord& record) {
  if (client.buffers.Find(&CommandBuffer::handle, record.handle) == nullptr) return KIF_STATUS_BAD_ARGUMENT;
  DropBuffer(client, record.handle);
  return KIF_STATUS_OK;
}

QbxStatus QbxSubmitBuffer(ClientProcess&, Client& client, SubmissionRecord& record) {
  Ring& ring = client.adapter.ring;
  const Heap::Range* memory = FindSubmittable(client, record.handle);
  if (memory == nullptr || record.bytes > memory->Bytes() || record.bytes % 4 != 0) return KIF_STATUS_BAD_ARGUMENT;
  if (!ring.IsRunning()) return KIF_STATUS_NO_DMA_BUFFER;

  // An empty submission runs nothing and skips the target check, but still hands over the buffer
  // and answers the last timestamp.
  if (record.bytes != 0) {
    const QbxStatus change = ReportTargetChange(client, record.flags & SubmissionRecord::kReportWindowMoves);
    if (change != KIF_STATUS_OK) return change;
    const bool waitForRetrace = record.flags & SubmissionRecord::kWaitForRetrace;
    if (!ring.Submit({memory->GpuAddress(), record.bytes / 4, QbxClipList(client), waitForRetrace})) {
      return KIF_STATUS_REFUSED;
    }
  }

  record.timestamp = ring.LastSubmitted();
  // After buffer 5, submitting 6 drops 5 and remembers 6. Submitting 6 again must change nothing,
  // or the buffer would be dropped while its handle is remembered.
  if (!(record.flags & SubmissionRecord::kKeepBuffer) && record.handle != client.submittedBuffer) {
    DropSubmittedBuffer(client);
    client.submittedBuffer = record.handle;
  }
  return KIF_STATUS_OK;
}

QbxStatus QbxBindWindow(ClientProcess&, Client& client, WindowBindRecord& record) {
  const TrackedWindow* window = client.adapter.windows.Find(record.window);
  if (window == nullptr || !window->regionRead) return KIF_STATUS_WINDOW_CHANGED;
  client.window = record.window;
  client.seenWindowArea = window->area;
  // Whoever holds the ring may be using an old clip list; once the lock is free, the ring is lent
  // again through QbxUpdateContext, which writes a new one.
  client.adapter.ring.Recall();
  return KIF_STATUS_OK;
}

QbxStatus QbxUnbindWindow(ClientProcess&, Client& client, ClientRecord&) {
  client.window = 0;
  client.adapter.ring.Recall();
  return KIF_STATUS_OK;
}

QbxStatus QbxCheckTimestamp(ClientProcess&, Client& client, Ring0WaitRecord& record) {
  // No flags are passed, so this never blocks.
  return Wait(client.adapter.ring, {.timestamp = record.timestamp}, client.adapter.ring.Read());
}

QbxStatus QbxWaitForEitherProgress(ClientProcess&, Client& client, TimestampWaitRecord& record) {
  Ring& ring = client.adapter.ring;
  return Wait(ring, record, std::max(ring.Read(), ring.Completed()));
}

QbxStatus QbxWaitForFirstProgress(ClientProcess&, Client& client, TimestampWaitRecord& record) {
  return Wait(client.adapter.ring, record, client.adapter.ring.Read());
}

QbxStatus QbxQueryTimestamps(ClientProcess&, Client& client, TimestampQueryRecord& record) {
  record.progress = client.adapter.ring.Completed();
  if (record.flags & TimestampQueryRecord::kWantWindow) record.window = client.window;
  return KIF_STATUS_OK;
}

QbxStatus QbxCheckTargets(const Client& client, bool windowMayHaveMoved) {
  if (client.seenSurfaceChanges != client.adapter.SurfaceChanges()) return KIF_STATUS_SURFACE_LOST;
  if (client.window == 0) return KIF_STATUS_OK;
  const TrackedWindow* window = client.adapter.windows.Find(client.window);
  if (window == nullptr || !window->regionRead) return KIF_STATUS_WINDOW_CHANGED;
  // A RECT is four LONGs without padding, so the bytes can be compared; a change of size counts as
  // a move too.
  const bool moved = std::memcmp(&window->area, &client.seenWindowArea, sizeof(RECT)) != 0;
  return moved && !windowMayHaveMoved ? KIF_STATUS_WINDOW_MOVED : KIF_STATUS_OK;
}

std::optional<std::span<const RECT>> QbxClipList(const Client& client) {
  const TrackedWindow* window = client.adapter.windows.Find(client.window);
  // Nothing means that drawing is not clipped, whereas an empty list means that no part of the
  // window is visible. Ring::Submit treats the two differently.
  if (window == nullptr) return std::nullopt;
  return window->visible.Elements();
}

}  // namespace zrv::disp
