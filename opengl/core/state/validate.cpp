/*
 * Brings derived state, procedure slots and hardware state up to date with what the dirty marks
 * name, choosing the smallest pass that covers them. Isolated changes such as matrices and arrays
 * are settled first; what remains goes to the queued hooks alone, to a general pass or to a full
 * one. Groups that the hooks handled alone are also remembered in a backlog, since the software
 * pipeline has not seen them, and are replayed when its pickers next run. The order is part of the
 * contract: textures are checked before the raster path is chosen, and the marks are cleared after
 * the steps that read them.
 */
#include "opengl/core/state/validate.h"

#include <algorithm>
#include <utility>

#include "opengl/base/call_if_set.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/base/vertex_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/state_change.h"
#include "opengl/core/transform/color.h"
#include "opengl/core/transform/lighting.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/core/vertex/array_validation.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/services/dispatch.h"
#include "opengl/state/array_state.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/context_proc.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dirty_bit_c.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/layer_hooks.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/path_state.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_path_settings.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {
namespace {

// Groups that the hooks deal with alone while the hardware rasterises.
constexpr Flags kHookOnlyA{DirtyBitA::kFog,         DirtyBitA::kTexture,      DirtyBitA::kDrawBuffer,
                           DirtyBitA::kVertexBlend, DirtyBitA::kVertexShader, DirtyBitA::kFragmentProgram,
                           DirtyBitA::kCull};
// Depth is left out because the primitive pickers test for it by themselves and so do not need the
// widening to kGeneral that these groups get.
constexpr Flags kFragmentStagesB{DirtyBitB::kTextureResidency, DirtyBitB::kBlend, DirtyBitB::kAlphaTest,
                                 DirtyBitB::kStencil};
constexpr Flags kHookOnlyB = kFragmentStagesB | DirtyBitB::kDepth;

bool IsClean(const DirtyState& dirty) { return dirty.DirtyA.Empty() && dirty.DirtyB.Empty(); }

void RestoreDispatch(GlContext& ctx) {
  // While a list is being compiled, the table in use has to stay, or the following commands would
  // bypass the list.
  if (!ctx.validation->ListCompileMode) IcdSetDispatchTable(ctx, *ctx.validation->RestoreDispatchTable);
}

// True when the layer wants a transform path other than the one that its entries were installed for.
bool TransformPathChanges(GlContext& ctx) {
  if (ctx.vertexPathSettings->FastTclEnabled && !ctx.path->ForceSoftwareTransform &&
      ctx.layerValidation->SelectTransformPath) {
    // The layer answers true when the path in use can stay, hence the negation. Without fast
    // transform, with software forced, or without a selector, the software path is recorded and
    // there is nothing to change to.
    return !ctx.layerValidation->SelectTransformPath(ctx);
  }
  ctx.path->SoftwareTransformActive = true;
  return false;
}

void HandOverToLayer(GlContext& ctx) {
  // The order matters. Old marks are dropped, the layer's entries are installed, and everything is
  // marked again so that the new path derives its state from scratch. The final call goes through
  // the slot and not to CoreValidateState, so that a procedure installed by the layer is the one
  // that runs.
  ctx.validation->RestoreDispatchTable->dispatchChangeWord = kDispatchReinstall;
  CoreClearDirtyState(ctx);
  ctx.layerValidation->InstallImmediateDispatch(ctx);
  CoreMarkAllDirty(ctx);
  ctx.validation->ValidateProc(ctx);
}

void UpdateModelviewDependents(GlContext& ctx) {
  DirtyState& dirty = *ctx.dirty;
  TexUpdateEyePlaneMatrix(ctx);
  // A texgen change alone needs just the eye planes above. The light vectors and locked arrays
  // depend on the modelview.
  if (!dirty.DirtyC.Has(DirtyBitC::kModelview)) return;

  CoreUpdateLightVectors(ctx);
  // When the arrays are marked as well, the caller validates them right after this, so telling the
  // locked arrays separately would be wasted work.
  if ((ctx.arrays->ArrayFlags & ARRAY_FLAG_LOCKED) && !dirty.DirtyA.Has(DirtyBitA::kArrays)) {
    CoreArraysModelviewChanged(ctx);
  }
  dirty.DirtyC.Clear(DirtyBitC::kModelview);
}

// Deals with the changes that need no pass over the rest of the state. True when they were the only ones.
bool ValidateIsolatedChanges(GlContext& ctx) {
  DirtyState& dirty = *ctx.dirty;
  // Comes first and leaves the marks in DirtyC, which the modelview test below still needs.
  CoreValidateMatrices(ctx);

  if (dirty.DirtyC.Has(DirtyBitC::kModelview) || dirty.DirtyA.Has(DirtyBitA::kTexGen)) {
    UpdateModelviewDependents(ctx);
    // If nothing else is marked, the caller clears the marks and returns without touching the
    // dispatch table, so it is put back here.
    if (IsClean(dirty)) RestoreDispatch(ctx);
  }
  if (dirty.DirtyA.Has(DirtyBitA::kArrays)) {
    ctx.vertexEnables->Has(VertexEnable::kVertexBlend) ? CoreValidateArraysVertexBlend(ctx) : CoreValidateArrays(ctx);
    dirty.DirtyA.Clear(DirtyBitA::kArrays);
  }
  if (dirty.DirtyB.Has(DirtyBitB::kTextureResidency)) {
    ctx.procs->ValidateTextureResidency(ctx);
    dirty.DirtyB.Clear(DirtyBitB::kTextureResidency);
  }
  return IsClean(dirty);
}

void ValidateTextures(GlContext& ctx) {
  // A check that the layer does not provide counts as passed.
  const auto passes = [&](bool (*check)(GlContext&)) { return !check || check(ctx); };
  // The results are taken separately so that a failed texture check does not keep the shader check
  // from running.
  const bool textures = passes(ctx.layerValidation->ValidateBoundTextures);
  const bool shader = passes(ctx.layerValidation->ValidatePixelShader);
  ctx.path->BoundTexturesValid = textures && shader;
}

void BindVertexProgram(GlContext& ctx) {
  if (!ctx.dirty->DirtyA.Has(DirtyBitA::kVertexShader) ||
      !ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading))
    return;
  // The lock lives until the end of this statement, so it covers the binding. If it is not
  // obtained, the binding is skipped.
  if (const HardwareLock lock(ctx.SharesObjects); lock) CallIfSet(ctx.layerValidation->BindVertexShader, ctx);
}

// Runs the hooks, then those of the layer's closing steps that the pass calls for.
void EmitState(GlContext& ctx, std::initializer_list<ContextProc LayerValidationSlots::*> steps) {
  // The program is bound before the hooks run, the chosen steps follow in the order listed, and
  // EmitDirtyState comes last so that it sees what the others have marked. Steps are passed as
  // member pointers, so a slot is looked up when its turn comes and may be empty.
  BindVertexProgram(ctx);
  CoreRunStateHooks(ctx);
  for (const auto step : steps) CallIfSet(ctx.layerValidation->*step, ctx);
  CallIfSet(ctx.layerValidation->EmitDirtyState, ctx);
}

// The software pickers have no groups for what only the hooks tell apart.
void WidenToGeneral(DirtyState& dirty) {
  // A lone kFog mark, for example, gains kGeneral, which makes the pickers run as for a general
  // change.
  if (dirty.DirtyA.Any(kHookOnlyA) || dirty.DirtyB.Any(kFragmentStagesB)) {
    dirty.DirtyA |= DirtyBitA::kGeneral;
  }
}

void RunFullPass(GlContext& ctx) {
  CoreIncludeSoftwareBacklog(ctx);
  ctx.dirty->DirtyB.Clear(DIRTY_FULL);
  CoreChooseRasterPath(ctx);
  ctx.pickers->ValidatePipelineProcs(ctx);

  // Clears go through the engine whoever rasterises, so its state is kept up to date either way.
  if (ctx.path->SoftwareRasterPath) {
    EmitState(ctx, {&LayerValidationSlots::UpdateBlendControl});
  } else {
    // Works on the colour procedures that the pickers have just installed, so it has to follow
    // them.
    CoreSimplifyColorProcs(ctx);
    EmitState(ctx, {&LayerValidationSlots::ComputeTclVertexFormat, &LayerValidationSlots::UpdateBlendControl});
  }
  // The pipeline pickers ran on both paths here, so the backlog is settled either way.
  // RunGeneralPass settles it on its software branch alone.
  CoreClearSoftwareBacklog(ctx);
  CoreFinishValidation(ctx);
}

void RunGeneralPass(GlContext& ctx) {
  WidenToGeneral(*ctx.dirty);
  CoreChooseRasterPath(ctx);

  if (ctx.path->SoftwareRasterPath) {
    // Added once the path is known. On the hardware path the backlog is left pending, as the
    // software pipeline is not brought up to date there.
    CoreIncludeSoftwareBacklog(ctx);
    ctx.pickers->ValidatePipelineProcs(ctx);
    EmitState(ctx, {&LayerValidationSlots::UpdateBlendControl});
    CoreClearSoftwareBacklog(ctx);
  } else {
    CoreValidateVertexPath(ctx);
    CoreSimplifyColorProcs(ctx);
    EmitState(ctx, {&LayerValidationSlots::ComputeTclVertexFormat, &LayerValidationSlots::UpdateBlendControl});
  }
  CoreFinishValidation(ctx);
}

void ResolveChangedUnits(GlContext& ctx) {
  DirtyState& dirty = *ctx.dirty;
  // Takes the marks and zeroes them in one step, so the loop works on a fixed set. A mask of 5
  // resolves units 0 and 2 and sets the same two bits in DirtyTextureUnits.
  const uint32_t changed = std::exchange(dirty.DirtyD, 0);
  for (uint32_t unit = 0; unit < ctx.textureUnitCounts->MaxActiveTextureUnits; ++unit) {
    if (!HasBit(changed, unit)) continue;
    ctx.pickers->ResolveUnitTexture(ctx, unit);
    dirty.DirtyA |= DirtyBitA::kGeneral;
    dirty.DirtyTextureUnits |= 1u << unit;
  }
}

// False, with more marked, when the textures turn out to need one of the larger passes.
bool TryHookOnlyPass(GlContext& ctx) {
  DirtyState& dirty = *ctx.dirty;
  ResolveChangedUnits(ctx);
  ValidateTextures(ctx);
  if (!ctx.path->BoundTexturesValid) dirty.DirtyB |= DIRTY_FULL;
  // A resolved unit has set kGeneral, and textures that fail their checks have set DIRTY_FULL.
  // Either sends the caller's loop round again to choose a larger pass, before any hook has run.
  if (dirty.DirtyA.Has(DirtyBitA::kGeneral) || dirty.DirtyB.Has(DIRTY_FULL)) return false;

  if (dirty.DirtyB.Any({DirtyBitB::kDepth, DirtyBitB::kStencil})) ctx.pickers->SelectDrawBuffers(ctx);
  EmitState(ctx, {&LayerValidationSlots::ComputeTclVertexFormat, &LayerValidationSlots::UpdateBlendControl});
  // SoftwarePendingA and SoftwarePendingB are not touched, so these groups still wait for the next
  // pass that runs the software pickers.
  CoreClearDirtyState(ctx);
  return true;
}

}  // namespace

// The tests go in order of precedence: another transform path, isolated changes, a full pass, then
// hooks or a general pass. On the hardware raster path a lone kFog mark gets by with the hooks,
// while kFog together with kPolygon takes the general pass.
void CoreValidateState(GlContext& ctx) {
  DirtyState& dirty = *ctx.dirty;
  do {
    if (TransformPathChanges(ctx)) return HandOverToLayer(ctx);
    if (ValidateIsolatedChanges(ctx)) return CoreClearDirtyState(ctx);
    if (dirty.DirtyB.Has(DIRTY_FULL)) return RunFullPass(ctx);

    // Recorded before the pass is chosen, because a pass that satisfies the hardware clears the
    // ordinary marks and the software side would never learn of the change.
    dirty.SoftwarePendingA |= dirty.DirtyA;
    dirty.SoftwarePendingB |= dirty.DirtyB;
    const bool hooksSuffice = kHookOnlyA.All(dirty.DirtyA) && kHookOnlyB.All(dirty.DirtyB);
    if (ctx.path->SoftwareRasterPath || !hooksSuffice) return RunGeneralPass(ctx);
  } while (!TryHookOnlyPass(ctx));
}

// The widening is repeated after the merge, since the backlog may hold groups that only the hooks
// tell apart.
void CoreIncludeSoftwareBacklog(GlContext& ctx) {
  DirtyState& dirty = *ctx.dirty;
  dirty.DirtyA |= dirty.SoftwarePendingA;
  dirty.DirtyB |= dirty.SoftwarePendingB;
  WidenToGeneral(dirty);
}

void CoreClearSoftwareBacklog(GlContext& ctx) {
  DirtyState& dirty = *ctx.dirty;
  dirty.SoftwarePendingA = {};
  dirty.SoftwarePendingB = {};
  dirty.DirtyGroups = {};
}

// The layer decides last, when the raster flags are fresh and BoundTexturesValid holds the result
// of this validation.
void CoreChooseRasterPath(GlContext& ctx) {
  ctx.pickers->UpdateRasterFlags(ctx);
  ValidateTextures(ctx);
  CallIfSet(ctx.layerValidation->ChooseRasterPath, ctx);
}

void CoreValidateMatrices(GlContext& ctx) {
  // Works from a copy and clears nothing; the marks are cleared by the callers once the dependents
  // have been updated.
  const Flags<DirtyBitC> changed = ctx.dirty->DirtyC;

  if (changed.Any({DirtyBitC::kModelview, DirtyBitC::kProjection})) {
    // Unit 0 is the ordinary modelview, whatever the number of units that blend.
    const uint32_t units = ctx.vertexEnables->VertexUnitMask | 1;
    for (uint32_t unit = 0; unit < ctx.vertexUnitCounts->MaxVertexUnits; ++unit) {
      if (!HasBit(units, unit)) continue;
      ctx.pickers->PickMatrixProcs(ctx, ctx.transform->Modelview(unit).matrix);
      CoreUpdateCombinedMatrix(ctx, unit);
    }
  }
  // The modelview is not listed because UpdateModelviewDependents informs locked arrays of it by a
  // call of its own.
  if (changed.Any({DirtyBitC::kProjection, DirtyBitC::kTextureMatrices}))
    ctx.arrays->ArrayFlags |= ARRAY_FLAG_LOCKED_STALE;

  if (changed.Has(DirtyBitC::kTextureMatrices)) {
    for (uint32_t unit = 0; unit < ctx.coordUnitCounts->MaxTextureCoordUnits; ++unit) {
      if (changed.Has(TextureMatrixBit(unit)))
        ctx.pickers->PickMatrixProcs(ctx, ctx.transform->TextureMatrix(unit).matrix);
    }
    // Once after the loop is enough, however many texture matrices changed.
    ctx.pickers->PickVertexProcs(ctx);
  }
}

void CoreSimplifyColorProcs(GlContext& ctx) {
  // One channel scaled by anything but 1 is enough to keep the scaling. A slot is replaced just
  // when it holds the scaling procedure, so one picked for lighting, say, is left alone.
  if (ctx.scaling->ColorScale != Color{1.0f, 1.0f, 1.0f, 1.0f}) return;
  if (ctx.vertexProcs->ColorProc == CoreUpdateVertexColor) ctx.vertexProcs->ColorProc = CoreCopyColor;
  if (ctx.vertexProcs->SecondaryColorProc == CoreUpdateVertexSecondaryColor)
    ctx.vertexProcs->SecondaryColorProc = CoreCopySecondaryColor;
}

void CoreRunStateHooks(GlContext& ctx) {
  // A hook may queue another.
  HookQueue& queue = ctx.validation->StateHookQueue;
  // The count is read again on each turn, so hooks queued meanwhile run in the same pass: with two
  // queued and the first adding one, three run. Resetting it earlier would lose them.
  for (uint32_t next = 0; next < queue.count; ++next) queue.hooks[next](ctx);
  queue.count = 0;
}

// Also drops hooks that are queued but have not run, so they must have been run, or everything be
// marked again afterwards. The software backlog is kept.
void CoreClearDirtyState(GlContext& ctx) {
  ValidationState& validation = *ctx.validation;
  DirtyState& dirty = *ctx.dirty;
  dirty.DirtyA = {};
  dirty.DirtyB = {};
  dirty.DirtyC = {};
  dirty.DirtyD = 0;
  dirty.DirtyUnitsRetakenAlike = 0;
  dirty.DirtyTextureUnits = 0;
  dirty.DirtyVertexShaderParts = {};
  dirty.DirtyFragmentProgramParts = {};
  validation.StateHookQueue.count = 0;
  validation.StateChangePending = false;
}

void CoreFinishValidation(GlContext& ctx) {
  CoreClearDirtyState(ctx);
  RestoreDispatch(ctx);
}

}  // namespace zrv::gl
