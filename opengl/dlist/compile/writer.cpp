/*
 * Chains further blocks to the open display list when DlAppendFilled runs short of room, and
 * records errors as entries in it.
 */
#include "opengl/dlist/compile/writer.h"

#include "opengl/base/current_context.h"
#include "opengl/dlist/store/namespace.h"
#include "opengl/state/list_state.h"

namespace zrv::gl {

bool DlReserveListSpace(GlContext& ctx, size_t bytes) {
  DisplayList& list = *ctx.lists->compilingList;
  if (bytes <= list.currentBlock->FreeBytes()) return true;

  // A large request gets one block of several steps: kStep + 1 bytes take two.
  constexpr size_t kStep = ListBlock::kUsualCapacity;
  ListBlock* block = DlAllocListBlock(ctx, DivideRoundingUp(bytes, kStep) * kStep);
  if (!block) {
    DlCloseList(ctx);
    return false;
  }
  list.currentBlock->next = block;
  list.currentBlock = block;
  return true;
}

void DlSaveError(GLenum error) { DlAppend(CurrentContext(), DL_OP_ERROR, error); }

}  // namespace zrv::gl
