#include "opengl/layers/g3/validate/validate.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <utility>

#include "opengl/base/call_if_set.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/part_marks.h"
#include "opengl/context/state_change.h"
#include "opengl/core/state/validate.h"
#include "opengl/core/transform/color.h"
#include "opengl/core/transform/lighting.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/core/vertex/array_validation.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/unusable_stream.h"
#include "opengl/layers/g3/draw/fog.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/programs/fragment_stage.h"
#include "opengl/layers/g3/programs/shader_mode.h"
#include "opengl/layers/g3/programs/vertex_upload.h"
#include "opengl/layers/g3/state/clip_planes.h"
#include "opengl/layers/g3/state/tcl_hooks.h"
#include "opengl/layers/g3/surface/sample_address.h"
#include "opengl/layers/g3/texture/tex_env_shader.h"
#include "opengl/layers/g3/validate/dispatch.h"
#include "opengl/layers/g3/validate/emulation.h"
#include "opengl/layers/g3/validate/paths.h"
#include "opengl/layers/g3/validate/program_rebind.h"
#include "opengl/layers/g3/validate/raster_path.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/shading/fixed/generate.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/curvetta_state.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dirty_bit_c.h"
#include "opengl/state/dirty_parts.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/draw_buffer_state.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/fixed_function_key.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/generator_state.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_parts.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/patch_enables.h"
#include "opengl/state/path_state.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/point_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_blend_state.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/swrast/raster/point.h"
#include "opengl/swrast/validation.h"
#include "opengl/swrast/vertex/paths.h"

namespace zrv::gl {
namespace {

using namespace g3;
using enum DirtyBitA;

constexpr int kMaxPasses = 3;  // a pass that asks for another ends the next one in the full derivation

// Groups whose change makes the array formats and the fast path be chosen again.
constexpr Flags<DirtyBitA> kArrayFormatGroups{kLighting, kFog, kVertexBlend, kVertexShader, kTexGen, kCurvetta};
// Groups whose change makes the engine's outputs be computed again.
constexpr Flags<DirtyBitA> kOutputGroups{kPoint, kLighting, kFog, kVertexBlend, kFragmentProgram, kTexGen, kCurvetta};

enum class Pass { kDone, kAgain };

ValidationState& Validation(GlContext& ctx) { return *ctx.validation; }

// Units whose binding, image, parameters or enables changed.
bool TextureUnitsChanged(const DirtyState& dirty) { return (dirty.DirtyD | dirty.DirtyTextureUnits) != 0; }

uint32_t UnitBits(uint32_t count) { return count >= 32 ? ~0u : (1u << count) - 1; }

bool FogInEffect(const GlContext& ctx) { return ctx.fogEnables->Has(FogEnable::kFixedFog); }

void RunHooksAndClear(GlContext& ctx) {
  CoreRunStateHooks(ctx);
  ValidationState& validation = Validation(ctx);
  DirtyState& dirty = *ctx.dirty;
  dirty.DirtyA = {};
  dirty.DirtyB = {};
  dirty.DirtyC = {};
  validation.StateChangePending = false;
}

void Finish(GlContext& ctx) {
  CoreRunStateHooks(ctx);
  CoreClearDirtyState(ctx);
}

// In shader mode the variant's routes and output words go into the shadow before the dirty groups are written.
void EmitDirtyState(GlContext& ctx) {
  PathRecords& paths = *G3(ctx).paths;
  if (std::exchange(paths.shaderOutputsPending, false)) G3ApplyVertexShaderOutputs(ctx);
  CallIfSet(ctx.layerValidation->EmitDirtyState, ctx);
}

void UpdateMatrices(GlContext& ctx) {
  const DirtyState& dirty = *ctx.dirty;
  if (dirty.DirtyC.Any({DirtyBitC::kModelview, DirtyBitC::kProjection})) {
    CoreValidateMatrices(ctx);
    G3(ctx).paths->projectionAffine = ctx.transform->Projection().matrix.HasAffineLastRow();
  }
  // The program leaves the position as it is only when the whole transform, the projection too, is the identity;
  // the key says so on every pass, as the first program may be chosen before the matrices last changed.
  const bool identity = ctx.transform->Modelview(0).combined.type == MATRIX_TYPE_IDENTITY;
  ctx.fixedFunctionKey->state.Set(FixedFunctionBit::kIdentityComposite, identity);
}

// Between the objects of a scene, as a rule, only the matrices change.
bool OnlyMatricesChanged(const DirtyState& dirty) {
  return dirty.DirtyA == Flags<DirtyBitA>(kTransform) && dirty.DirtyB.Empty() &&
         !dirty.DirtyC.Any(DirtyBitC::kTextureMatrices);
}

// What follows the projection: the fog's eye distance, and the user's planes, which the engine clips by in its clip
// space and which stay where they were given in the eye's.
void FollowProjection(GlContext& ctx) {
  if (!ctx.dirty->DirtyC.Has(DirtyBitC::kProjection)) return;
  if (FogInEffect(ctx)) CoreMarkDirty(ctx, kFog);
  if (const uint32_t planes = ctx.transformEnables->ClipPlaneEnables; planes != 0) CoreMarkClipPlanes(ctx, planes);
}

void ValidateMatricesOnly(GlContext& ctx) {
  const DirtyState& dirty = *ctx.dirty;
  const PathRecords& paths = *G3(ctx).paths;
  FollowProjection(ctx);
  if (dirty.DirtyC.Has(DirtyBitC::kModelview)) {
    if (paths.eyeSpaceNeeded) {
      TexUpdateEyePlaneMatrix(ctx);
      CoreUpdateLightVectors(ctx);
    }
    if (ctx.lightingEnables->Has(LightingEnable::kLighting)) {
      G3CopyDirectionalLightVectors(ctx);
      RunHooksAndClear(ctx);
      CallIfSet(ctx.layerValidation->ResetHardwareState, ctx);
      EmitDirtyState(ctx);
      return;
    }
  }
  CoreRunStateHooks(ctx);
  EmitDirtyState(ctx);
  RunHooksAndClear(ctx);
}

void DeriveVertexBlendUnits(GlContext& ctx) {
  VertexBlendUnits& blend = G3(ctx).paths->blend = {};
  const VertexEnables& vertexEnables = *ctx.vertexEnables;
  if (!vertexEnables.Has(VertexEnable::kVertexBlend)) return;
  bool secondStream = false;
  const uint32_t units = std::min<uint32_t>(ctx.vertexBlend->VertexUnitCount, kVertexUnitSlots);
  for (uint32_t unit = 0; unit < units; ++unit) {
    if (((vertexEnables.VertexUnitMask >> unit) & 1) != 0) blend.units[blend.count++] = unit;
    secondStream |= ctx.vertexBlend->VertexSources[unit] == 1;
  }
  blend.weights = blend.count != 0 && vertexEnables.Has(VertexEnable::kWeightSumUnity) ? blend.count - 1 : blend.count;
  blend.blendClass = secondStream ? 2 : 1;
  ctx.vertexBlend->WeightsPerVertex = blend.weights;
}

bool FragmentDepthFog(const GlContext& ctx) {
  const FragmentInputEnables& fragmentInputEnables = *ctx.fragmentInputEnables;
  const bool fragmentFog =
      fragmentInputEnables.Has(FragmentInputEnable::kFragmentProgramFog) ||
      (!ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram) && FogInEffect(ctx));
  return ctx.fog->coordinateSource == GL_FRAGMENT_DEPTH_EXT && fragmentFog;
}

void DeriveEyeSpaceNeed(GlContext& ctx) {
  PathRecords& paths = *G3(ctx).paths;
  const TexCoordSources& sources = *ctx.texCoordSources;
  const bool needed = sources.eyePositionNeeded || ctx.transformEnables->ClipPlaneEnables != 0 ||
                      ctx.lightingEnables->Has(LightingEnable::kLighting) || ctx.point->attenuated ||
                      sources.sphereMapGeneration || sources.normalMapGeneration || FragmentDepthFog(ctx);
  if (needed == paths.eyeSpaceNeeded) return;
  paths.eyeSpaceNeeded = needed;
  if (ctx.vertexEnables->Has(VertexEnable::kVertexBlend)) CoreMarkDirty(ctx, kVertexBlend);
}

// Curvetta goes through the staging arrays; the direct entries take over again when it ends. Only the fixed
// functions' programs carry the code that evaluates a patch, so under a vertex program or shader the triangles are
// drawn as they are given.
bool FollowCurvetta(GlContext& ctx) {
  PathRecords& paths = *G3(ctx).paths;
  const bool active = ctx.patchEnables->Has(PatchEnable::kPnTriangles) && ctx.pnTriangles->level > 0.0f &&
                      !ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading);
  paths.curvettaActive = active;
  ctx.fixedFunctionKey->state.Set(FixedFunctionBit::kTessellation, active);
  if (active == paths.vertexBufferPathActive) return false;
  paths.vertexBufferPathActive = active;
  ctx.layerValidation->InstallImmediateDispatch = active ? G3InstallImmediateDispatch : G3InstallTclImmediateDispatch;
  // A fog coordinate goes where the path's vertices go: into the staged vertex, or to the engine with the vertex.
  ctx.layerVertices->ComputeVertexFog = active ? G3StoreVertexFogCoord : G3EmitVertexFogCoord;
  ctx.immediate->dispatchChangeWord |= kDispatchReinstall;
  if (!active) G3EmitCurrentAttributes(ctx);
  return true;
}

void PickFogProc(GlContext& ctx) {
  if (!FogInEffect(ctx) || ctx.fog->coordinateSource != GL_FOG_COORDINATE_EXT) return;
  ctx.layerVertices->ComputeVertexFog =
      G3(ctx).paths->vertexBufferPathActive ? G3StoreVertexFogCoord : G3EmitVertexFogCoord;
}

void PickLightingProcs(GlContext& ctx) {
  HwPickColorProcs(ctx);
  if (ctx.lightingEnables->Has(LightingEnable::kLighting)) {
    DirtyState& dirty = *ctx.dirty;
    dirty.DirtyLightParts.fill(LightPart::kAll);
    dirty.DirtySpotParts.fill(SpotPart::kAll);
  }
  ProgBuildLightingKey(ctx);
}

void ChooseArrayPaths(GlContext& ctx) {
  CallIfSet(ctx.layerValidation->SetupArrayFormats, ctx);
  G3SelectArrayFastPath(ctx);
}

// Answers whether the pass has to start again.
bool ResolveTextures(GlContext& ctx) {
  DirtyState& dirty = *ctx.dirty;
  PathRecords& paths = *G3(ctx).paths;
  const uint32_t units = dirty.DirtyD | dirty.DirtyTextureUnits;
  for (uint32_t unit = 0; unit < kTextureUnitSlots; ++unit) {
    if (((units >> unit) & 1) == 0) continue;
    SwResolveUnitTexture(ctx, unit);
    const TextureObject* texture = ctx.unitTextures->unitTexture[unit];
    if (texture == nullptr || !G3SamplerLeavesTextureToProcessor(*texture)) {
      dirty.DirtyD |= 1u << unit;
    } else {
      dirty.DirtyA |= kGeneral;
      dirty.DirtyB |= DIRTY_FULL;
    }
  }
  if (units != 0) {
    paths.texturesReady = G3TexturesReady(ctx);
    if (!paths.texturesReady) dirty.DirtyB |= DIRTY_FULL;
  }
  return dirty.DirtyB.Has(DIRTY_FULL);
}

void FinishPass(GlContext& ctx) {
  const DirtyState& dirty = *ctx.dirty;
  CoreRunStateHooks(ctx);
  if (dirty.DirtyA.Any(kOutputGroups) || TextureUnitsChanged(dirty)) {
    CallIfSet(ctx.layerValidation->ResetHardwareState, ctx);
  }
  if (dirty.DirtyA.Has(kVertexBlend)) ProgBuildVertexBlendKey(ctx);
  CallIfSet(ctx.layerValidation->UpdateBlendControl, ctx);
  EmitDirtyState(ctx);
  CoreClearDirtyState(ctx);
  G3KeepFragmentProgramNeeds(ctx);
}

// The pixel shader is the program's already: what a pass does after it, for the groups that a program marks.
void FinishRetakenProgram(GlContext& ctx) {
  G3(ctx).paths->carriedDirtyA |= ctx.dirty->DirtyA.ToWord();
  CallIfSet(ctx.layerValidation->ResetHardwareState, ctx);
  CallIfSet(ctx.layerValidation->UpdateBlendControl, ctx);
  EmitDirtyState(ctx);
  CoreClearDirtyState(ctx);
}

void SwitchToSoftware(GlContext& ctx) {
  ValidationState& validation = Validation(ctx);
  DirtyState& dirty = *ctx.dirty;
  G3ForgetFragmentProgramNeeds(ctx);
  CoreClearDirtyState(ctx);
  ctx.immediate->dispatchChangeWord = kDispatchHandOver;
  G3InstallSoftwareDispatch(ctx);
  G3LeaveClipPlanesToProcessor(ctx);

  // Every group again, hook by hook, for the software pipeline.
  HwMarkEveryGroupDirty(ctx);
  dirty.DirtyVertexShaderParts = VertexShaderPart::kAll;
  dirty.DirtyFragmentProgramParts = FragmentProgramPart::kAll;
  dirty.DirtyCurvettaParts = CurvettaPart::kAll;
  // The software stages reach a multisampled buffer's samples through the layer's procedures too.
  G3SelectMultisampleProcs(ctx);
  validation.ValidateProc(ctx);
  validation.ValidateProc = G3ValidateSoftwareState;
}

void FullDerivation(GlContext& ctx) {
  DirtyState& dirty = *ctx.dirty;
  PathRecords& paths = *G3(ctx).paths;
  dirty.DirtyA |= Flags<DirtyBitA>::FromWord(paths.carriedDirtyA);
  dirty.DirtyB |= Flags<DirtyBitB>::FromWord(paths.carriedDirtyB);
  // What the processor's passes left for its pipeline is brought up to date here too: a backlog kept past the
  // switch would have every pixel command validate again, and again.
  CoreIncludeSoftwareBacklog(ctx);
  dirty.DirtyB.Clear(DIRTY_FULL);
  constexpr Flags<DirtyBitA> kGeneralGroupsA{kFog,          kTexture,         kDrawBuffer, kVertexBlend,
                                             kVertexShader, kFragmentProgram, kCull};
  constexpr Flags<DirtyBitB> kGeneralGroupsB{DirtyBitB::kTextureResidency, DirtyBitB::kBlend, DirtyBitB::kAlphaTest,
                                             DirtyBitB::kStencil};
  if (dirty.DirtyA.Any(kGeneralGroupsA) || dirty.DirtyB.Any(kGeneralGroupsB)) {
    dirty.DirtyA |= kGeneral;
  }
  CoreDeriveVertexNeeds(ctx);
  // What the processor draws while the engine draws (the pixel rectangles and bitmaps that the card declines) takes
  // its fragment stages from these flags and the units they texture.
  SwUpdateRasterFlags(ctx);
  // Every unit's texture, as the software pipeline's own pass finds it: the engine's path reads them from here on.
  for (uint32_t unit = 0; unit < ctx.textureUnitCounts->MaxTextureImageUnits; ++unit) {
    SwResolveUnitTexture(ctx, unit);
    if (ctx.unitTextures->unitTexture[unit] != nullptr) dirty.DirtyD |= 1u << unit;
  }
  paths.texturesReady = G3TexturesReady(ctx);
  CallIfSet(ctx.layerValidation->ChooseRasterPath, ctx);
  SwValidatePipelineProcs(ctx);
  CoreClearSoftwareBacklog(ctx);
  if (ctx.path->SoftwareRasterPath) {
    paths.carriedDirtyA = paths.carriedDirtyB = 0;
    G3SelectTransformPath(ctx);
    SwitchToSoftware(ctx);
    return;
  }
  CoreSimplifyColorProcs(ctx);
  PickFogProc(ctx);
  ChooseArrayPaths(ctx);
  if (dirty.DirtyA.Has(kLighting)) ProgBuildLightingKey(ctx);
  if (dirty.DirtyA.Has(kFog)) ProgBuildFogKey(ctx);
  if (dirty.DirtyA.Has(kVertexBlend)) ProgBuildVertexBlendKey(ctx);
  CoreRunStateHooks(ctx);
  CallIfSet(ctx.layerValidation->ResetHardwareState, ctx);
  CallIfSet(ctx.layerValidation->UpdateBlendControl, ctx);
  EmitDirtyState(ctx);
  CoreClearDirtyState(ctx);
  paths.carriedDirtyA = paths.carriedDirtyB = 0;
  G3KeepFragmentProgramNeeds(ctx);
}

// The software pipeline only takes note of what changed: a pixel command that finds a backlog asks for the full
// derivation, which picks its procedures again before the processor draws what the card declines.
void KeepForSoftware(DirtyState& dirty) {
  dirty.SoftwarePendingA |= dirty.DirtyA;
  dirty.SoftwarePendingB |= dirty.DirtyB;
  dirty.SoftwarePendingB.Clear(DIRTY_FULL);
}

// A dispatch installed meanwhile may have put this validation back in the slot: shader mode is still left through
// its own validation, which marks what the fixed functions derive otherwise. True when that validation took the pass.
bool PassedToShaderMode(GlContext& ctx, bool shaderMode) {
  ValidationState& validation = Validation(ctx);
  PathRecords& paths = *G3(ctx).paths;
  if (!shaderMode && paths.shaderModeEntered && !ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading) &&
      paths.vertexShadersOnEngine) {
    G3ValidateVertexShaderState(ctx);
    return true;
  }
  if (!shaderMode && ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading) &&
      paths.vertexShadersOnEngine) {
    G3SetupShaderArrayFormats(ctx);
    ctx.layerValidation->SetupArrayFormats = G3SetupShaderArrayFormats;
    // Patches end with the fixed functions: the shader-mode pass follows them again.
    CoreMarkDirty(ctx, kCurvetta);
    validation.ValidateProc = G3ValidateVertexShaderState;
    validation.ValidateProc(ctx);
    return true;
  }
  return false;
}

// Nothing changed but the matrices or the fragment program, or nothing at all: true when the pass ends without
// deriving the rest.
bool ValidatedWithoutDerivation(GlContext& ctx) {
  if (!Validation(ctx).StateChangePending) {
    EmitDirtyState(ctx);
    Finish(ctx);
    return true;
  }
  if (OnlyMatricesChanged(*ctx.dirty) && !HwProjectionHidesClipPlanes(ctx)) {
    ValidateMatricesOnly(ctx);
    return true;
  }
  if (G3FollowRetakenFragmentProgram(ctx)) {
    FinishRetakenProgram(ctx);
    G3(ctx).paths->fragmentProgramAlone = true;
    return true;
  }
  return false;
}

// True when the transform goes to the processor, which then takes the draws.
bool SwitchedTransformToSoftware(GlContext& ctx) {
  G3SelectMultisampleProcs(ctx);
  G3SelectPrimitiveEmulation(ctx);
  if (ctx.dirty->DirtyB.Has(DirtyBitB::kBufferSelection)) CallIfSet(ctx.pickers->SelectDrawBuffers, ctx);
  if (!G3SelectTransformPath(ctx)) return false;
  SwitchToSoftware(ctx);
  return true;
}

void FollowFragmentProgram(GlContext& ctx) {
  DirtyState& dirty = *ctx.dirty;
  if (ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading)) {
    G3(ctx).texEnv->cache.currentPixelShader = nullptr;  // chosen again once the program is gone
  } else {
    CoreMarkDirty(ctx, DirtyBitB::kTextureEnv);
    G3UpdateFragmentStage(ctx);
  }
  CoreMarkDirty(ctx, kTexture);
  dirty.DirtyTextureUnits |= UnitBits(ctx.textureUnitCounts->MaxTextureImageUnits);
}

void DerivePrimitiveNeeds(GlContext& ctx) {
  PathRecords& paths = *G3(ctx).paths;
  const auto [front, back] = ctx.polygon->mode;
  paths.polygonModeUnfilled = front != GL_FILL || back != GL_FILL;
  paths.largePointState = ctx.point->aliasedSize > 1 || ctx.point->attenuated;
  // A point whose size falls off with distance is sized by the engine's program.
  ctx.fixedFunction->emulation = ctx.point->attenuated ? PrimitiveEmulation::kPoint : PrimitiveEmulation::kNone;
}

// The fixed functions' procedures and needs. True when the patches changed the dispatch.
bool DeriveFixedFunctions(GlContext& ctx) {
  DirtyState& dirty = *ctx.dirty;
  if (dirty.DirtyA.Any({kTexture, kTexGen})) SwComputeTexCoordSources(ctx);
  if (dirty.DirtyA.Has(kFragmentProgram)) FollowFragmentProgram(ctx);
  DeriveVertexBlendUnits(ctx);
  DerivePrimitiveNeeds(ctx);
  DeriveEyeSpaceNeed(ctx);
  bool dispatchChanged = false;
  if (dirty.DirtyA.Has(kCurvetta)) dispatchChanged = FollowCurvetta(ctx);
  G3SelectRenderProcs(ctx);
  return dispatchChanged;
}

// Faces whose stencils part, sprites, and points that fade below their threshold, whose alpha the engine keeps,
// leave some primitives to the processor; drawing more than one buffer decides again whether the engine can reach them
// all as one draw. Only a full pass chooses either.
bool NeedsFullPass(GlContext& ctx) {
  const DirtyState& dirty = *ctx.dirty;
  if ((dirty.DirtyB.Has(DirtyBitB::kStencil) && G3StencilFacesApart(ctx)) ||
      (dirty.DirtyA.Any({kPoint, kTexture}) && G3SpritesReplaceCoordinates(ctx)) ||
      ((dirty.DirtyA.Has(kPoint) || dirty.DirtyB.Has(DirtyBitB::kMultisample)) && SwFadesPoints(ctx))) {
    return true;
  }
  return dirty.DirtyB.Has(DirtyBitB::kBufferSelection) &&
         (ctx.surfaces->DrawFrontAndBack || std::popcount(ctx.drawBuffers->DrawBufferMask) > 1);
}

void FollowEyeSpace(GlContext& ctx) {
  const DirtyState& dirty = *ctx.dirty;
  if (!G3(ctx).paths->eyeSpaceNeeded) return;
  if (dirty.DirtyC.Has(DirtyBitC::kModelview) || dirty.DirtyA.Has(kTexGen)) TexUpdateEyePlaneMatrix(ctx);
  if (dirty.DirtyC.Has(DirtyBitC::kModelview)) {
    CoreUpdateLightVectors(ctx);
    if (ctx.lightingEnables->Has(LightingEnable::kLighting) && !dirty.DirtyA.Has(kLighting)) {
      G3CopyDirectionalLightVectors(ctx);
    }
  }
}

// True when the arrays were all that was left to follow.
bool FollowArrays(GlContext& ctx, bool dispatchChanged) {
  DirtyState& dirty = *ctx.dirty;
  if (dirty.DirtyA.Has(kArrays)) {
    ctx.vertexEnables->Has(VertexEnable::kVertexBlend) ? CoreValidateArraysVertexBlend(ctx) : CoreValidateArrays(ctx);
    ChooseArrayPaths(ctx);
    dirty.DirtyA.Clear(kArrays);
    return dirty.DirtyA.Empty() && dirty.DirtyB.Empty();
  }
  if (dirty.DirtyA.Any(kArrayFormatGroups) || dispatchChanged || TextureUnitsChanged(dirty)) ChooseArrayPaths(ctx);
  return false;
}

void FollowLightingAndFog(GlContext& ctx) {
  const DirtyState& dirty = *ctx.dirty;
  if (dirty.DirtyA.Has(kLighting)) PickLightingProcs(ctx);
  if ((dirty.DirtyA.Has(kLighting) && ctx.lightingEnables->Has(LightingEnable::kLighting)) ||
      dirty.DirtyA.Any({kTexture, kTexGen})) {
    CoreMarkDirty(ctx, kLighting);
  }
  FollowProjection(ctx);
  if (dirty.DirtyA.Has(kFog)) {
    PickFogProc(ctx);
    ProgBuildFogKey(ctx);
  }
}

// What the textures' residency decides of the pass, where it decides it.
std::optional<Pass> MakeTexturesResident(GlContext& ctx) {
  const DirtyState& dirty = *ctx.dirty;
  if (!dirty.DirtyB.Has(DirtyBitB::kTextureResidency)) return std::nullopt;
  if (HwPrepareResidentTextures(ctx,
                                std::min(ctx.features->EnabledUnitLimit, ctx.textureUnitCounts->MaxTextureImageUnits)))
    return Pass::kAgain;
  if (dirty.DirtyA.Empty() && dirty.DirtyB.Empty()) return Pass::kDone;
  return std::nullopt;
}

Pass RunPass(GlContext& ctx, bool shaderMode) {
  DirtyState& dirty = *ctx.dirty;
  PathRecords& paths = *G3(ctx).paths;
  HwFlushUnusableStream(ctx);
  G3FollowFragmentConstantSources(ctx);
  KeepForSoftware(dirty);
  if (PassedToShaderMode(ctx, shaderMode)) return Pass::kDone;
  UpdateMatrices(ctx);
  if (ValidatedWithoutDerivation(ctx) || SwitchedTransformToSoftware(ctx)) return Pass::kDone;
  const bool dispatchChanged = DeriveFixedFunctions(ctx);

  // A blend that the blender cannot hold sends the draws to the processor, which only a full pass chooses.
  if (dirty.DirtyB.Has(DirtyBitB::kBlend) && G3BlenderLeavesBlendToProcessor(ctx)) dirty.DirtyB |= DIRTY_FULL;
  if (dirty.DirtyB.Has(DIRTY_FULL)) {
    FullDerivation(ctx);
    return Pass::kDone;
  }
  if (NeedsFullPass(ctx)) {
    dirty.DirtyB |= DIRTY_FULL;
    return Pass::kAgain;
  }
  if (dirty.DirtyA.Has(kPixel) || dirty.DirtyC.Has(DirtyBitC::kColorOrProgramMatrix)) {
    ctx.pickers->PickRasterProcs(ctx);
  }
  FollowEyeSpace(ctx);
  if (FollowArrays(ctx, dispatchChanged)) return Pass::kDone;
  FollowLightingAndFog(ctx);
  if (const std::optional<Pass> resident = MakeTexturesResident(ctx)) return *resident;
  paths.carriedDirtyA |= dirty.DirtyA.ToWord();
  paths.carriedDirtyB |= dirty.DirtyB.ToWord();
  if (dirty.DirtyA.Has(kTexture) && ResolveTextures(ctx)) return Pass::kAgain;
  FinishPass(ctx);
  return Pass::kDone;
}

}  // namespace

bool G3TexturesReady(GlContext& ctx) {
  const bool bound =
      ctx.layerValidation->ValidateBoundTextures == nullptr || ctx.layerValidation->ValidateBoundTextures(ctx);
  return G3ValidatePixelShader(ctx) && bound;
}

void G3ValidateState(GlContext& ctx) {
  for (int pass = 0; pass < kMaxPasses && RunPass(ctx, false) == Pass::kAgain; ++pass) {
  }
}

void G3ValidateStateInShaderMode(GlContext& ctx) {
  for (int pass = 0; pass < kMaxPasses && RunPass(ctx, true) == Pass::kAgain; ++pass) {
  }
}

void G3ValidateSoftwareState(GlContext& ctx) {
  G3ForgetFragmentProgramNeeds(ctx);
  G3(ctx).paths->fixedFunctionProgramFailed = false;
  ctx.fixedFunction->ffProgramFailed = false;
  if (Validation(ctx).StateChangePending) G3SelectMultisampleProcs(ctx);
  CoreValidateState(ctx);
}

}  // namespace zrv::gl
