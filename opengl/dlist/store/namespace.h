// The display lists that a group of contexts shares, and the memory of single lists.
#pragma once

#include <atomic>

#include "opengl/dlist/store/heap.h"
#include "opengl/dlist/store/names.h"

namespace zrv::gl {

struct GlContext;

// A geometry node has only a word in which to name its video buffer. Handle 0 is none.
class VideoBufferHandles {
 public:
  ListVideoBuffer* Find(uint32_t handle) const { return handle != 0 ? slots_[handle - 1] : nullptr; }
  uint32_t Add(ListVideoBuffer& buffer);
  void Remove(uint32_t handle);

 private:
  OwnedArray<ListVideoBuffer*> slots_;
  size_t firstVacant_ = 0;  // no slot below it is
};

// Executing lists holds `lock` as a reader, and changing the set of lists as the writer. Both go on to take the
// hardware lock, so whoever holds that already (sharing, destruction, recovery) touches only the atomic members.
struct ListNamespace {
  SharedLockWord lock{0};
  std::atomic<int> references = 1;
  std::atomic<uint32_t> edition = 0;  // counts the changes after which a remembered look-up may be wrong
  std::atomic<bool> videoMemoryLost = false;

  ListTable lists;
  UsedListNames usedNames;
  VideoBufferHandles videoBuffers;
  ListHeap heap;
};

// Empty, with room for at least `bytes` of records. Null, with GL_OUT_OF_MEMORY raised, when memory is short.
ListBlock* DlAllocListBlock(GlContext& ctx, size_t bytes);

// The same for a list with one such block.
DisplayList* DlCreateList(GlContext& ctx, GLuint name);

void DlFreeListBlocks(GlContext& ctx, DisplayList& list);
void DlFreeList(GlContext& ctx, DisplayList& list);

// Frees the lists named from `first` up to but without `end`; their names stay in use. For the writer.
void DlFreeNamedLists(GlContext& ctx, uint64_t first, uint64_t end);

// Optimises and publishes the list being compiled, and stops compiling.
void DlCloseList(GlContext& ctx);

// Makes the immediate table current again.
void DlStopCompiling(GlContext& ctx);

}  // namespace zrv::gl
