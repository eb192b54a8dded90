/*
 * Builds display lists in memory from the shared name space's heap, publishes them in its table
 * and frees them. Allocation relies on the heap's own lock, so a list can be compiled without
 * holding up contexts that execute others. Closing a list takes the space's lock as the writer,
 * registers the name, replaces any list of that name and optimises the new one before readers can
 * reach it.
 */
#include "opengl/dlist/store/namespace.h"

#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/dlist/optimise/optimizer.h"
#include "opengl/dlist/optimise/video_buffers.h"
#include "opengl/services/dispatch.h"
#include "opengl/state/list_state.h"
#include "opengl/state/validation_state.h"

namespace zrv::gl {
namespace {

constexpr size_t kFirstHandleCount = 64;

void Publish(GlContext& ctx, DisplayList& list) {
  ListNamespace& space = *ctx.lists->listNamespace;
  const WriterLock lock(space.lock);
  // The only step here that reports failure, so it comes first: the new list is then freed and an
  // older one of that name stays.
  if (!space.usedNames.Add(list.name)) {
    IcdSetGlError(GL_OUT_OF_MEMORY);
    return DlFreeList(ctx, list);
  }
  DlFreeNamedLists(ctx, list.name, uint64_t{list.name} + 1);
  space.lists.Insert(list);
  ++space.edition;
  DlOptimizeList(ctx, list);
  // An empty list stays in the table without blocks, so walking its records ends at once.
  if (list.totalBytes == 0) DlFreeListBlocks(ctx, list);
}

}  // namespace

uint32_t VideoBufferHandles::Add(ListVideoBuffer& buffer) {
  while (firstVacant_ < slots_.size() && slots_[firstVacant_]) ++firstVacant_;
  if (firstVacant_ == slots_.size() && !slots_.Resize(std::max(2 * slots_.size(), kFirstHandleCount))) return 0;
  slots_[firstVacant_] = &buffer;
  // Handles are slot indices plus one: filling slot 0 answers 1, and the increment also steps past
  // the slot just taken.
  return static_cast<uint32_t>(++firstVacant_);
}

void VideoBufferHandles::Remove(uint32_t handle) {
  slots_[handle - 1] = nullptr;
  firstVacant_ = std::min<size_t>(firstVacant_, handle - 1);
}

ListBlock* DlAllocListBlock(GlContext& ctx, size_t bytes) {
  const size_t capacity = std::max<size_t>(bytes, ListBlock::kUsualCapacity);
  void* memory = DlHeapAlloc(ctx.lists->listNamespace->heap, sizeof(ListBlock) + capacity);
  if (!memory) return nullptr;
  return std::construct_at(static_cast<ListBlock*>(memory), ListBlock{.capacity = static_cast<uint32_t>(capacity)});
}

DisplayList* DlCreateList(GlContext& ctx, GLuint name) {
  ListHeap& heap = ctx.lists->listNamespace->heap;
  void* memory = DlHeapAlloc(heap, sizeof(DisplayList));
  ListBlock* block = memory ? DlAllocListBlock(ctx, 0) : nullptr;
  if (!block) {
    DlHeapFree(heap, memory);
    return nullptr;
  }
  return std::construct_at(static_cast<DisplayList*>(memory),
                           DisplayList{.firstBlock = block, .currentBlock = block, .name = name});
}

void DlFreeListBlocks(GlContext& ctx, DisplayList& list) {
  while (ListBlock* block = list.firstBlock) {
    // The link must be read before its block is freed.
    list.firstBlock = block->next;
    DlHeapFree(ctx.lists->listNamespace->heap, block);
  }
  list.currentBlock = nullptr;
}

void DlFreeList(GlContext& ctx, DisplayList& list) {
  DlFreeVideoBuffers(ctx, list);
  DlFreeListBlocks(ctx, list);
  DlHeapFree(ctx.lists->listNamespace->heap, &list);
}

void DlFreeNamedLists(GlContext& ctx, uint64_t first, uint64_t end) {
  ListNamespace& space = *ctx.lists->listNamespace;
  DisplayList* chain = space.lists.Extract(first, end);
  if (chain) ++space.edition;
  while (chain) DlFreeList(ctx, *std::exchange(chain, chain->nextInBucket));
}

void DlCloseList(GlContext& ctx) {
  // The pointer is cleared first, because Publish may free the list.
  Publish(ctx, *std::exchange(ctx.lists->compilingList, nullptr));
  DlStopCompiling(ctx);
}

void DlStopCompiling(GlContext& ctx) {
  ctx.validation->ListCompileMode = 0;
  IcdSetDispatchTable(ctx, *ctx.immediate);
}

}  // namespace zrv::gl
