/*
 * Sets up, shares and tears down what a context needs for display lists. Initialisation gives a
 * context a name space of its own; sharing swaps that for another context's and counts a
 * reference, and the last context to let go frees the lists in it. The install functions fill in
 * tables of entry points and procs.
 */
#include "opengl/dlist/lifecycle.h"

#include <utility>

#include "opengl/context/state_change.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/dlist/compile/entries.h"
#include "opengl/dlist/compile/writer.h"
#include "opengl/dlist/optimise/optimizer.h"
#include "opengl/dlist/optimise/replay.h"
#include "opengl/dlist/store/call_cache.h"
#include "opengl/dlist/store/names.h"
#include "opengl/dlist/store/namespace.h"
#include "opengl/kernel/device/block_list.h"
#include "opengl/state/block_list.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/list_state.h"
#include "opengl/state/proc_slots.h"

namespace zrv::gl {
namespace {

constexpr size_t kScratchArrayStep = 1024;

}  // namespace

void DlInstallCompileEntries(DispatchTable& table) {
  InstallFixedCompileEntries(table);
  InstallVariableCompileEntries(table);
  InstallClientDataCompileEntries(table);
  DlInstallArrayEntries(table);
}

void DlInstallProcs(GlContext& ctx) {
  // The context argument goes unused: DlSaveError records in the list of the current context.
  ctx.procs->SaveListError = [](GlContext&, GLenum error) { DlSaveError(error); };
  ctx.procs->AdvanceListCallCache = DlAdvanceCallListCache;
  ctx.procs->CompilingListName = DlCompilingListName;
  DlInstallNodeReplay(*ctx.layerLists);
}

bool DlInitContextLists(GlContext& ctx) {
  Owned<ListNamespace> space = MakeOwned<ListNamespace>();
  Owned<SubBlock> videoBlock = MakeOwned<SubBlock>();
  // Until this test has passed, the owners above free what they hold on return; after it the name
  // space lives by its reference count.
  if (!space || !videoBlock || !space->lists.Init() || !DlGrowScratchArray(ctx)) return false;
  ctx.lists->listVideoBlock = std::move(videoBlock);
  ctx.lists->listNamespace = space.release();
  DlInitOptimizer(ctx);
  return true;
}

void DlReleaseContextLists(GlContext& ctx) {
  ListState& lists = *ctx.lists;
  if (!lists.listNamespace) return;
  if (lists.listVideoBlock && lists.listVideoBlock->chunk) KifFreeBlock(ctx, *lists.listVideoBlock);
  if (lists.compilingList) DlFreeList(ctx, *std::exchange(lists.compilingList, nullptr));
  if (--lists.listNamespace->references == 0) {
    // This call is given only the context, so listNamespace must stay set until the named lists
    // are gone.
    DlFreeNamedLists(ctx, 0, kListNameLimit);
    IcdDelete(lists.listNamespace);
  }
  lists.listNamespace = nullptr;
}

void DlShareLists(GlContext& ctx, GlContext& source) {
  ListNamespace& space = *source.lists->listNamespace;
  // Going on would drop the reference first, and a name space held by this context alone would be
  // freed before it is attached again.
  if (&space == ctx.lists->listNamespace) return;
  if (ctx.lists->compilingList) DlStopCompiling(ctx);
  DlReleaseContextLists(ctx);

  ++space.references;
  ++space.edition;
  ctx.lists->listNamespace = &space;
  ctx.lists->cache.callCacheMode = CallCacheMode::kIdle;
  CoreMarkDirty(ctx, DirtyBitA::kGeneral);
}

// The mark is set in the name space, so the contexts that share it all see it.
void DlNoteVideoMemoryLost(GlContext& ctx) { ctx.lists->listNamespace->videoMemoryLost = true; }

uint32_t* DlGrowScratchArray(GlContext& ctx) {
  OwnedArray<uint32_t>& scratch = ctx.lists->listScratchArray;
  return scratch.Resize(scratch.size() + kScratchArrayStep) ? scratch.data() : nullptr;
}

}  // namespace zrv::gl
