#include "opengl/layers/g4/validate/validate.h"

#include <algorithm>
#include <cstring>

#include "opengl/base/call_if_set.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/base/vertex_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/part_marks.h"
#include "opengl/context/state_change.h"
#include "opengl/core/state/validate.h"
#include "opengl/core/transform/color.h"
#include "opengl/core/transform/lighting.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/core/vertex/array_validation.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/unusable_stream.h"
#include "opengl/layers/g4/draw/arrays.h"
#include "opengl/layers/g4/draw/attribute_list.h"
#include "opengl/layers/g4/draw/draw_state.h"
#include "opengl/layers/g4/draw/emitters.h"
#include "opengl/layers/g4/draw/immediate.h"
#include "opengl/layers/g4/draw/streams.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/programs/draw_programs.h"
#include "opengl/layers/g4/programs/fragment_program.h"
#include "opengl/layers/g4/programs/pixel_programs.h"
#include "opengl/layers/g4/programs/shader_binding.h"
#include "opengl/layers/g4/state/surface_hooks.h"
#include "opengl/layers/g4/texture/textures.h"
#include "opengl/layers/g4/validate/dispatch.h"
#include "opengl/shading/fixed/generate.h"
#include "opengl/shading/fragment/record.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dirty_bit_c.h"
#include "opengl/state/dirty_parts.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/fixed_function_key.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/fragment_program_state.h"
#include "opengl/state/generator_state.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_parts.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/object_state.h"
#include "opengl/state/path_state.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/point_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/shared_section.h"
#include "opengl/state/stencil_state.h"
#include "opengl/state/texel_format_code.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/texture_settings.h"
#include "opengl/state/texture_target.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_blend_state.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/swrast/prim/assemble.h"
#include "opengl/swrast/raster/line.h"
#include "opengl/swrast/raster/point.h"
#include "opengl/swrast/raster/triangle.h"
#include "opengl/swrast/validation.h"
#include "opengl/swrast/vertex/paths.h"
#include "opengl/texture/object/texture_memory.h"

namespace zrv::gl {
namespace {

using enum DirtyBitA;

constexpr float kDefaultMinLod = -1000.0f;
constexpr float kDefaultMaxLod = 1000.0f;
constexpr int kMostPasses = 3;

enum class Pass { kDone, kAgain };

uint32_t UnitBits(uint32_t count) { return count >= 32 ? ~0u : (1u << count) - 1; }

// A fragment program or shader may sample any unit, whatever the units' enables say.
uint32_t SampledUnits(const GlContext& ctx) {
  if (ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading))
    return ctx.textureUnitCounts->MaxTextureImageUnits;
  return std::min(ctx.features->EnabledUnitLimit, ctx.textureUnitCounts->MaxTextureImageUnits);
}

bool DefaultLodClamps(const TextureObject& texture) {
  return texture.minLod == kDefaultMinLod && texture.maxLod == kDefaultMaxLod;
}

bool TexturesNeedSoftware(GlContext& ctx) {
  if (ctx.layerValidation->ValidateBoundTextures != nullptr)
    ctx.path->BoundTexturesValid = ctx.layerValidation->ValidateBoundTextures(ctx);
  if (!ctx.path->BoundTexturesValid) return true;
  for (uint32_t unit = 0; unit < SampledUnits(ctx); ++unit) {
    const TextureObject* texture = ctx.unitTextures->unitTexture[unit];
    if (texture != nullptr && !DefaultLodClamps(*texture)) return true;
  }
  return false;
}

// The card runs only a vertex program or shader that this context compiled for it and the library linked.
bool ProgramNeedsSoftware(GlContext& ctx) {
  return ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading) && !G4VertexShaderRunsOnCard(ctx);
}

bool InShaderMode(const GlContext& ctx) { return ctx.validation->ValidateProc == G4ValidateShaderState; }

// The card clips by the user's planes in its clip space, where a new projection moves the planes that stay where they
// were given in the eye's.
void FollowProjection(GlContext& ctx) {
  if (!ctx.dirty->DirtyC.Has(DirtyBitC::kProjection)) return;
  if (const uint32_t planes = ctx.transformEnables->ClipPlaneEnables; planes != 0) CoreMarkClipPlanes(ctx, planes);
}

// What the hooks saw is kept for the software pipeline, whose procedures are picked again only when it is needed.
void FinishValidation(GlContext& ctx) {
  DirtyState& dirty = *ctx.dirty;
  FollowProjection(ctx);
  dirty.SoftwarePendingA |= dirty.DirtyA;
  dirty.SoftwarePendingB |= dirty.DirtyB;
  dirty.SoftwarePendingB.Clear(DIRTY_FULL);
  CoreRunStateHooks(ctx);
  CoreClearDirtyState(ctx);
}

// The card's stencil words are those of one face: faces that test or change the stencil each their own way are the
// processor's to draw.
bool FacesStencilApart(const GlContext& ctx) {
  if (!ctx.fragmentEnables->Has(FragmentEnable::kStencilTest)) return false;
  const StencilFaceState& front = ctx.stencil->faces[kFrontFace];
  const StencilFaceState& back = ctx.stencil->faces[kBackFace];
  return front.function != back.function || front.failOp != back.failOp || front.depthFailOp != back.depthFailOp ||
         front.depthPassOp != back.depthPassOp;
}

// Both buffers drawn at once where the card cannot lay its two targets out alike, whatever a query or the occlusion
// test counts, as the card counts no pixels, and whatever goes into a buffer that found no room in video memory, which
// the card cannot reach, are the processor's whatever the primitive.
bool RasterFeaturesLeftToProcessor(const GlContext& ctx) {
  return G4CountsPixels(ctx) || G4TargetsLaidOutApart(ctx) || !HwCanReachDrawBuffers(ctx);
}

bool Unfilled(const GlContext& ctx) { return ctx.polygon->mode != PerFace<GLenum>{GL_FILL, GL_FILL}; }

// Two-sided lighting gives back faces colours of their own, which the card's pixel programs cannot choose by face:
// its polygons are the processor's unless no back face is drawn. Points and lines take the front colours.
bool ShowsBackColours(const GlContext& ctx) {
  if (!ctx.lightingEnables->Has(LightingEnable::kLighting) || !ctx.lighting->TwoSidedLighting) return false;
  if (ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) return false;
  return !ctx.rasterEnables->Has(RasterEnable::kCullFace) || ctx.polygon->cullFace == GL_FRONT;
}

// The words of smoothing, of the polygon stipple and of the shade model reach no register of the card, which draws
// every point square and every line and polygon with sharp edges, unstippled and smoothly shaded, and its stencil
// words are those of one face. The kinds of primitive that such a state changes are the processor's, and the others
// stay on the card; so are points whose size falls off with distance, and sprites, whose coordinates run across each
// point.
uint32_t KindsLeftToProcessor(const GlContext& ctx) {
  const RasterEnables& rasterEnables = *ctx.rasterEnables;
  uint32_t kinds = 0;
  if (rasterEnables.Has(RasterEnable::kPointSmooth) || rasterEnables.Has(RasterEnable::kPointSprite) ||
      ctx.point->attenuated)
    kinds |= kG4PointKind;
  if (rasterEnables.Has(RasterEnable::kLineSmooth)) kinds |= kG4LineKind;
  if (ctx.lighting->shadeModel != GL_SMOOTH) kinds |= kG4LineKind | kG4PolygonKind;
  if (rasterEnables.Has(RasterEnable::kPolygonSmooth) || rasterEnables.Has(RasterEnable::kPolygonStipple))
    kinds |= kG4FilledFaceKind;
  if (FacesStencilApart(ctx) || ShowsBackColours(ctx)) kinds |= kG4PolygonKind;
  return kinds;
}

uint32_t KindOf(GLenum mode) {
  if (mode == GL_POINTS) return kG4PointKind;
  return mode <= GL_LINE_STRIP ? kG4LineKind : kG4PolygonKind;
}

// A polygon is also of the kinds that its faces are drawn as: its outline is lines, its corners points, and what
// smooths or enlarges those changes it too; the stipple and smoothing of polygons change only filled faces.
uint32_t KindsDrawnAs(const GlContext& ctx, GLenum mode) {
  const uint32_t kind = KindOf(mode);
  if (kind != kG4PolygonKind) return kind;
  uint32_t kinds = kind;
  for (const GLenum faceMode : ctx.polygon->mode) {
    if (faceMode == GL_LINE) kinds |= kG4LineKind;
    if (faceMode == GL_POINT) kinds |= kG4PointKind;
    if (faceMode == GL_FILL) kinds |= kG4FilledFaceKind;
  }
  return kinds;
}

// In vertex-shader mode the shader is the vertex program. Its inputs make the vertex, built once the hooks have run,
// as they may have compiled it anew.
void SelectShaderPrograms(GlContext& ctx) {
  if (ctx.path->SoftwareTransformActive) return;
  {
    const HardwareLock lock(ctx.SharesObjects);
    if (lock) G4KeepVertexShaderBound(ctx);
  }
  G4BuildVertexLayout(ctx);
  CallIfSet(ctx.layerValidation->SetupArrayFormats, ctx);
  G4SelectPixelProgram(ctx);
}

// The card fetches input register k from stream k, and only from the first 16: the library's fetch constants after
// them are the samplers'.
constexpr uint32_t kCardStreams = 16;

bool TooManyStreams(const GlContext& ctx) { return G4(ctx).draw.layout.count > kCardStreams; }

// The program of the state's key, and its constants. A program that the card cannot run, or whose vertex takes more
// streams than the card fetches, leaves the vertices to the processor.
void SelectProgram(GlContext& ctx) {
  if (InShaderMode(ctx)) {
    SelectShaderPrograms(ctx);
    if (!ctx.path->SoftwareTransformActive && TooManyStreams(ctx)) G4LeaveStateToProcessor(ctx);
    return;
  }
  if (ctx.path->SoftwareTransformActive || (!TooManyStreams(ctx) && G4BindFixedFunctionProgram(ctx))) return;
  G4LeaveStateToProcessor(ctx);
  ctx.validation->BeginMode = BeginState::kNeedsValidation;
}

// The constants that a shader takes from GL state are fetched again when that state changed.
void MarkShaderConstants(GlContext& ctx, const G4ShaderFacts& facts) {
  if ((ctx.dirty->DirtyA.ToWord() & facts.stateGroups.ToWord()) == 0) return;
  CoreMarkDirty(ctx, kVertexShader);
  ctx.dirty->DirtyVertexShaderParts |= VertexShaderPart::kBoundState;
}

void UpdateMatrices(GlContext& ctx) {
  if (!ctx.dirty->DirtyC.Any({DirtyBitC::kModelview, DirtyBitC::kProjection})) return;
  CoreValidateMatrices(ctx);
  const bool identity = ctx.transform->Modelview(0).matrix.type == MATRIX_TYPE_IDENTITY;
  ctx.fixedFunctionKey->state.Set(FixedFunctionBit::kIdentityComposite, identity);
  ProgBuildTransformKey(ctx);
}

bool OnlyMatricesChanged(const DirtyState& dirty) {
  return dirty.DirtyA == Flags<DirtyBitA>(kTransform) && dirty.DirtyB.Empty() &&
         !dirty.DirtyC.Any(DirtyBitC::kTextureMatrices);
}

bool EyeSpaceNeeded(const GlContext& ctx) {
  const G4ContextState& state = G4(ctx);
  const FogEnables& fogEnables = *ctx.fogEnables;
  const bool fragmentFog = ctx.fragmentInputEnables->Has(FragmentInputEnable::kFragmentProgramFog) ||
                           (!ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram) &&
                            fogEnables.Has(FogEnable::kFixedFog));
  return ctx.transformEnables->ClipPlaneEnables != 0 || ctx.lightingEnables->Has(LightingEnable::kLighting) ||
         ctx.point->attenuated || state.forceEyeSpaceA != 0 || state.forceEyeSpaceB != 0 || state.forceEyeSpaceC != 0 ||
         (fragmentFog && ctx.fog->coordinateSource == GL_FRAGMENT_DEPTH_EXT) || ctx.texCoordSources->eyePositionNeeded;
}

void DeriveVertexBlend(GlContext& ctx) {
  uint32_t weights = 0;
  if (ctx.vertexEnables->Has(VertexEnable::kVertexBlend)) {
    const uint32_t units = std::min<uint32_t>(ctx.vertexUnitCounts->MaxVertexUnits, kVertexUnitSlots);
    const auto enabled = static_cast<uint32_t>(std::popcount(ctx.vertexEnables->VertexUnitMask & UnitBits(units)));
    weights = enabled != 0 && ctx.vertexEnables->Has(VertexEnable::kWeightSumUnity) ? enabled - 1 : enabled;
  }
  ctx.vertexBlend->WeightsPerVertex = weights;
}

void PickLightingProcs(GlContext& ctx) {
  HwPickColorProcs(ctx);
  if (ctx.lightingEnables->Has(LightingEnable::kLighting)) {
    ctx.dirty->DirtyLightParts.fill(LightPart::kAll);
    ctx.dirty->DirtySpotParts.fill(SpotPart::kAll);
  }
  ProgClassifyLights(ctx);
  ProgBuildLightingKey(ctx);
}

bool ResolveTextures(GlContext& ctx) {
  DirtyState& dirty = *ctx.dirty;
  const uint32_t units = dirty.DirtyD | dirty.DirtyTextureUnits;
  for (uint32_t unit = 0; unit < kTextureUnitSlots; ++unit) {
    if (((units >> unit) & 1) == 0) continue;
    SwResolveUnitTexture(ctx, unit);
    const TextureObject* texture = ctx.unitTextures->unitTexture[unit];
    if (texture != nullptr && !DefaultLodClamps(*texture)) {
      dirty.DirtyA |= kGeneral;
      dirty.DirtyB |= DIRTY_FULL;
    }
  }
  dirty.DirtyD = 0;
  if (units != 0 && ctx.layerValidation->ValidateBoundTextures != nullptr) {
    ctx.path->BoundTexturesValid = ctx.layerValidation->ValidateBoundTextures(ctx);
    if (!ctx.path->BoundTexturesValid) dirty.DirtyB |= DIRTY_FULL;
  }
  return dirty.DirtyB.Has(DIRTY_FULL);
}

// Every group again, hook by hook, for the software pipeline, which then validates on its own.
void SwitchToSoftware(GlContext& ctx) {
  ValidationState& validation = *ctx.validation;
  CoreClearDirtyState(ctx);
  ctx.immediate->dispatchChangeWord = kDispatchHandOver;
  G4InstallSoftwareDispatch(ctx);
  HwMarkEveryGroupDirty(ctx);
  validation.ValidateProc(ctx);
}

void FullDerivation(GlContext& ctx) {
  DirtyState& dirty = *ctx.dirty;
  CoreIncludeSoftwareBacklog(ctx);
  dirty.DirtyB.Clear(DIRTY_FULL);
  CoreChooseRasterPath(ctx);
  SwValidatePipelineProcs(ctx);
  // The processor rasterises what the card would have drawn, so it also transforms.
  if (ctx.path->SoftwareRasterPath) {
    G4SelectTransformPath(ctx);
    return SwitchToSoftware(ctx);
  }
  // Everything that the program is generated from, whatever was marked.
  PickLightingProcs(ctx);
  CoreSimplifyColorProcs(ctx);
  if (!InShaderMode(ctx)) {
    ProgBuildFogKey(ctx);
    ProgBuildVertexBlendKey(ctx);
    G4BuildVertexLayout(ctx);
    CallIfSet(ctx.layerValidation->SetupArrayFormats, ctx);
  }
  FinishValidation(ctx);
  // The software pipeline has just been brought up to date with all of it.
  CoreClearSoftwareBacklog(ctx);
  SelectProgram(ctx);
}

// The generated program's light constants are loaded from the vectors that ProgClassifyLights copied, so a new
// modelview, which moves the lights' vectors, is copied on too.
void MoveLights(GlContext& ctx) {
  CoreUpdateLightVectors(ctx);
  if (!InShaderMode(ctx)) ProgClassifyLights(ctx);
}

// Only the matrices changed: what follows them alone is brought up to date.
void FollowMatrices(GlContext& ctx, bool shader, const G4ShaderFacts& facts) {
  if (G4(ctx).draw.eyeSpaceNeeded) {
    TexUpdateEyePlaneMatrix(ctx);
    MoveLights(ctx);
  }
  if (shader) MarkShaderConstants(ctx, facts);
  FinishValidation(ctx);
  SelectProgram(ctx);
}

// These are switched without a full pass, which alone chooses the rasteriser.
void RechooseRasterPath(GlContext& ctx) {
  const DirtyState& dirty = *ctx.dirty;
  if (!ctx.path->SoftwareRasterPath &&
      (RasterFeaturesLeftToProcessor(ctx) || dirty.DirtyA.Any({kTexture, kFragmentProgram}))) {
    CoreChooseRasterPath(ctx);
  }
}

// What the primitives' paths and the generated program read of the polygon modes, the points and eye space.
void DeriveDrawFacts(GlContext& ctx, const G4ShaderFacts& facts) {
  G4ContextState& state = G4(ctx);
  const auto [front, back] = ctx.polygon->mode;
  state.polygonModeNotFill = front != GL_FILL || back != GL_FILL;
  state.specialPointState = ctx.point->aliasedSize > 1 || ctx.point->attenuated ||
                                    ctx.rasterEnables->Has(RasterEnable::kPointSprite) || facts.writesPointSize
                                ? 1
                                : 0;
  const bool eyeSpace = EyeSpaceNeeded(ctx);
  if (eyeSpace != state.draw.eyeSpaceNeeded) {
    state.draw.eyeSpaceNeeded = eyeSpace;
    if (ctx.vertexEnables->Has(VertexEnable::kVertexBlend)) CoreMarkDirty(ctx, kVertexBlend);
  }
  ctx.fixedFunction->eyeSpace = eyeSpace;
}

// What a pass short of a full one brings up to date, each for what changed. kAgain when textures had to be made
// resident or resolved first.
Pass UpdateChangedState(GlContext& ctx, bool shader) {
  DirtyState& dirty = *ctx.dirty;
  if (dirty.DirtyA.Any({kPixel, kGeneral}) || dirty.DirtyC.Has(DirtyBitC::kColorOrProgramMatrix)) {
    ctx.pickers->PickRasterProcs(ctx);
  }
  if (G4(ctx).draw.eyeSpaceNeeded && (dirty.DirtyC.Has(DirtyBitC::kModelview) || dirty.DirtyA.Has(kTexGen))) {
    TexUpdateEyePlaneMatrix(ctx);
    if (dirty.DirtyC.Has(DirtyBitC::kModelview)) MoveLights(ctx);
  }
  if (dirty.DirtyA.Has(kArrays) || (shader && dirty.DirtyA.Has(kVertexShader))) {
    ctx.vertexEnables->Has(VertexEnable::kVertexBlend) ? CoreValidateArraysVertexBlend(ctx) : CoreValidateArrays(ctx);
  }
  if (dirty.DirtyA.Has(kLighting)) PickLightingProcs(ctx);
  if (!shader && dirty.DirtyA.Has(kFog)) ProgBuildFogKey(ctx);
  if (dirty.DirtyB.Has(DirtyBitB::kTextureResidency) && HwPrepareResidentTextures(ctx, SampledUnits(ctx)))
    return Pass::kAgain;
  if (dirty.DirtyA.Has(kTexture) && ResolveTextures(ctx)) return Pass::kAgain;
  if (!shader) {
    if (dirty.DirtyA.Has(kVertexBlend)) ProgBuildVertexBlendKey(ctx);
    G4BuildVertexLayout(ctx);
    CallIfSet(ctx.layerValidation->SetupArrayFormats, ctx);
  }
  G4SelectPrimitivePaths(ctx);
  FinishValidation(ctx);
  SelectProgram(ctx);
  return Pass::kDone;
}

// One pass of either validate procedure. In vertex-shader mode the shader takes the place of the generated program:
// nothing is derived for one, and the constants that it takes from GL state follow that state.
Pass RunPass(GlContext& ctx) {
  DirtyState& dirty = *ctx.dirty;
  const bool shader = InShaderMode(ctx);
  HwFlushUnusableStream(ctx);
  UpdateMatrices(ctx);
  const G4ShaderFacts facts = shader ? G4ReadShaderFacts(ctx) : G4ShaderFacts{};
  if (OnlyMatricesChanged(dirty) && !HwProjectionHidesClipPlanes(ctx)) {
    FollowMatrices(ctx, shader, facts);
    return Pass::kDone;
  }
  if (shader) MarkShaderConstants(ctx, facts);
  if (dirty.DirtyB.Has(DirtyBitB::kBufferSelection)) CallIfSet(ctx.pickers->SelectDrawBuffers, ctx);
  RechooseRasterPath(ctx);
  if (G4SelectTransformPath(ctx)) {
    SwitchToSoftware(ctx);
    return Pass::kDone;
  }
  if (!shader && dirty.DirtyA.Any({kTexture, kTexGen})) SwComputeTexCoordSources(ctx);
  if (dirty.DirtyA.Has(kFragmentProgram))
    dirty.DirtyTextureUnits |= UnitBits(ctx.textureUnitCounts->MaxTextureImageUnits);
  DeriveVertexBlend(ctx);
  DeriveDrawFacts(ctx, facts);
  if (dirty.DirtyB.Has(DIRTY_FULL)) {
    FullDerivation(ctx);
    return Pass::kDone;
  }
  return UpdateChangedState(ctx, shader);
}

// Back to the fixed functions: everything that the two modes treat apart is derived again, under the fixed
// functions' validation.
void LeaveShaderMode(GlContext& ctx) {
  ValidationState& validation = *ctx.validation;
  DirtyState& dirty = *ctx.dirty;
  ctx.immediate->dispatchChangeWord = kDispatchReinstall;
  G4InstallImmediateDispatch(ctx);
  CallIfSet(ctx.layerValidation->EmitPerDrawState, ctx);
  ctx.layerValidation->SetupArrayFormats = G4SetupArrayFormats;
  validation.ValidateProc = G4ValidateState;
  CoreMarkDirty(ctx, kVertexBlend, kVertexShader, kArrays, kCurvetta, kLighting, kMaterial, kTexture, kTexGen);
  dirty.DirtyTextureUnits |= UnitBits(ctx.textureUnitCounts->MaxTextureImageUnits);
  dirty.DirtyB |= DIRTY_FULL;
  G4ValidateState(ctx);
}

}  // namespace

bool G4LeavesPrimitiveToProcessor(const GlContext& ctx, GLenum mode) {
  if ((G4(ctx).draw.processorKinds & KindsDrawnAs(ctx, mode)) != 0) return true;
  return KindOf(mode) == kG4PolygonKind && Unfilled(ctx) &&
         (ctx.current->edgeFlag == 0 || CoreArraysNeedEdgeFlags(ctx));
}

bool G4HidesEdgesInside(const GlContext& ctx, GLenum mode) { return KindOf(mode) == kG4PolygonKind && Unfilled(ctx); }

bool G4CountsPixels(const GlContext& ctx) { return ctx.features->occlusionTestActive || ctx.objects->activeQuery != 0; }

void G4LeaveStateToProcessor(GlContext& ctx) {
  G4DrawState& draw = G4(ctx).draw;
  if (InShaderMode(ctx)) {
    G4RefuseVertexShader(ctx);
    ValidationState& validation = *ctx.validation;
    DirtyState& dirty = *ctx.dirty;
    dirty.DirtyB |= DIRTY_FULL;
    validation.StateChangePending = true;
    if (validation.BeginMode == BeginState::kOutside) validation.BeginMode = BeginState::kNeedsValidation;
    return;
  }
  ProgBuildFixedFunctionKey(ctx);
  draw.linkFailed = true;
  draw.unlinkedKey = *ctx.fixedFunctionKey;
  ValidationState& validation = *ctx.validation;
  DirtyState& dirty = *ctx.dirty;
  dirty.DirtyB |= DIRTY_FULL;
  validation.StateChangePending = true;
  if (validation.BeginMode == BeginState::kOutside) validation.BeginMode = BeginState::kNeedsValidation;
}

void G4ValidateState(GlContext& ctx) {
  if (ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) {
    ctx.layerValidation->SetupArrayFormats = G4SetupShaderArrayFormats;
    ctx.validation->ValidateProc = G4ValidateShaderState;
    return G4ValidateShaderState(ctx);
  }
  for (int pass = 0; pass < kMostPasses && RunPass(ctx) == Pass::kAgain; ++pass) {
  }
}

void G4ValidateShaderState(GlContext& ctx) {
  if (!ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) return LeaveShaderMode(ctx);
  for (int pass = 0; pass < kMostPasses && RunPass(ctx) == Pass::kAgain; ++pass) {
  }
}

namespace {

// A state whose programs did not link stays with the processor until the state that they were made from changes.
bool ProgramsDidNotLink(GlContext& ctx) {
  G4DrawState& draw = G4(ctx).draw;
  if (!draw.linkFailed) return false;
  ProgBuildFixedFunctionKey(ctx);
  if (std::memcmp(&draw.unlinkedKey, &*ctx.fixedFunctionKey, sizeof draw.unlinkedKey) == 0) return true;
  draw.linkFailed = false;
  return false;
}

}  // namespace

namespace {

// Vertex units fed from a stream other than the first take positions and normals that the card's vertices do not
// carry: the processor transforms such vertices.
bool BlendsFromAnotherStream(const GlContext& ctx) {
  const VertexEnables& vertexEnables = *ctx.vertexEnables;
  if (!vertexEnables.Has(VertexEnable::kVertexBlend)) return false;
  const uint32_t units = std::min<uint32_t>(ctx.vertexBlend->VertexUnitCount, kVertexUnitSlots);
  for (uint32_t unit = 0; unit < units; ++unit) {
    if (((vertexEnables.VertexUnitMask >> unit) & 1) != 0 && ctx.vertexBlend->VertexSources[unit] != 0) return true;
  }
  return false;
}

// What keeps the vertices from the card, whoever rasterises.
bool CardCannotTransform(GlContext& ctx) {
  return TexturesNeedSoftware(ctx) || ProgramNeedsSoftware(ctx) ||
         (!ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading) && ProgramsDidNotLink(ctx)) ||
         ctx.geometry->PolygonFallback ||  // a primitive that the processor took over
         BlendsFromAnotherStream(ctx) || HwProjectionHidesClipPlanes(ctx);
}

}  // namespace

bool G4SelectTransformPath(GlContext& ctx) {
  PathState& path = *ctx.path;
  // The software pipeline's validation knows nothing of these two: they are found again here.
  if (path.SoftwareTransformActive) CoreChooseRasterPath(ctx);
  G4(ctx).draw.processorKinds = KindsLeftToProcessor(ctx);
  const bool hardware = ctx.feedback->RenderMode == GL_RENDER && !path.SoftwareRasterPath && !CardCannotTransform(ctx);
  if (hardware) {
    if (!path.SoftwareTransformActive) return false;
    path.SoftwareTransformActive = false;
    // The shader's constants went to the interpreter alone while the processor transformed.
    if (ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading))
      CoreMarkVertexShader(ctx, VertexShaderPart::kAll);
    CallIfSet(ctx.layerValidation->EmitPerDrawState, ctx);
    return false;
  }
  if (path.SoftwareTransformActive) return true;
  CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
  ctx.vertexProcs->ColorProc(ctx);
  path.SoftwareTransformActive = true;
  return true;
}

namespace {

// The card's words carry neither a volume's depth nor a bias of the level of detail, and it filters anisotropically
// where the processor does not. Such textures, where the level of detail matters, are the processor's.
bool CardCannotSample(const GlContext& ctx, uint32_t unit, const TextureObject& texture) {
  const float bias = ctx.textureUnits->units[unit].env.lodBias + ctx.textureSettings->lodBiasSetting;
  const bool levelsMatter = texture.minFilter != texture.magFilter;
  return texture.targetIndex == kTexture3D || (bias != 0.0f && levelsMatter) ||
         (texture.layerData != nullptr && G4TextureDataOf(texture).anisotropy > 1);
}

const TextureLevel* BaseLevelOf(const TextureObject& texture) {
  TextureLevel* const* levels = texture.faceLevels[texture.FirstFace()];
  if (levels == nullptr || texture.baseLevel < 0 || texture.baseLevel >= texture.levelCount) return nullptr;
  return levels[texture.baseLevel];
}

// The card samples no depth comparison: a texture of depths is read by the processor.
bool HoldsDepths(const TextureObject& texture) {
  const TextureLevel* base = BaseLevelOf(texture);
  return base != nullptr && base->baseFormat == GL_DEPTH_COMPONENT;
}

// The card decodes no blocks of texels, and the pitch word of a block format (0 bytes per texel of four bits) could
// not step their rows: a compressed texture, which automatic compression makes of plain RGB images too, is read by
// the processor.
bool HoldsBlocks(const TextureObject& texture) {
  const TextureLevel* base = BaseLevelOf(texture);
  return base != nullptr && IsS3tc(base->texelCode);
}

// The units that the fragment program in force samples. One with no texture has no fetch constant for the card to
// read. A fragment shader needs none there: its pixel program reads such a sample as opaque black.
uint32_t StageSampledUnits(const GlContext& ctx) {
  const FragmentProgramEnables& enables = *ctx.fragmentProgramEnables;
  if (enables.Has(FragmentProgramEnable::kFragmentProgram)) return ctx.fragmentProgram->derived.textureUnitMask;
  return 0;
}

// A clamp that stops at the texture's edge takes half of its border there from the sampler, which holds only a white
// border or a clear black one: the border colour's share is mixed in by the program for the clamp to the border
// alone. Any other border under such a clamp is the processor's to draw.
bool BorderOnlyProcessorBlends(const TextureObject& texture) {
  const auto stopsAtEdge = [](GLenum wrap) {
    const g4::WrapCode code = G4WrapCodeOf(wrap);
    return code == g4::WrapCode::kClamp || code == g4::WrapCode::kMirrorOnce;
  };
  if (!stopsAtEdge(texture.wrapS) && !stopsAtEdge(texture.wrapT) && !stopsAtEdge(texture.wrapR)) return false;
  const auto& c = texture.borderColor;
  const bool white = c[0] == 1.0f && c[1] == 1.0f && c[2] == 1.0f && c[3] == 1.0f;
  const bool clear = c[0] == 0.0f && c[1] == 0.0f && c[2] == 0.0f && c[3] == 0.0f;
  return !white && !clear;
}

// A fragment program reads a rectangle texture at the coordinates it is given, in texels, where the card's samplers
// read every texture across 0 to 1; the scales that the fixed-function units take from the texture matrix do not
// reach the program's own instructions, which may read any set for any unit. Such a program is the processor's.
bool ProgramReadsRectangles(const GlContext& ctx) {
  if (!ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram)) return false;
  return std::ranges::any_of(ctx.fragmentProgram->derived.unitTargetBits,
                             [](Flags<UnitEnable> targets) { return targets.Has(UnitEnable::kTextureRectangle); });
}

// The viewport registers that a program's window position needs may find no room after its parameters.
bool ProgramPositionHasNoRoom(const GlContext& ctx) {
  if (!ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram)) return false;
  const FragmentProgramRecord& program = ProgFragmentProgramThatRuns(ctx);
  return program.parsed && !program.parsed->isIlText && !G4FragmentViewportFits(*program.parsed);
}

}  // namespace

// The software pipeline rasterises whatever it transforms, the primitive that the processor takes from the card
// among them: while it transforms, its own fragment procedures follow the state, which the card's words alone would
// leave as they were when it last rasterised.
void G4ChooseRasterPath(GlContext& ctx) {
  bool fallback = ctx.rasterPathSettings->forceSoftware || ctx.feedback->RenderMode != GL_RENDER ||
                  RasterFeaturesLeftToProcessor(ctx) || ProgramReadsRectangles(ctx) || ProgramPositionHasNoRoom(ctx) ||
                  (ctx.path->SoftwareTransformActive && CardCannotTransform(ctx));
  const uint32_t stageSampled = StageSampledUnits(ctx);
  for (uint32_t unit = 0; unit < SampledUnits(ctx) && !fallback; ++unit) {
    const TextureObject* texture = ctx.unitTextures->unitTexture[unit];
    if (texture == nullptr) {
      fallback = HasBit(stageSampled, unit);
      continue;
    }
    const bool borderS = texture->wrapS == GL_CLAMP_TO_BORDER, borderT = texture->wrapT == GL_CLAMP_TO_BORDER;
    fallback = texture->memory == nullptr || !texture->memory->HasMemory() || texture->hasBorder ||
               HoldsDepths(*texture) || HoldsBlocks(*texture) || CardCannotSample(ctx, unit, *texture) ||
               !DefaultLodClamps(*texture) || borderS != borderT || BorderOnlyProcessorBlends(*texture);
  }
  PathState& path = *ctx.path;
  if (fallback == path.SoftwareRasterPath) return;
  // What the processor's depth writes leave stale is the layer's own to forget, through its slot.
  if (fallback) CallIfSet(ctx.layerSurfaces->InvalidateFastDepthClear, ctx);
  path.SoftwareRasterPath = fallback;
  CoreMarkAllDirty(ctx);
}

void G4BuildVertexLayout(GlContext& ctx) {
  G4ContextState& state = G4(ctx);
  if (InShaderMode(ctx)) {
    const HardwareLock lock(ctx.SharesObjects);
    state.draw.layout = G4ListShaderInputs(ctx);
  } else {
    // Whether a normal is sent depends on what the fixed-function program will need, which the previous program's
    // generation left behind: it is worked out again for the state that this draw's program is made from.
    ProgComputeFixedFunctionNeeds(ctx);
    state.draw.layout = G4ListVertexAttributes(ctx);
  }
  G4PrepareImmediateCopy(ctx);
}

void G4SelectPrimitivePaths(GlContext& ctx) {
  const LightingEnables& lightingEnables = *ctx.lightingEnables;
  const FogEnables& fogEnables = *ctx.fogEnables;
  const VertexProgramEnables& vertexProgramEnables = *ctx.vertexProgramEnables;
  const bool separateSpecular = lightingEnables.Has(LightingEnable::kLighting) && ctx.lighting->SeparateSpecular;
  const bool fog = fogEnables.Has(FogEnable::kFixedFog);
  const bool programs = vertexProgramEnables.Has(VertexProgramEnable::kVertexShading);
  const G4ShaderFacts facts = programs ? G4ReadShaderFacts(ctx) : G4ShaderFacts{};
  uint32_t code = 0;
  if (facts.writesPointSize) code |= kEmitPointSize;
  if (separateSpecular || ProgPassesSecondaryColor(ctx)) code |= kEmitSecondary;
  if (fog) code |= kEmitSecondary | kEmitFog;
  G4ContextState& state = G4(ctx);
  state.emitTextureUnitCount = 0;
  // A program's vertices carry the sets that it writes; otherwise those of the units with a texture.
  const uint32_t sets = std::min<uint32_t>(ctx.coordUnitCounts->MaxTextureCoordUnits, kG4EmittedUnits);
  const uint32_t units = programs ? sets : std::min<uint32_t>(ctx.features->EnabledUnitLimit, sets);
  for (uint32_t unit = 0; unit < units && state.emitTextureUnitCount < kG4EmittedUnits; ++unit) {
    const bool carried = programs ? HasBit(facts.writtenUnits, unit) : ctx.unitTextures->unitTexture[unit] != nullptr;
    if (carried) state.emitTextureUnits[state.emitTextureUnitCount++] = unit;
  }
  state.draw.emitFormatIndex = G4EmitFormatIndex(code, state.emitTextureUnitCount);
  SwChooseRenderRows(ctx);
}

void G4PickPointProcs(GlContext& ctx) { SwPickPointProcs(ctx); }
void G4PickLineProcs(GlContext& ctx) { SwPickLineProcs(ctx); }
void G4PickTriangleProcs(GlContext& ctx) { SwPickTriangleProcs(ctx); }

void G4InstallDrawProcs(GlContext& ctx) {
  ctx.layerValidation->InstallImmediateDispatch = G4InstallImmediateDispatch;
  ctx.layerValidation->SelectTransformPath = G4SelectTransformPath;
  ctx.layerValidation->ChooseRasterPath = G4ChooseRasterPath;
  ctx.layerValidation->SelectPrimitivePaths = G4SelectPrimitivePaths;
  ctx.layerValidation->SetupArrayFormats = G4SetupArrayFormats;
  ctx.layerValidation->ValidateBoundTextures = TexValidateBoundTextures;
  if (!ctx.rasterPathSettings->forceSoftware) {
    ctx.pickers->PickPointProcs = G4PickPointProcs;
    ctx.pickers->PickLineProcs = G4PickLineProcs;
    ctx.pickers->PickTriangleProcs = G4PickTriangleProcs;
  }
}

}  // namespace zrv::gl
