/*
 * Decides whether the engine can transform the next vertices and, if it can, turns the pending
 * dirty bits into derived state and commands. G1ValidateState drives it: matrices first, then a
 * short route for plain matrix changes, then the choice of path, the derived state, an engine-only
 * or full pass, and the emission. The dirty bits are input and output at once, since the derive
 * steps read some and mark others, so they have to run before the state hooks and the emission,
 * and the bits are cleared last. When the engine cannot do the work, control passes to the
 * software dispatch within the same call.
 */
#include "opengl/layers/g1/validate/validate.h"

#include <algorithm>
#include <utility>

#include "opengl/context/state_change.h"
#include "opengl/core/state/validate.h"
#include "opengl/core/transform/color.h"
#include "opengl/core/transform/lighting.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/core/vertex/array_validation.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/texture_procs.h"
#include "opengl/layers/common/texture_words_of.h"
#include "opengl/layers/common/unusable_stream.h"
#include "opengl/layers/g1/state/emit.h"
#include "opengl/layers/g1/state/hooks.h"
#include "opengl/layers/g1/state/tcl.h"
#include "opengl/layers/g1/texture/combine.h"
#include "opengl/layers/g1/validate/draw_paths.h"
#include "opengl/layers/g1/validate/raster_path.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/derived_lighting.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dirty_bit_c.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/light_sources.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/patch_enables.h"
#include "opengl/state/path_state.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/point_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/staging_state.h"
#include "opengl/state/texture_settings.h"
#include "opengl/state/texture_unit_keys.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_blend_state.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/swrast/validation.h"
#include "opengl/texture/object/texture_memory.h"
#include "opengl/texture/texel/wrap.h"

namespace zrv::gl {
namespace {

using namespace g1;
using namespace texture_unit;
using enum DirtyBitA;

constexpr int kCheapLights = 4;

// Choosing the path.

bool EngineCanTransformFor(const GlContext& ctx, uint32_t unit) {
  // A unit without a texture does not stand in the way. The null test has to come first, because
  // G1SamplesAsGl dereferences the unit's texture.
  const TextureObject* texture = ctx.unitTextures->unitTexture[unit];
  return texture == nullptr || (!texture->generateMipmap && G1SamplesAsGl(ctx, unit));
}

bool EngineCanTransformForTextures(const GlContext& ctx) {
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
    if (!EngineCanTransformFor(ctx, unit)) return false;
  }
  // BoundTexturesValid is a stored result that ValidateTextures refreshes. A choice of path made
  // earlier in the same validation therefore still sees the previous value, which is why
  // ValidateTextures asks this question again.
  return ctx.path->BoundTexturesValid && G1BumpMapFitsTheCard(ctx) && G1CombinersTakeTheirDotProducts(ctx);
}

bool EvaluatesLongCoordinates(const VertexEnables& enables) {
  // Bits count from GL_MAP1_COLOR_4, so the three- and four-component texture coordinate maps are
  // bits 5 and 6, a mask of 0x60. The two-dimensional maps are numbered in the same order, so one
  // mask serves both words.
  constexpr uint32_t kMaps =
      1u << (GL_MAP1_TEXTURE_COORD_3 - GL_MAP1_COLOR_4) | 1u << (GL_MAP1_TEXTURE_COORD_4 - GL_MAP1_COLOR_4);
  return ((enables.Map1Enables | enables.Map2Enables) & kMaps) != 0;
}

// The engine blends positions by weights that come with each vertex it is given, from the first stream; weights
// from an array, or a unit that takes the second stream, are blended on the processor.
bool BlendsBeyondTheEngine(const GlContext& ctx) {
  const VertexEnables& enables = *ctx.vertexEnables;
  if (!enables.Has(VertexEnable::kVertexBlend)) return false;
  const auto& sources = ctx.vertexBlend->VertexSources;
  return enables.Has(VertexEnable::kWeightArray) ||
         std::ranges::any_of(sources, [](const auto source) { return source != 0; });
}

bool EngineCanTransformVertices(const GlContext& ctx) {
  const LightingEnables& lightingEnables = *ctx.lightingEnables;
  // Two-sided lighting rules the engine out only while lighting is on and the front and back
  // materials have no shortcut.
  const bool twoMaterials = lightingEnables.Has(LightingEnable::kLighting) && ctx.lighting->TwoSidedLighting &&
                            !ctx.derivedLighting->FrontBackMaterialShortcut;
  const bool fogCoordinates =
      ctx.fogEnables->Has(FogEnable::kFixedFog) && ctx.fog->coordinateSource != GL_FRAGMENT_DEPTH_EXT;
  return !twoMaterials && !fogCoordinates && !EvaluatesLongCoordinates(*ctx.vertexEnables) &&
         !ctx.patchEnables->Has(PatchEnable::kPnTriangles) && !BlendsBeyondTheEngine(ctx) &&
         !ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading);
}

// Derived state.

void DerivePrimitiveFlags(GlContext& ctx) {
  G1DerivedState& derived = G1(ctx).derived;
  const auto [front, back] = ctx.polygon->mode;
  // With one unfilled mode for both faces, smooth shading and no culling, edge flags are enough.
  // GL_LINE on both faces then leaves unfilledSplit false; the same with GL_FLAT, or GL_LINE in
  // front and GL_FILL behind, sets it.
  const bool unfilledEdges = front == back && front != GL_FILL && ctx.lighting->shadeModel == GL_SMOOTH &&
                             !ctx.rasterEnables->Has(RasterEnable::kCullFace);
  ctx.staging->G1UnfilledEdgeFlags = unfilledEdges;
  derived.unfilledSplit = front != back || (front != GL_FILL && !unfilledEdges);
  // A point sprite counts as wide even at size 1, but only if some unit has its coordinates
  // replaced.
  const bool sprites = ctx.rasterEnables->Has(RasterEnable::kPointSprite) && ctx.unitKeys->PointCoordReplaceMask != 0;
  derived.widePoints = ctx.point->aliasedSize > 1 || ctx.point->attenuated || sprites;
}

void DeriveProjectiveMatrices(GlContext& ctx) {
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
    // A last row that is not affine makes q depend on the other coordinates, so a unit with such a
    // matrix is flagged as projective.
    G1(ctx).derived.projectiveTextureMatrix[unit] = !ctx.transform->TextureMatrix(unit).matrix.HasAffineLastRow();
  }
}

void DeriveVertexBlend(GlContext& ctx) {
  // The record is reset on each pass, so with blending off the loop does not run and unitCount
  // stays 0, which simpleVertex relies on.
  G1VertexBlend& blend = G1(ctx).derived.blend = {};
  for (uint32_t unit = 0; unit < kVertexUnitSlots && ctx.vertexEnables->Has(VertexEnable::kVertexBlend); ++unit) {
    // Enabled units are packed together: a mask of binary 101 gives units 0 and 2 and a unitCount
    // of 2.
    if (HasBit(ctx.vertexEnables->VertexUnitMask, unit)) blend.units[blend.unitCount++] = unit;
    blend.secondStream |= ctx.vertexBlend->VertexSources[unit] != 0;
  }
  // When the weights sum to one, the last follows from the others, so two units need one weight
  // per vertex. The test for a non-zero count keeps 0 units from becoming a count below zero.
  const bool lastWeightImplied = ctx.vertexEnables->Has(VertexEnable::kWeightSumUnity) && blend.unitCount > 0;
  ctx.vertexBlend->WeightsPerVertex = blend.unitCount - lastWeightImplied;
}

// The engine has been sent only the matrices that were needed so far.
void DeriveEyeSpaceNeed(GlContext& ctx) {
  G1DerivedState& derived = G1(ctx).derived;
  // Reads the results of G1AnalyzeTexGen, so it has to run after the texture generation has been
  // analysed.
  const bool needed = derived.texGen.eyePositionNeeded || derived.texGen.eyeNormalNeeded ||
                      derived.texGen.sphereMapUsed || ctx.transformEnables->ClipPlaneEnables != 0 ||
                      ctx.fogEnables->Has(FogEnable::kFixedFog) || ctx.lightingEnables->Has(LightingEnable::kLighting);
  // A change in either direction marks the transform, and the blend matrices too when blending is
  // on, so that the set of matrices sent follows the need.
  if (!StoreIfChanged(derived.eyeSpaceNeeded, needed)) return;
  CoreMarkDirty(ctx, kTransform);
  if (ctx.vertexEnables->Has(VertexEnable::kVertexBlend)) CoreMarkDirty(ctx, kVertexBlend);
}

void DeriveLocalLighting(GlContext& ctx) {
  const uint32_t lights = ctx.lightingEnables->Has(LightingEnable::kLighting) ? ctx.lightingEnables->LightEnables : 0;
  // Five directional lights count as local lighting although none has a position, while four do
  // not. A single enabled positional or spot light is enough. With lighting off the mask is 0 and
  // the result is false.
  bool local = std::popcount(lights) > kCheapLights;
  for (uint32_t index = 0; index < kMaxLights; ++index) {
    const LightRecord& light = ctx.lightSources->lights[index];
    local |= HasBit(lights, index) && (light.IsPositional() || light.IsSpot());
  }
  if (StoreIfChanged(G1(ctx).derived.localLighting, local)) CoreMarkDirty(ctx, kCull);
}

void DeriveFogSign(GlContext& ctx) {
  bool& flipped = G1(ctx).derived.fogSignFlipped;
  const MatrixRecord& projection = ctx.transform->Projection().matrix;
  const bool perspective = projection.At(kW, kW) == 0;
  // A projection with a zero in the w corner can turn the sign on; another one can only keep a
  // sign that is already turned. So an orthographic matrix with a non-negative z scale leaves the
  // flag as it was, while a negative z scale or disabled fog resets it.
  const bool flips =
      ctx.fogEnables->Has(FogEnable::kFixedFog) && projection.At(kZ, kZ) >= 0 && (perspective || flipped);
  if (StoreIfChanged(flipped, flips)) CoreMarkDirty(ctx, kFog);
}

void DeriveDrawState(GlContext& ctx) {
  const DirtyState& dirty = *ctx.dirty;
  G1DerivedState& derived = G1(ctx).derived;
  if (dirty.DirtyA.Any({kTexture, kTexGen}) || dirty.DirtyC.Any(DirtyBitC::kTextureMatrices)) {
    // Taken before the analysis, so that the comparison below can tell whether the need for
    // normals changed and lighting has to be sent again.
    const bool neededNormals = derived.texGen.eyeNormalNeeded;
    G1AnalyzeTexGen(ctx);
    if (dirty.DirtyA.Has(kTexGen)) CoreMarkDirty(ctx, DirtyBitC::kTextureMatrices);
    if (derived.texGen.anyCoordinates || dirty.DirtyA.Has(kTexGen)) CoreMarkDirty(ctx, kTransform);
    if (derived.texGen.eyeNormalNeeded != neededNormals) CoreMarkDirty(ctx, kLighting);
  }
  DeriveVertexBlend(ctx);
  if (dirty.DirtyA.Has(kVertexBlend)) CoreMarkDirty(ctx, kTransform);
  // Comes after the texture generation and blend records are settled, as it reads both.
  derived.simpleVertex =
      !(ctx.lightingEnables->Has(LightingEnable::kLighting) || ctx.colorEnables->Has(ColorEnable::kColorSum)) &&
      !derived.texGen.anyCoordinates && derived.blend.unitCount == 0;
  G1SelectRenderProcs(ctx);
  DeriveEyeSpaceNeed(ctx);
  DeriveLocalLighting(ctx);
  DeriveFogSign(ctx);
  if (dirty.DirtyA.Has(kClipPlanes)) CoreMarkDirty(ctx, kCull);
}

// The core's share.

void UpdateEyeSpace(GlContext& ctx) {
  const DirtyState& dirty = *ctx.dirty;
  const bool lightsMoved = dirty.DirtyC.Has(DirtyBitC::kModelview) || dirty.DirtyA.Has(kLighting);
  // Texture generation alone needs the eye plane matrix; the light vectors are recomputed only if
  // the modelview or the lighting changed. Relies on eyeSpaceNeeded being current, so
  // DeriveDrawState runs before it on the longer route.
  if (!G1(ctx).derived.eyeSpaceNeeded || !(lightsMoved || dirty.DirtyA.Has(kTexGen))) return;
  TexUpdateEyePlaneMatrix(ctx);
  if (lightsMoved) CoreUpdateLightVectors(ctx);
}

void ValidateArrays(GlContext& ctx) {
  // A copy of the bits as they stood on entry, so both tests below judge the same set.
  const Flags<DirtyBitA> changed = ctx.dirty->DirtyA;
  if (changed.Any({kArrays, kLighting, kTexture, kVertexBlend, kVertexShader, kTexGen})) G1SetupArrayFormats(ctx);
  if (!changed.Has(kArrays)) return;
  ctx.vertexEnables->Has(VertexEnable::kVertexBlend) ? CoreValidateArraysVertexBlend(ctx) : CoreValidateArrays(ctx);
  // Cleared here, before ValidateForEngine copies DirtyA, so array changes dealt with above do not
  // enter the software backlog.
  ctx.dirty->DirtyA.Clear(kArrays);
}

// Asks for the full pass when a texture turns out to be more than the engine can manage.
void ValidateTextures(GlContext& ctx) {
  DirtyState& dirty = *ctx.dirty;
  // Units marked in DirtyD join those already waiting, and just these units have their texture
  // resolved again.
  dirty.DirtyTextureUnits |= dirty.DirtyD;
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
    if (HasBit(dirty.DirtyTextureUnits, unit)) SwResolveUnitTexture(ctx, unit);
  }
  // Has to be stored before the test below, which reads it through EngineCanTransformForTextures.
  ctx.path->BoundTexturesValid = ctx.layerValidation->ValidateBoundTextures(ctx);
  if (!EngineCanTransformForTextures(ctx)) dirty.DirtyB |= DIRTY_FULL;
}

// The software pipeline only takes note of the changes. This may find that the full pass is needed after all.
void ValidateForEngine(GlContext& ctx) {
  DirtyState& dirty = *ctx.dirty;
  if (dirty.DirtyA.Has(kPixel) || dirty.DirtyC.Has(DirtyBitC::kColorOrProgramMatrix)) {
    ctx.pickers->PickRasterProcs(ctx);
  }
  UpdateEyeSpace(ctx);
  ValidateArrays(ctx);
  if (dirty.DirtyA.Any({kGeneral, kLighting, kTexGen})) HwPickColorProcs(ctx);
  if (dirty.DirtyB.Has(DirtyBitB::kTextureResidency)) {
    TexValidateTextureResidency(ctx);
    dirty.DirtyB.Clear(DirtyBitB::kTextureResidency);
  }
  // The backlog is what CoreIncludeSoftwareBacklog brings back when a full pass is needed later.
  dirty.SoftwarePendingA |= dirty.DirtyA;
  dirty.SoftwarePendingB |= dirty.DirtyB;
  // Comes last because it may raise DIRTY_FULL. Raised after the copy above, that request stays
  // out of the backlog and is seen by G1ValidateState.
  if (dirty.DirtyA.Has(kTexture)) ValidateTextures(ctx);
}

// Brings the software pipeline up to date too. False when the engine cannot go on transforming.
bool ValidateEverything(GlContext& ctx) {
  DirtyState& dirty = *ctx.dirty;
  // The backlog's groups are marked without their hooks, which the engine has already seen to.
  CoreMarkDirty(ctx, kLighting, kTexture);
  CoreIncludeSoftwareBacklog(ctx);
  // The request is consumed here, so the caller has to remember on its own that this was a full
  // pass.
  dirty.DirtyB.Clear(DIRTY_FULL);
  CoreChooseRasterPath(ctx);
  // The path is chosen again because the raster path, which has just been chosen anew, is one of
  // its conditions.
  if (G1SelectTransformPath(ctx)) return false;

  SwValidatePipelineProcs(ctx);
  CoreClearSoftwareBacklog(ctx);
  CoreSimplifyColorProcs(ctx);
  // Repeated with the backlog's bits now included, as are the array formats and the render procs.
  UpdateEyeSpace(ctx);
  G1SetupArrayFormats(ctx);
  G1SelectRenderProcs(ctx);
  return true;
}

void EmitChanges(GlContext& ctx) {
  const bool normalsMatter = ctx.dirty->DirtyA.Has(kTexGen) || ctx.lightingEnables->Has(LightingEnable::kLighting);
  // Marked before the hooks run, so that they and the emission see lighting as changed even if no
  // light was touched.
  if (normalsMatter) CoreMarkDirty(ctx, kLighting);
  CoreRunStateHooks(ctx);
  G1ComputeTclOutputFormat(ctx);
  G1UpdateBlendControl(ctx);
  G1EmitDirtyState(ctx);
}

// Between the objects of a scene nothing but the modelview changes, as a rule.
bool OnlyPositionMatricesChanged(const DirtyState& dirty) {
  // DirtyA may hold kTransform or nothing. Since G1ValidateState marks kTransform for any bit in
  // DirtyC, a new modelview passes, while a new texture matrix or any bit in DirtyB takes the
  // longer route.
  return Flags(kTransform).All(dirty.DirtyA) && dirty.DirtyB.Empty() &&
         !dirty.DirtyC.Any({DirtyBitC::kTextureMatrices, DirtyBitC::kColorOrProgramMatrix});
}

void ValidatePositionMatrices(GlContext& ctx) {
  const bool modelviewChanged = ctx.dirty->DirtyC.Has(DirtyBitC::kModelview);
  UpdateEyeSpace(ctx);
  // A changed projection also comes this way, and it can turn the fog sign. The path, textures and
  // arrays are not looked at again.
  DeriveFogSign(ctx);
  // The factor that rescales normals comes from the modelview.
  const bool usesNormals =
      ctx.lightingEnables->Has(LightingEnable::kLighting) || G1(ctx).derived.texGen.eyeNormalNeeded;
  if (modelviewChanged && usesNormals) CoreMarkDirty(ctx, kLighting);
  CoreRunStateHooks(ctx);
  G1EmitDirtyState(ctx);
  CoreClearDirtyState(ctx);
}

void SwitchToSoftwareTransform(GlContext& ctx) {
  CoreClearDirtyState(ctx);
  ctx.immediate->dispatchChangeWord = kDispatchHandOver;
  G1InstallSoftwareDispatch(ctx);
  // Has to follow the clearing above, which would otherwise wipe the marks. ValidateProc is read
  // from the context after the software dispatch is installed, and validation is finished before
  // the pending command goes on.
  CoreMarkAllDirty(ctx);
  ctx.validation->ValidateProc(ctx);
}

// The sampler's clamps go on to the border, and it filters anisotropically where the processor does not. Unless
// the clamp setting lets GL_CLAMP mean the edge, a clamp that stops at the edge is the processor's, and so is a
// texture's own anisotropy.
bool StopsAtTheEdge(const GlContext& ctx, GLenum wrap) {
  return !ctx.textureSettings->textureClampMode &&
         (wrap == GL_CLAMP || wrap == GL_MIRROR_CLAMP_ZRV || wrap == kOldMirrorClamp);
}

bool SamplerDiffers(const GlContext& ctx, const TextureObject& texture) {
  // Wrap modes count only for the dimensions a texture has: T from two dimensions, R for three. A
  // two-dimensional texture with anisotropyLog2 of 1 differs, while a three-dimensional one does
  // not on that account.
  const bool clamps = StopsAtTheEdge(ctx, texture.wrapS) ||
                      (texture.dimensions > 1 && StopsAtTheEdge(ctx, texture.wrapT)) ||
                      (texture.dimensions == 3 && StopsAtTheEdge(ctx, texture.wrapR));
  return clamps || (texture.anisotropyLog2 > 0 && texture.dimensions != 3);
}

}  // namespace

bool G1CanSampleTexture(const GlContext& ctx, uint32_t unit) {
  // The unit must have a texture, as the pointer is dereferenced without a test.
  const TextureObject& texture = *ctx.unitTextures->unitTexture[unit];
  // A volume texture fits on unit 0 alone, with kVolumeDepthUnit left free and the same wrap mode
  // for S and R.
  const bool volumeFits =
      unit == 0 && !ctx.unitTextures->unitTexture[kVolumeDepthUnit] && texture.wrapS == texture.wrapR;
  return SamplerTakesTexture(texture) && (texture.dimensions != 3 || volumeFits);
}

bool G1SamplesAsGl(const GlContext& ctx, uint32_t unit) {
  return G1CanSampleTexture(ctx, unit) && !SamplerDiffers(ctx, *ctx.unitTextures->unitTexture[unit]);
}

bool G1SelectTransformPath(GlContext& ctx) {
  // The flags are derived whichever path is chosen, as this runs before the decision.
  DerivePrimitiveFlags(ctx);
  // Feedback and selection modes go to the processor, as do draw buffers out of the engine's reach
  // and a software raster path.
  const bool engineRasterises =
      ctx.feedback->RenderMode == GL_RENDER && HwCanReachDrawBuffers(ctx) && !ctx.path->SoftwareRasterPath;
  const bool engineTransforms = engineRasterises && !ctx.geometry->PolygonFallback && EngineCanTransformVertices(ctx) &&
                                EngineCanTransformForTextures(ctx);
  // Stores the choice as well as returning it, so a call is not a mere query.
  return ctx.path->SoftwareTransformActive = !engineTransforms;
}

void G1ValidateState(GlContext& ctx) {
  DirtyState& dirty = *ctx.dirty;
  HwFlushUnusableStream(ctx);
  CoreValidateMatrices(ctx);
  // Must come before the test below, which counts on matrix changes being visible as kTransform.
  if (!dirty.DirtyC.Empty()) CoreMarkDirty(ctx, kTransform);
  if (OnlyPositionMatricesChanged(dirty)) return ValidatePositionMatrices(ctx);

  if (dirty.DirtyC.Any(DirtyBitC::kTextureMatrices)) DeriveProjectiveMatrices(ctx);
  // The draw buffers are settled before the path is chosen, because the choice asks whether the
  // engine can reach them.
  if (dirty.DirtyB.Has(DirtyBitB::kBufferSelection)) ctx.pickers->SelectDrawBuffers(ctx);
  if (G1SelectTransformPath(ctx)) return SwitchToSoftwareTransform(ctx);

  DeriveDrawState(ctx);
  if (!dirty.DirtyB.Has(DIRTY_FULL)) ValidateForEngine(ctx);
  // Read after ValidateForEngine, which may have raised the bit, and kept in a local because
  // ValidateEverything clears it before the last line needs it.
  const bool full = dirty.DirtyB.Has(DIRTY_FULL);
  if (full && !ValidateEverything(ctx)) return SwitchToSoftwareTransform(ctx);
  EmitChanges(ctx);
  full ? CoreFinishValidation(ctx) : CoreClearDirtyState(ctx);
}

}  // namespace zrv::gl
