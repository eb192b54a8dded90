/*
 * Fills the context's immediate dispatch table for one way of drawing and switches the state hooks
 * and display-list procedures that go with it. The draw-entry installers first compare glBegin and
 * glDrawElements with what they want and return if both match. Otherwise the direct and staging
 * ones write the draw slots, mark `dispatchChangeWord` and go on to a full installer, which reads
 * that word to decide how much more to write. HandOver ends the hardware paths by clearing the
 * word. The path records hold the shared state: the table of candidate entries, the direct-path
 * flag and which list procedures are in place.
 */
#include "opengl/layers/g3/validate/dispatch.h"

#include "opengl/base/call_if_set.h"
#include "opengl/base/empty_proc.h"
#include "opengl/context/context.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/core/vertex/attribute_entries.h"
#include "opengl/dlist/optimise/replay.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/software_dispatch.h"
#include "opengl/layers/g3/draw/begin_end.h"
#include "opengl/layers/g3/draw/draw_entries.h"
#include "opengl/layers/g3/draw/extension_draws.h"
#include "opengl/layers/g3/draw/material.h"
#include "opengl/layers/g3/draw/staging.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/lists/list_blocks.h"
#include "opengl/layers/g3/programs/fixed_programs.h"
#include "opengl/layers/g3/state/clip_planes.h"
#include "opengl/layers/g3/state/hook_sets.h"
#include "opengl/layers/g3/state/tcl_hooks.h"
#include "opengl/layers/g3/validate/path_draw_entries.h"
#include "opengl/layers/g3/validate/paths.h"
#include "opengl/layers/g3/validate/validate.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/services/dispatch.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_hooks.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/path_state.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/validation_state.h"

namespace zrv::gl {
namespace {

using namespace g3;

// The result is used directly as an array index, so it has to be exactly 0 or 1.
uint32_t UnfilledOrCurvetta(const GlContext& ctx) {
  const PathRecords& paths = *G3(ctx).paths;
  return paths.polygonModeUnfilled || paths.curvettaActive ? 1 : 0;
}

// A record without the callback counts as not replaying, which keeps k in the first two columns.
bool VetchReplays(const GlContext& ctx, const G3DrawEntries& entries) {
  return entries.vetchReplaysThisFrame != nullptr && entries.vetchReplaysThisFrame(ctx);
}

// The change word is cleared even when ListCompileMode keeps the table from being set. Since the
// full installers skip work only on the exact value kDispatchHandOver, a cleared word means that
// the next direct call of G3InstallTclImmediateDispatch writes everything.
void HandOver(GlContext& ctx) {
  if (ctx.validation->ListCompileMode == 0) IcdSetDispatchTable(ctx, *ctx.immediate);
  ctx.immediate->dispatchChangeWord = 0;
}

// The draw entries of the direct path, by k = 2 x (VETCH replays) + m, and of the element arrays by m.
void WriteDirectDraws(GlContext& ctx, const G3DrawEntries& entries) {
  DispatchTable& table = *ctx.immediate;
  const uint32_t m = UnfilledOrCurvetta(ctx);
  // With VETCH replaying and m = 0, k = 2 * 1 + 0 = 2; with m = 1 it is 3. The element-array draws
  // have no replay variants, so m alone picks theirs.
  const uint32_t k = 2 * VetchReplays(ctx, entries) + m;
  table.glEnd = entries.end;
  table.glDrawElements = entries.drawElements[k];
  table.glDrawArrays = entries.drawArrays[k];
  table.glDrawElementArrayZRV = entries.drawElementArray[m];
  table.glDrawRangeElementArrayZRV = entries.drawRangeElementArray[m];
}

void WriteHardwareSlots(GlContext& ctx) {
  ctx.validation->ValidateProc = G3ValidateAndSelectFixedFunctionProgram;
  ctx.layerValidation->SelectRenderProcs = G3SelectRenderProcs;
  ctx.pickers->PickVertexProcs = CoreEmptyProc;
}

// This part's hooks of the hardware-transform set; the software pipeline keeps its own state.
void SetOwnTclHooks(GlContext& ctx, bool on) {
  // Switching off nulls the same six hooks that switching on sets, so none of them outlives a
  // change to the software pipeline.
  LayerStateHooks& hooks = *ctx.hooks;
  hooks.UpdateClipPlanes = on ? G3UpdateClipPlanes : nullptr;
  hooks.UpdateCurvettaState = on ? G3UpdateCurvettaState : nullptr;
  hooks.EmitCurrentAttributes = on ? G3EmitCurrentAttributes : nullptr;
  hooks.UpdateCullStateTcl = on ? G3UpdateCullStateTcl : nullptr;
  hooks.UpdateFogStateTcl = on ? G3UpdateFogStateTcl : nullptr;
  hooks.UpdateTclLighting = on ? G3UpdateLightingStateTcl : nullptr;
}

// The attribute, vertex and draw commands that write straight into the stream while the engine transforms.
void WriteDirectEntries(DispatchTable& table) {
  G3InstallDirectImmediateEntries(table);
  G3InstallDirectAttributeEntries(table);
  G3InstallMaterialEntries(table);
  G3InstallExtensionDraws(table);
  G3InstallArrayDrawEntries(table);
}

void WriteStagingEntries(DispatchTable& table) {
  G3InstallStagingEntries(table);
  G3InstallArrayDrawEntries(table);
}

// The flag has to change together with the procedures: the installers trust it to tell which set
// is in place and skip the work when it matches.
void UseCoreListReplay(GlContext& ctx) {
  DlInstallNodeReplayForwarders(*ctx.layerLists);
  G3(ctx).paths->listBlockProcsHardware = false;
}

}  // namespace

void G3InstallDirectDrawEntries(GlContext& ctx) {
  PathRecords& paths = *G3(ctx).paths;
  const G3DrawEntries* entries = paths.drawEntries;
  DispatchTable& table = *ctx.immediate;
  const bool hardware = !ctx.path->SoftwareTransformActive;
  // Settled ahead of the early returns below, so the list procedures follow the transform mode
  // even when the draw entries are missing or already right.
  if (paths.listBlockProcsHardware != hardware) {
    if (hardware) {
      G3InstallListBlockProcs(*ctx.layerLists);
      paths.listBlockProcsHardware = true;
    } else {
      UseCoreListReplay(ctx);
    }
  }
  if (entries == nullptr || entries->begin == nullptr) return;
  table.plainBeginEntry = entries->begin;
  const uint32_t m = UnfilledOrCurvetta(ctx);
  const uint32_t k = 2 * VetchReplays(ctx, *entries) + m;
  // Falls back to the plain begin when the record has no special one for replaying.
  const auto wantedBegin =
      VetchReplays(ctx, *entries) && entries->vetchEnterBegin ? entries->vetchEnterBegin : entries->begin;
  // Both slots are needed for the test: when only m changes, say k from 0 to 1, glBegin stays the
  // same and glDrawElements alone shows the difference.
  if (table.glBegin == wantedBegin && table.glDrawElements == entries->drawElements[k]) return;
  // After the capture entries every attribute and vertex entry is written again, not the draws alone.
  const bool captured = table.glBegin == entries->sharedStagingBegin;
  // Overwrites the slot that `captured` was read from, so the two cannot change places.
  table.glBegin = wantedBegin;
  WriteDirectDraws(ctx, *entries);
  // The bits are added to those already pending. Only if the word was 0 or kDispatchHandOver, and
  // nothing was captured, does it end up exactly kDispatchHandOver, and then the call below leaves
  // the other entries alone.
  table.dispatchChangeWord |= captured ? kDispatchReinstall : kDispatchHandOver;
  G3InstallTclImmediateDispatch(ctx);
}

// Without a shared staging begin this falls back to the direct entries. It does not consult the
// change word: once past the comparison it writes the whole table itself.
void G3InstallCaptureEntries(GlContext& ctx) {
  PathRecords& paths = *G3(ctx).paths;
  const G3DrawEntries* entries = paths.drawEntries;
  if (entries == nullptr || entries->sharedStagingBegin == nullptr) return G3InstallDirectDrawEntries(ctx);
  DispatchTable& table = *ctx.immediate;
  if (!paths.listBlockProcsHardware) {
    G3InstallListBlockProcs(*ctx.layerLists);
    paths.listBlockProcsHardware = true;
  }
  const uint32_t k = 2 * VetchReplays(ctx, *entries) + UnfilledOrCurvetta(ctx);
  if (table.glBegin == entries->sharedStagingBegin && table.glDrawElements == entries->drawElements[k]) return;
  // The direct column first, for every entry that the staging leaves as it is; then the vertices staged.
  SetOwnTclHooks(ctx, true);
  G3InstallTclStateHooks(ctx);
  // Off although the direct entries are written next, because the vertices end up staged.
  paths.directPathFlag = false;
  WriteDirectEntries(table);
  WriteDirectDraws(ctx, *entries);
  WriteHardwareSlots(ctx);
  // Must follow WriteDirectDraws, which has just stored the direct glEnd; otherwise a staged
  // glBegin would be paired with it.
  table.glBegin = table.plainBeginEntry = entries->sharedStagingBegin;
  table.glEnd = entries->sharedStagingEnd;
  CoreInstallBufferedVertexEntries(table);
  CoreInstallStagedColorEntries(table, StagedColors::kPlain);
  CoreInstallStagedNormalEntries(table);
  CoreInstallStagedEntries(table);
  // An element between glBegin and glEnd is a staged vertex like any other; the fast paths would write packets.
  table.glArrayElement = table.glArrayElementEXT = CoreArrayElement;
  CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
  HandOver(ctx);
}

// Indexes the draws by m alone, so the replay columns 2 and 3 are never chosen here.
void G3InstallStagingDrawEntries(GlContext& ctx) {
  PathRecords& paths = *G3(ctx).paths;
  const G3DrawEntries* entries = paths.drawEntries;
  DispatchTable& table = *ctx.immediate;
  const uint32_t m = UnfilledOrCurvetta(ctx);
  if (paths.listBlockProcsHardware) UseCoreListReplay(ctx);
  if (entries == nullptr || entries->vertexBufferBegin == nullptr) return;
  if (table.glBegin == entries->vertexBufferBegin && table.glDrawElements == entries->drawElements[m]) return;
  table.glBegin = table.plainBeginEntry = entries->vertexBufferBegin;
  table.glEnd = entries->vertexBufferEnd;
  table.glDrawElements = entries->drawElements[m];
  table.glDrawArrays = entries->drawArrays[m];
  table.glDrawElementArrayZRV = entries->drawElementArray[m];
  table.glDrawRangeElementArrayZRV = entries->drawRangeElementArray[m];
  // With no other bit pending, this tells G3InstallImmediateDispatch, when the vertex-buffer path
  // is active, that the slots above are already written.
  table.dispatchChangeWord |= kDispatchHandOver;
  CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
  G3InstallImmediateDispatch(ctx);
}

void G3InstallTclImmediateDispatch(GlContext& ctx) {
  PathRecords& paths = *G3(ctx).paths;
  SetOwnTclHooks(ctx, true);
  G3InstallTclStateHooks(ctx);
  DispatchTable& table = *ctx.immediate;
  // Tests for equality, not for a bit: a word of 0, or one with further bits, takes the full
  // write.
  if (table.dispatchChangeWord != kDispatchHandOver) {
    paths.directPathFlag = true;
    WriteDirectEntries(table);
    if (const G3DrawEntries* entries = paths.drawEntries; entries != nullptr && entries->begin != nullptr) {
      table.glBegin =
          VetchReplays(ctx, *entries) && entries->vetchEnterBegin ? entries->vetchEnterBegin : entries->begin;
      table.plainBeginEntry = entries->begin;
      // Comes after WriteDirectEntries so that the record's draws win wherever both write the same
      // slot.
      WriteDirectDraws(ctx, *entries);
    }
    WriteHardwareSlots(ctx);
  }
  HandOver(ctx);
}

void G3InstallImmediateDispatch(GlContext& ctx) {
  PathRecords& paths = *G3(ctx).paths;
  DispatchTable& table = *ctx.immediate;
  const G3DrawEntries* entries = paths.drawEntries;
  paths.directPathFlag = false;
  // This branch ignores the change word and writes its begin, end and vertex entries on every
  // call, without touching the record's array draws or the hardware slots.
  if (!paths.vertexBufferPathActive) {
    if (entries != nullptr && entries->sharedStagingBegin != nullptr) {
      table.glBegin = table.plainBeginEntry = entries->sharedStagingBegin;
      table.glEnd = entries->sharedStagingEnd;
    }
    CoreInstallBufferedVertexEntries(table);
    CoreInstallStagedColorEntries(table, StagedColors::kPlain);
    CoreInstallStagedNormalEntries(table);
    CoreInstallStagedEntries(table);
  } else if (table.dispatchChangeWord != kDispatchHandOver) {
    WriteStagingEntries(table);
    if (entries != nullptr && entries->vertexBufferBegin != nullptr) {
      const uint32_t m = UnfilledOrCurvetta(ctx);
      table.glBegin = table.plainBeginEntry = entries->vertexBufferBegin;
      table.glEnd = entries->vertexBufferEnd;
      table.glDrawElements = entries->drawElements[m];
      table.glDrawArrays = entries->drawArrays[m];
    }
    WriteHardwareSlots(ctx);
  }
  HandOver(ctx);
}

void G3InstallSoftwareDispatch(GlContext& ctx) {
  SetOwnTclHooks(ctx, false);
  G3InstallNonTclStateHooks(ctx);
  // Also clears the list flag, so the next G3InstallDirectDrawEntries with hardware transform sees
  // a mismatch and puts the block procedures back.
  UseCoreListReplay(ctx);
  HwInstallSoftwarePipeline(ctx);
  DispatchTable& table = *ctx.immediate;
  // Replaces the element-array entries that a hardware path may have taken from its record.
  table.glDrawElementArrayZRV = CoreDrawElementArrayZRV;
  table.glDrawRangeElementArrayZRV = CoreDrawRangeElementArrayZRV;
  // The caller has set the change word; the next validation hands the table over.
}

}  // namespace zrv::gl
