#include "opengl/dlist/optimise/optimizer.h"

#include "opengl/dlist/store/namespace.h"
#include "opengl/frontend/context.h"
#include "opengl/frontend/driver.h"

namespace zrv::gl {
namespace {

constexpr int kJoiningGeneration = 3;
constexpr uint32_t kUsualSmallNodeVertices = 24;
constexpr uint32_t kJoinedSmallNodeVertices = 150;

// Shrinking never moves a block.
void DlRepackListBlocks(GlContext& ctx, DisplayList& list) {
  for (ListBlock* block = list.firstBlock; block; block = block->next) {
    DlHeapRealloc(ctx.lists.listNamespace->heap, block, sizeof *block + block->used);
    block->capacity = block->used;
  }
}

}  // namespace

void DlInitOptimizer(GlContext& ctx) {
  OptimizerSettings& settings = ctx.lists.optimizer;
  settings.optPassMask = OptimizerPasses::FromWord(kCapsListPassesOff & ~Driver().Capabilities);
  settings.factorsNormals = HasCapability(kCapsFactorNormals);
  settings.offersVetchReplay = !HasCapability(kCapsNoVetch);
  if (ctx.generation == kJoiningGeneration) {
    settings.optSmallNodeVertices = settings.factorsNormals ? kJoinedSmallNodeVertices : 0;
  } else {
    settings.optPassMask.Clear(DL_OPT_JOIN);
    settings.optSmallNodeVertices = kUsualSmallNodeVertices;
  }
}

void DlOptimizeList(GlContext& ctx, DisplayList& list) {
  for (const ListBlock* block = list.firstBlock; block; block = block->next) list.totalBytes += block->used;
  DlRepackListBlocks(ctx, list);
}

}  // namespace zrv::gl
