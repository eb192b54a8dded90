#include "opengl/layers/g2/programs/vertex_engine/validate.h"

#include <array>

#include "opengl/base/call_if_set.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/part_marks.h"
#include "opengl/context/state_change.h"
#include "opengl/core/state/validate.h"
#include "opengl/core/transform/lighting.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/core/vertex/array_validation.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/unusable_stream.h"
#include "opengl/layers/g2/draw/vertex_buffer.h"
#include "opengl/layers/g2/lists/nodes.h"
#include "opengl/layers/g2/programs/vertex_engine/array_formats.h"
#include "opengl/layers/g2/programs/vertex_engine/compiled.h"
#include "opengl/layers/g2/programs/vertex_engine/engine_state.h"
#include "opengl/layers/g2/programs/vertex_engine/selection.h"
#include "opengl/layers/g2/state.h"
#include "opengl/layers/g2/state/emit.h"
#include "opengl/layers/g2/state/tcl_lighting.h"
#include "opengl/layers/g2/state/tcl_state.h"
#include "opengl/layers/g2/state/tcl_transform.h"
#include "opengl/layers/g2/validate/paths.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dirty_bit_c.h"
#include "opengl/state/dirty_parts.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/layer_hooks.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/patch_enables.h"
#include "opengl/state/path_state.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/swrast/validation.h"
#include "opengl/texture/object/texture_memory.h"

namespace zrv::gl {
namespace {

using namespace g2;

// What validation needs of the bound program, read once under the lock: the groups of the GL state that it binds.
// (Its point size needs nothing here: the engine sizes points itself.)
struct ProgramNeeds {
  Flags<DirtyBitA> stateDependencies;
};

ProgramNeeds ReadProgramNeeds(GlContext& ctx) {
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return {};
  const G2CompiledVertexShader* compiled = G2CurrentCompiled(ctx, CurrentVertexShader(ctx));
  if (!compiled) return {};
  return {compiled->stateDependencies};
}

// Neither kind of program is enabled any more: the engine goes back to the fixed functions, and the ordinary
// validation takes over with everything to do.
void LeaveShaderMode(GlContext& ctx) {
  ctx.immediate->dispatchChangeWord = kDispatchReinstall;
  CallIfSet(ctx.layerValidation->InstallImmediateDispatch, ctx);
  G2LeaveVertexShaderMode(ctx);
  G2UpdateColorSourceSelect(ctx);
  CallIfSet(ctx.layerValidation->EmitPerDrawState, ctx);
  ctx.layerValidation->SetupArrayFormats = G2SetupArrayFormats;
  ctx.validation->ValidateProc = G2ValidateState;

  CoreClearDirtyState(ctx);
  CoreMarkAllDirty(ctx);
  ctx.validation->ValidateProc(ctx);
}

// The fixed functions' hooks keep their matrices, lights and constants in the memory that holds the program and its
// constants, so after any of them has run the program goes again; so it does when it changed, or state that it binds.
// The transform's own hook writes nothing while a program runs.
void RunHooksAndBindProgram(GlContext& ctx) {
  ValidationState& validation = *ctx.validation;
  DirtyState& dirty = *ctx.dirty;
  const HookQueue& queue = validation.StateHookQueue;
  bool memoryUsed = dirty.DirtyA.Has(DirtyBitA::kVertexShader);
  for (uint32_t i = 0; i < queue.count; ++i) memoryUsed |= queue.hooks[i] != ctx.hooks->FlushTclState;
  CoreRunStateHooks(ctx);
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;
  if (memoryUsed) return G2UpdateVertexShaderState(ctx);
  if (const G2CompiledVertexShader* compiled = G2CurrentCompiled(ctx, CurrentVertexShader(ctx))) {
    G2EmitVertexRouting(ctx, *compiled);
  }
}

void EmitEngineState(GlContext& ctx) {
  RunHooksAndBindProgram(ctx);
  CallIfSet(ctx.layerValidation->ComputeTclVertexFormat, ctx);
  CallIfSet(ctx.layerValidation->UpdateBlendControl, ctx);
  G2EmitDirtyState(ctx);
}

// The eye planes of coordinate generation and the lights' vectors follow the modelview; a program may bind either,
// and the processor's pipeline keeps them for the raster position.
bool EyeSpaceUsed(const GlContext& ctx) {
  const TextureEnables& textureEnables = *ctx.textureEnables;
  if (ctx.lightingEnables->Has(LightingEnable::kLighting) || ctx.fogEnables->Has(FogEnable::kFog)) return true;
  for (uint32_t unit = 0; unit < ctx.coordUnitCounts->MaxTextureCoordUnits; ++unit) {
    if (textureEnables.TexCoordUnitEnables[unit].Any(UnitEnable::kAnyGen)) return true;
  }
  return false;
}

void UpdateEyeSpaceValues(GlContext& ctx) {
  TexUpdateEyePlaneMatrix(ctx);
  if (ctx.dirty->DirtyC.Has(DirtyBitC::kModelview)) CoreUpdateLightVectors(ctx);
}

// A matrix change between draws: the program's constants go again only when it binds a matrix.
bool TryQuickPath(GlContext& ctx, const ProgramNeeds& program) {
  ValidationState& validation = *ctx.validation;
  DirtyState& dirty = *ctx.dirty;
  if (dirty.DirtyA != Flags(DirtyBitA::kTransform) || !dirty.DirtyB.Empty() ||
      validation.PendingNodeRevalidation != 0 || dirty.DirtyC.Has(DirtyBitC::kTextureMatrices)) {
    return false;
  }
  if (program.stateDependencies.Has(DirtyBitA::kTransform)) CoreMarkVertexShader(ctx, VertexShaderPart::kBoundState);
  if (dirty.DirtyC.Has(DirtyBitC::kModelview) && EyeSpaceUsed(ctx)) {
    UpdateEyeSpaceValues(ctx);
    if (ctx.lightingEnables->Has(LightingEnable::kLighting)) CoreMarkDirty(ctx, DirtyBitA::kLighting);
  }
  RunHooksAndBindProgram(ctx);
  G2EmitDirtyState(ctx);
  return true;
}

// The texture units that the flags of the fragment programs touch.
void MarkFragmentProgramUnits(GlContext& ctx) {
  CoreMarkDirty(ctx, DirtyBitA::kTexture);
  if (!ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading)) {
    ctx.dirty->DirtyTextureUnits |= LowBits(ctx.textureUnitCounts->MaxActiveTextureUnits);
  } else {
    ctx.dirty->DirtyTextureUnits |= 1u << 1;
  }
}

// The engine never tessellates patches under a program, and a tessellation left on by the fixed functions is
// turned off.
void SelectProcedures(GlContext& ctx) {
  G2State& state = G2(ctx);
  const bool patches = ctx.patchEnables->Has(PatchEnable::kPnTriangles);
  state.softwareCurvetta = patches;
  if (patches || tcl_control::Tessellates::Get(state.shadow.tcl.control)) G2UpdateCurvettaState(ctx);
  G2SelectPrimitiveProcs(ctx);
  // Unfilled polygons, and coordinates that the processor generates, go through the staging arrays.
  G2SelectVertexBufferPath(ctx);
  G2SelectRenderProcs(ctx);
}

void QueueCurvetta(GlContext& ctx) {
  const DirtyState& dirty = *ctx.dirty;
  const bool patches = ctx.patchEnables->Has(PatchEnable::kPnTriangles);
  constexpr Flags kPatchGroups{DirtyBitA::kFog,         DirtyBitA::kTexture,      DirtyBitA::kDrawBuffer,
                               DirtyBitA::kVertexBlend, DirtyBitA::kVertexShader, DirtyBitA::kFragmentProgram,
                               DirtyBitA::kCull};
  if (dirty.DirtyA.Has(DirtyBitA::kCurvetta)) return;
  if (patches && (dirty.DirtyA.Any(kPatchGroups) || dirty.DirtyTextureUnits != 0)) {
    CoreMarkDirty(ctx, DirtyBitA::kCurvetta);
  }
}

void SetUpArrays(GlContext& ctx) {
  CallIfSet(ctx.layerValidation->SetupArrayFormats, ctx);
  G2(ctx).fastPathFormat = G2(ctx).vertexBufferPath ? G2_FAST_PATH_NONE : G2SelectShaderArrayFastPath(ctx);
}

void RunFullPass(GlContext& ctx) {
  G2ValidateSoftwareSide(ctx);
  QueueCurvetta(ctx);
  SetUpArrays(ctx);
  EmitEngineState(ctx);
  CoreFinishValidation(ctx);
}

// A texture that the engine samples in a way the processor's pipeline does not.
bool NeedsSoftwareSampling(const TextureObject& texture) {
  constexpr TextureParameters kDefaults;
  return texture.hasBorder || texture.minLod != kDefaults.minLod || texture.maxLod != kDefaults.maxLod ||
         (texture.wrapS == GL_CLAMP_TO_BORDER) != (texture.wrapT == GL_CLAMP_TO_BORDER);
}

// False when the textures call for the full pass, which the loop then makes.
bool ValidateTextureUnits(GlContext& ctx) {
  DirtyState& dirty = *ctx.dirty;
  uint32_t engineUnits = 0;
  const uint32_t units = dirty.DirtyTextureUnits;
  for (uint32_t unit = 0; unit < ctx.textureUnitCounts->MaxActiveTextureUnits; ++unit) {
    if (!HasBit(units, unit)) continue;
    SwResolveUnitTexture(ctx, unit);
    const TextureObject* texture = ctx.unitTextures->unitTexture[unit];
    if (texture && NeedsSoftwareSampling(*texture)) {
      dirty.DirtyA |= DirtyBitA::kGeneral;
      dirty.DirtyB |= DIRTY_FULL;
    } else {
      engineUnits |= 1u << unit;
    }
  }
  if (engineUnits != 0 && ctx.layerValidation->ValidateBoundTextures &&
      !ctx.layerValidation->ValidateBoundTextures(ctx)) {
    dirty.DirtyB |= DIRTY_FULL;
  }
  return !dirty.DirtyB.Has(DIRTY_FULL);
}

enum class Pass { kDone, kAgain };

Pass RunIncrementalPass(GlContext& ctx, const ProgramNeeds& program) {
  DirtyState& dirty = *ctx.dirty;
  if (dirty.DirtyA.Has(DirtyBitA::kPixel) || dirty.DirtyC.Has(DirtyBitC::kColorOrProgramMatrix)) {
    ctx.pickers->PickRasterProcs(ctx);
  }
  if (EyeSpaceUsed(ctx) && (dirty.DirtyC.Has(DirtyBitC::kModelview) || dirty.DirtyA.Has(DirtyBitA::kTexGen))) {
    UpdateEyeSpaceValues(ctx);
  }
  if (dirty.DirtyA.Any(program.stateDependencies)) CoreMarkVertexShader(ctx, VertexShaderPart::kBoundState);
  if (dirty.DirtyA.Any({DirtyBitA::kVertexShader, DirtyBitA::kArrays})) {
    ctx.vertexEnables->Has(VertexEnable::kVertexBlend) ? CoreValidateArraysVertexBlend(ctx) : CoreValidateArrays(ctx);
    SetUpArrays(ctx);
  }
  if (dirty.DirtyA.Has(DirtyBitA::kClipPlanes)) CoreMarkDirty(ctx, DirtyBitA::kCull);
  if (dirty.DirtyA.Any({DirtyBitA::kLighting, DirtyBitA::kTexGen}) ||
      ctx.lightingEnables->Has(LightingEnable::kLighting)) {
    CoreMarkDirty(ctx, DirtyBitA::kLighting);
  }
  QueueCurvetta(ctx);

  if (dirty.DirtyB.Has(DirtyBitB::kTextureResidency)) {
    TexValidateTextureResidency(ctx);
    if (dirty.DirtyB.Has(DIRTY_FULL)) return Pass::kAgain;
    dirty.DirtyB.Clear(DirtyBitB::kTextureResidency);
    if (dirty.DirtyA.Empty() && dirty.DirtyB.Empty()) return Pass::kDone;
  }
  dirty.SoftwarePendingA |= dirty.DirtyA;
  dirty.SoftwarePendingB |= dirty.DirtyB;
  if (dirty.DirtyA.Has(DirtyBitA::kTexture) && !ValidateTextureUnits(ctx)) return Pass::kAgain;

  EmitEngineState(ctx);
  return Pass::kDone;
}

}  // namespace

void G2ValidateVertexShaderState(GlContext& ctx) {
  DirtyState& dirty = *ctx.dirty;
  for (;;) {
    HwFlushUnusableStream(ctx);
    if (!ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) return LeaveShaderMode(ctx);
    CoreValidateMatrices(ctx);
    const ProgramNeeds program = ReadProgramNeeds(ctx);
    if (TryQuickPath(ctx, program)) break;

    if (dirty.DirtyB.Has(DirtyBitB::kBufferSelection)) ctx.pickers->SelectDrawBuffers(ctx);
    if (G2SelectTransformPath(ctx)) return G2SwitchToSoftwareTransform(ctx);
    ctx.path->SoftwareRasterPath = false;
    if (dirty.DirtyA.Has(DirtyBitA::kFragmentProgram)) MarkFragmentProgramUnits(ctx);
    SelectProcedures(ctx);

    if (dirty.DirtyB.Has(DIRTY_FULL)) return RunFullPass(ctx);
    if (RunIncrementalPass(ctx, program) == Pass::kDone) break;
  }
  CoreClearDirtyState(ctx);
}

}  // namespace zrv::gl
