/*
 * Prepares the optimiser's settings for a context and takes a finished list through its passes.
 * The block sizes are summed first, since a rewriting pass sizes its new block from totalBytes.
 * The analysis then supplies the wanted passes and the counts that steer them, and the passes run
 * in a fixed order. Video buffers come last because their descriptors point at nodes inside the
 * list's blocks, which a further rewriting would free.
 */
#include "opengl/dlist/optimise/optimizer.h"

#include "opengl/base/driver.h"
#include "opengl/context/context.h"
#include "opengl/dlist/optimise/passes.h"
#include "opengl/dlist/optimise/video_buffers.h"
#include "opengl/dlist/store/namespace.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/list_state.h"

namespace zrv::gl {
namespace {

constexpr int kJoiningGeneration = 3;
// A node is small when it has fewer vertices than the limit, so 24 admits up to 23 and a limit of
// 0 admits none.
constexpr uint32_t kUsualSmallNodeVertices = 24;
constexpr uint32_t kJoinedSmallNodeVertices = 150;

// Shrinking never moves a block.
void DlRepackListBlocks(GlContext& ctx, DisplayList& list) {
  for (ListBlock* block = list.firstBlock; block; block = block->next) {
    // The result can be dropped because the block keeps its address, and with it the links between
    // blocks and pointers to records.
    DlHeapRealloc(ctx.lists->listNamespace->heap, block, sizeof *block + block->used);
    block->capacity = block->used;
  }
}

// A pass may ask for a later one, and changes the counts that decide about them.
void Rewrite(GlContext& ctx, DisplayList& list, ListAnalysis& analysis) {
  // A reference, not a copy: a pass that sets a bit in the analysis is thereby heard by the tests
  // below it.
  const OptimizerPasses& passes = analysis.passes;
  if (passes.Has(DL_OPT_HOIST)) DlHoistGroupAttributes(ctx, list, analysis);
  if (passes.Has(DL_OPT_COMPACT)) DlCompactGeometry(ctx, list, analysis);
  // Tested only now because compaction, just before, makes nodes and so raises the count.
  if (passes.Has(DL_OPT_JOIN) && analysis.nodeCount > 0) DlJoinNodes(ctx, list, analysis);
  if (passes.Has(DL_OPT_INDEX) && analysis.nodeCount > 0) DlIndexNodes(ctx, list, analysis);
  if (passes.Has(DL_OPT_MERGE) && analysis.nodeCount > 1) DlMergeNodeRuns(ctx, list, analysis);
  if (passes.Has(DL_OPT_CULL_TREE) && analysis.nodeCount > 1) DlBuildCullTrees(ctx, list, analysis);
  // The branch takes precedence, so a list gets the branch or the boxes but not both.
  if (passes.Has(DL_OPT_CULL_BRANCH)) {
    DlInsertCullBranch(ctx, list, analysis);
  } else if (passes.Has(DL_OPT_CULL_BOXES)) {
    DlInsertCullBoxes(ctx, list, analysis);
  }
}

}  // namespace

void DlInitOptimizer(GlContext& ctx) {
  OptimizerSettings& settings = ctx.lists->optimizer;
  // A set capability bit turns its pass off: with pass bits 110 and capabilities 010, the mask
  // becomes 100.
  settings.optPassMask = OptimizerPasses::FromWord(kCapsListPassesOff & ~Driver().Capabilities);
  settings.factorsNormals = HasCapability(kCapsFactorNormals);
  settings.offersVetchReplay = !HasCapability(kCapsNoVetch);
  if (ctx.generation == kJoiningGeneration) {
    // Reads factorsNormals, which must therefore be set above; without it no node is small on this
    // generation.
    settings.optSmallNodeVertices = settings.factorsNormals ? kJoinedSmallNodeVertices : 0;
  } else {
    settings.optPassMask.Clear(DL_OPT_JOIN);
    settings.optSmallNodeVertices = kUsualSmallNodeVertices;
  }
}

void DlOptimizeList(GlContext& ctx, DisplayList& list) {
  // Adds to what is there, so totalBytes has to be zero on entry.
  for (const ListBlock* block = list.firstBlock; block; block = block->next) list.totalBytes += block->used;
  ListAnalysis analysis;
  // An empty mask skips the analysis, and with it the setting of the list's vetchReplayWord.
  if (!ctx.lists->optimizer.optPassMask.Empty()) analysis = DlAnalyseList(ctx, list);
  Rewrite(ctx, list, analysis);
  DlRepackListBlocks(ctx, list);

  // Small nodes get their buffers through this entry, which is called without a further test.
  const bool layerDrawsNodes = ctx.layerLists->DrawListBlock != nullptr;
  if (analysis.passes.Has(DL_OPT_VIDEO_BUFFERS) && analysis.nodeCount > 0 && layerDrawsNodes) {
    DlAttachVideoBuffers(ctx, list);
  }
}

}  // namespace zrv::gl
