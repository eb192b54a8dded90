/*
 * Gives nodes a copy of their vertices in video memory and manages its lifetime. A descriptor from
 * the list heap ties the two together: it hangs on its list, points at its node, and is registered
 * in the namespace under a handle that the node stores. Drawing code gets from node to buffer
 * through that handle. When video memory is lost, blocks and handles are given up but the
 * descriptors stay, so that a rebuild can walk them and try each node again.
 */
#include "opengl/dlist/optimise/video_buffers.h"

#include "opengl/base/call_if_set.h"
#include "opengl/context/context.h"
#include "opengl/context/state_change.h"
#include "opengl/dlist/optimise/list_video_buffer.h"
#include "opengl/dlist/store/namespace.h"
#include "opengl/kernel/device/block_list.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/list_state.h"
#include "opengl/state/proc_slots.h"

namespace zrv::gl {
namespace {

// Decides both the record's opcode and the way its buffer is made, so the two callers must get the
// same answer. A nonzero vetchReplayWord makes every node of the list count as large.
bool IsSmall(const GlContext& ctx, const DisplayList& list, const GeometryNode& node) {
  return list.vetchReplayWord == 0 && node.vertexCount < ctx.lists->optimizer.optSmallNodeVertices;
}

// Answers the size of the buffer.
uint32_t LayOut(ListVideoBuffer& buffer) {
  const VertexLayout layout = buffer.node->layout;
  auto size = static_cast<uint32_t>(buffer.node->VertexBytes());
  // Answers the old size as the slot's offset and grows the size by the slot. An attribute missing
  // from the layout gets one such slot behind the vertices: with 120 bytes of bare positions, the
  // normal's is at 120 and the colour's at 132.
  const auto spareSlot = [&](uint32_t bytes) { return std::exchange(size, size + bytes); };
  buffer.normalOffset = layout.HasNormal() ? layout.NormalOffset() : spareSlot(sizeof(Vec3));
  buffer.colorOffset = layout.ColorKind() != NodeColor::kNone ? layout.ColorOffset() : spareSlot(sizeof(Color));
  buffer.texCoordOffset = layout.TexCoordSize() != 0 ? layout.TexCoordOffset() : spareSlot(sizeof(Vec4));
  buffer.bytesPerVertex = layout.Stride();
  return size;
}

// The recorder of repeated frames gives its video memory up for a large list, and for any list that finds none.
constexpr uint32_t kMostPrimitivesBesideRecordings = 1024;

bool FillVertexBuffer(GlContext& ctx, ListVideoBuffer& buffer) {
  const uint32_t size = LayOut(buffer);
  // Exactly 1024 primitives still leave the recordings alone.
  if (buffer.node->primitiveCount > kMostPrimitivesBesideRecordings)
    CallIfSet(ctx.layerLists->VetchDiscardRecordings, ctx);
  if (!KifAllocContextBlock(ctx, buffer.block, size)) {
    // This node is not tried again here; the memory given up can only serve later requests.
    CallIfSet(ctx.layerLists->VetchDiscardRecordings, ctx);
    return false;
  }
  // Only the context's first vertex buffer marks the state dirty.
  if (!std::exchange(ctx.lists->usesVertexBuffers, true)) CoreMarkDirty(ctx, DirtyBitA::kGeneral);
  // Copies the vertices alone; the spare slots behind them are not written here.
  ctx.procs->CopyMemoryBlock(buffer.block.cpuAddress, buffer.node->Vertex(0), buffer.node->VertexBytes());

  // A read drains the processor's write-combining buffers before the engine can come for the data.
  [[maybe_unused]] const uint32_t lastWord = reinterpret_cast<volatile uint32_t*>(buffer.block.cpuAddress + size)[-1];
  return true;
}

// May be called twice, as after a failed creation: the cleared block and handle leave the second
// call nothing to do.
void ReleaseMemory(GlContext& ctx, ListVideoBuffer& buffer) {
  if (buffer.block.chunk) KifFreeBlock(ctx, buffer.block);
  buffer.block = {};
  if (const uint32_t handle = std::exchange(buffer.node->videoBuffer, 0)) {
    ctx.lists->listNamespace->videoBuffers.Remove(handle);
  }
}

// On success the node names the buffer.
bool DlCreateNodeVideoBuffer(GlContext& ctx, const DisplayList& list, ListVideoBuffer& buffer) {
  GeometryNode& node = *buffer.node;
  // The handle is stored before the buffer is filled, so a failure afterwards has to take it back,
  // which ReleaseMemory does. A handle of 0 means that none could be had.
  node.videoBuffer = ctx.lists->listNamespace->videoBuffers.Add(buffer);
  if (node.videoBuffer == 0) return false;
  const bool created =
      IsSmall(ctx, list, node) ? ctx.layerLists->DrawListBlock(ctx, buffer) : FillVertexBuffer(ctx, buffer);
  if (!created) ReleaseMemory(ctx, buffer);
  return created;
}

void FreeDescriptor(GlContext& ctx, ListVideoBuffer& buffer) {
  ListHeap& heap = ctx.lists->listNamespace->heap;
  // Goes first because it reads the descriptor and writes to the node, so the node's block must
  // still exist.
  ReleaseMemory(ctx, buffer);
  // The empty array is shared and does not come from the heap.
  if (buffer.primitiveArray != &emptyPrimitiveArray) DlHeapFree(heap, buffer.primitiveArray);
  DlHeapFree(heap, &buffer);
}

void AttachVideoBuffer(GlContext& ctx, DisplayList& list, ListRecord& record) {
  void* memory = DlHeapAlloc(ctx.lists->listNamespace->heap, sizeof(ListVideoBuffer));
  if (!memory) return;
  ListVideoBuffer& buffer = *std::construct_at(static_cast<ListVideoBuffer*>(memory));
  buffer.node = &record.As<GeometryNode>();
  if (IsSmall(ctx, list, *buffer.node)) {
    // Changes the opcode in place with the payload size kept. The record stays a small form even
    // if the buffer cannot be made below.
    ListRecord::Frame(reinterpret_cast<std::byte*>(&record), SmallFormOf(record.Opcode()), record.PayloadBytes());
  }
  if (!DlCreateNodeVideoBuffer(ctx, list, buffer)) return FreeDescriptor(ctx, buffer);
  // Linked only after success, so the failure path above can free the descriptor without unlinking
  // it.
  buffer.next = std::exchange(list.videoBuffers, &buffer);
}

template <typename Visitor>
void ForEachVideoBuffer(const GlContext& ctx, Visitor visit) {
  // Reaches the lists of the whole namespace, not just those that this context compiled.
  ctx.lists->listNamespace->lists.ForEach([&](const DisplayList& list) {
    for (ListVideoBuffer* buffer = list.videoBuffers; buffer; buffer = buffer->next) visit(list, *buffer);
  });
}

void DlReleaseListVideoBuffers(GlContext& ctx) {
  ForEachVideoBuffer(ctx, [&](const DisplayList&, ListVideoBuffer& buffer) { ReleaseMemory(ctx, buffer); });
}

// A node whose buffer cannot be had goes on being replayed.
void DlRestoreListVideoBuffers(GlContext& ctx) {
  ForEachVideoBuffer(
      ctx, [&](const DisplayList& list, ListVideoBuffer& buffer) { DlCreateNodeVideoBuffer(ctx, list, buffer); });
}

}  // namespace

ListVideoBuffer* DlNodeVideoBuffer(const GlContext& ctx, const GeometryNode& node) {
  const ListNamespace& space = *ctx.lists->listNamespace;
  // While memory is lost, a handle may still name a buffer whose contents are gone, so the flag is
  // asked first.
  return space.videoMemoryLost ? nullptr : space.videoBuffers.Find(node.videoBuffer);
}

void DlAttachVideoBuffers(GlContext& ctx, DisplayList& list) {
  for (const ListRecord& record : list) {
    if (IsNodeOpcode(record.Opcode())) AttachVideoBuffer(ctx, list, const_cast<ListRecord&>(record));
  }
}

// The head moves on before its descriptor is freed. Must run while the list's nodes still exist.
void DlFreeVideoBuffers(GlContext& ctx, DisplayList& list) {
  while (list.videoBuffers) FreeDescriptor(ctx, *std::exchange(list.videoBuffers, list.videoBuffers->next));
}

void DlRebuildListVideoBuffers(GlContext& ctx) {
  ListNamespace& space = *ctx.lists->listNamespace;
  const WriterLock lock(space.lock);
  // Tested and cleared under the lock, so of several contexts sharing the namespace only one
  // rebuilds for each loss.
  if (!space.videoMemoryLost.exchange(false)) return;
  // Everything is released before anything is requested, so that the old blocks do not compete
  // with the new ones for memory.
  DlReleaseListVideoBuffers(ctx);
  DlRestoreListVideoBuffers(ctx);
}

}  // namespace zrv::gl
