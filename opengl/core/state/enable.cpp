#include "opengl/core/state/enable.h"

#include <algorithm>
#include <concepts>

#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/context/state_change.h"
#include "opengl/core/state/entries.h"
#include "opengl/core/transform/lighting.h"
#include "opengl/core/transform/viewport.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/shading/objects/fragment_shader.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/context_proc.h"
#include "opengl/state/context_settings.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/enable_state.h"
#include "opengl/state/eval_state.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/fixed_function_key.h"
#include "opengl/state/layer_query_slots.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/path_state.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/program_state.h"
#include "opengl/state/texture_state.h"
#include "opengl/state/validation_state.h"

namespace zrv::gl {
namespace {

using A = DirtyBitA;
using B = DirtyBitB;

// Runs after a capability's bit has changed.
using Reaction = void (*)(GlContext&, bool on);

template <auto... kGroups>
void Marks(GlContext& ctx, bool) {
  CoreMarkDirty(ctx, kGroups...);
}

template <auto... kGroups>
void MarksAdvancedFeature(GlContext& ctx, bool on) {
  if (on) ctx.features->OnlySimpleFeaturesUsed = false;
  CoreMarkDirty(ctx, kGroups...);
}

void SwitchDepthTest(GlContext& ctx, bool on) {
  if (on) ctx.drawable->depthTestUsed = true;
  CoreMarkDirty(ctx, B::kDepth, A::kGeneral);
}

void SwitchStencilTest(GlContext& ctx, bool on) {
  if (on) ctx.drawable->stencilTestUsed = true;
  CoreMarkDirty(ctx, B::kStencil);
}

void SwitchScissorTest(GlContext& ctx, bool) {
  CoreApplyScissor(ctx);
  CoreMarkDirty(ctx, A::kGeneral);
}

void SwitchLighting(GlContext& ctx, bool on) {
  CoreUpdateRasterFeatures(ctx);
  CorePickColorMaterialProc(ctx);
  if (on) {
    MarksAdvancedFeature<A::kLighting, A::kMaterial, A::kTransform, DirtyBitC::kModelview>(ctx, on);
  } else {
    CoreMarkDirty(ctx, A::kLighting);
    CoreReapplyCurrentColor(ctx);
  }
  ctx.validation->DirtyLightingParts |= LightingPart::kModel;
  CoreUpdateMaterialShortcut(ctx);
  CoreUpdateColorDispatch(ctx);
}

void SwitchColorMaterial(GlContext& ctx, bool on) {
  CoreMarkDirty(ctx, A::kLighting);
  // While the hardware lights, the last colour may not have reached the material yet.
  if (!on && ctx.settings->FastTclEnabled && !ctx.path->SoftwareTransformActive) {
    CoreMarkDirty(ctx, A::kMaterial);
    CoreReapplyCurrentColor(ctx);
  }
  CorePickColorMaterialProc(ctx);
  // From now on the material tracks the current colour, which it takes at once.
  if (on) {
    CoreMarkDirty(ctx, A::kMaterial);
    CoreReapplyCurrentColor(ctx);
  }
  CoreMarkColorMaterialParts(ctx);
  CoreUpdateMaterialShortcut(ctx);
  CoreUpdateColorDispatch(ctx);
}

void SwitchFog(GlContext& ctx, bool) { CoreUpdateFixedFog(ctx); }

void SwitchVertexBlend(GlContext& ctx, bool) {
  CoreMarkDirty(ctx, A::kVertexBlend);
  if (ctx.enables->Has(Enable::kLighting)) CoreMarkDirty(ctx, A::kLighting);
  CoreMarkDirty(ctx, A::kGeneral);
}

void SwitchColorSum(GlContext& ctx, bool) {
  CoreUpdateRasterFeatures(ctx);
  CoreMarkDirty(ctx, A::kLighting);
}

void SwitchVertexShading(GlContext& ctx, bool) {
  Flags<Enable2>& flags = ctx.enables->EnableFlags2;
  flags.Set(Enable2::kVertexShading, flags.Any({Enable2::kVertexProgram, Enable2::kVertexShader}));
  ProgSelectCurrentShader(ctx);
  CoreUpdateRasterFeatures(ctx);
  CoreMarkVertexShader(ctx, VertexShaderPart::kAll);
  CoreMarkDirty(ctx, A::kGeneral);
}

void SwitchVertexProgramTwoSide(GlContext& ctx, bool) {
  CoreUpdateRasterFeatures(ctx);
  CoreMarkDirty(ctx, A::kVertexShader, A::kGeneral);
}

void MarkUnitsSwitched(GlContext& ctx, uint32_t units) {
  CoreMarkTextureUnitsEdited(ctx, units);
  CoreMarkTextureUnitsChanged(ctx, units);
}

void MirrorTargets(EnableState& enables, uint32_t unit) {
  enables.TexCoordUnitEnables[unit] = (enables.TexCoordUnitEnables[unit] & UnitEnable::kAnyGen) |
                                      (enables.TexImageUnitEnables[unit] & UnitEnable::kAnyTarget);
}

void SwitchFragmentProgram(GlContext& ctx, bool on) {
  ctx.fixedFunctionKey->state.Set(FixedFunctionBit::kFragmentProgram, on);
  ProgFollowFragmentEnables(ctx);
  CoreMarkFragmentProgram(ctx, FragmentProgramPart::kAll);
  if (!on) {
    for (uint32_t unit = 0; unit < kTextureUnitSlots; ++unit) MirrorTargets(*ctx.enables, unit);
    MarkUnitsSwitched(ctx, LowBits(ctx.limits->MaxActiveTextureUnits));
  }
  CoreMarkDirty(ctx, A::kGeneral);
}

void SwitchFragmentShader(GlContext& ctx, bool) {
  if (!ctx.enables->Has(Enable2::kFragmentProgram)) CoreMarkFragmentProgram(ctx, FragmentProgramPart::kAll);
  ProgFollowFragmentShaderEnable(ctx);
  CoreMarkDirty(ctx, A::kGeneral);
}

void SwitchTexGen(GlContext& ctx, bool) { CoreMarkTexGenUnits(ctx, 1u << ctx.texture->ActiveTextureUnit); }

// A fragment program names its own targets, so the enables mean nothing to the vertex side while one is on.
template <bool kGeneratesWithNormals = false>
void SwitchTextureTarget(GlContext& ctx, bool on) {
  const uint32_t unit = ctx.texture->ActiveTextureUnit;
  const bool fixedPath = !ctx.enables->Has(Enable2::kFragmentProgram);
  if (fixedPath) MirrorTargets(*ctx.enables, unit);
  if (on) ctx.features->EnabledUnitLimit = std::max(ctx.features->EnabledUnitLimit, unit + 1);
  if (!on && !fixedPath) return;

  if (kGeneratesWithNormals) CoreMarkDirty(ctx, A::kLighting);
  MarkUnitsSwitched(ctx, 1u << unit);
}

template <typename Bit>
struct Capability {
  GLenum name;
  Bit bit;
  Reaction react;
};

constexpr Capability<Enable> kCapabilities[] = {
    {GL_ALPHA_TEST, Enable::kAlphaTest, Marks<B::kAlphaTest>},
    {GL_BLEND, Enable::kBlend, Marks<B::kBlend>},
    {GL_INDEX_LOGIC_OP, Enable::kIndexLogicOp, Marks<A::kGeneral>},
    {GL_COLOR_LOGIC_OP, Enable::kColorLogicOp, Marks<B::kBlend>},
    {GL_DITHER, Enable::kDither, Marks<B::kBlend, A::kGeneral>},
    {GL_LIGHTING, Enable::kLighting, SwitchLighting},
    {GL_COLOR_MATERIAL, Enable::kColorMaterial, SwitchColorMaterial},
    {GL_POINT_SMOOTH, Enable::kPointSmooth, MarksAdvancedFeature<A::kPoint, A::kGeneral>},
    {GL_POINT_SPRITE_NV, Enable::kPointSprite, MarksAdvancedFeature<A::kPoint, A::kGeneral>},
    {GL_LINE_SMOOTH, Enable::kLineSmooth, MarksAdvancedFeature<A::kLine, A::kGeneral>},
    {GL_LINE_STIPPLE, Enable::kLineStipple, MarksAdvancedFeature<A::kLine>},
    {GL_POLYGON_SMOOTH, Enable::kPolygonSmooth, Marks<A::kGeneral>},
    {GL_POLYGON_STIPPLE, Enable::kPolygonStipple, MarksAdvancedFeature<A::kPolygon>},
    {GL_CULL_FACE, Enable::kCullFace, Marks<A::kPolygon, A::kCull>},
    {GL_POLYGON_OFFSET_POINT, Enable::kPolygonOffsetPoint, Marks<A::kPoint, A::kGeneral>},
    {GL_POLYGON_OFFSET_LINE, Enable::kPolygonOffsetLine, Marks<A::kLine, A::kGeneral>},
    {GL_POLYGON_OFFSET_FILL, Enable::kPolygonOffsetFill, Marks<A::kPolygon, A::kGeneral>},
    {GL_MULTISAMPLE, Enable::kMultisample, Marks<B::kMultisample, A::kGeneral>},
    {GL_SAMPLE_ALPHA_TO_COVERAGE, Enable::kSampleAlphaToCoverage, Marks<B::kMultisample, A::kGeneral>},
    {GL_SAMPLE_ALPHA_TO_ONE, Enable::kSampleAlphaToOne, Marks<B::kMultisample, A::kGeneral>},
    {GL_SAMPLE_COVERAGE, Enable::kSampleCoverage, Marks<B::kMultisample, A::kGeneral>},
    {GL_DEPTH_TEST, Enable::kDepthTest, SwitchDepthTest},
    {GL_FOG, Enable::kFog, SwitchFog},
    {GL_SCISSOR_TEST, Enable::kScissorTest, SwitchScissorTest},
    {GL_STENCIL_TEST, Enable::kStencilTest, SwitchStencilTest},
    {GL_NORMALIZE, Enable::kNormalize, Marks<A::kLighting, A::kGeneral>},
    {GL_AUTO_NORMAL, Enable::kAutoNormal, Marks<A::kGeneral>},
    {GL_VERTEX_BLEND_ARB, Enable::kVertexBlend, SwitchVertexBlend},
    {GL_COLOR_SUM_EXT, Enable::kColorSum, SwitchColorSum},
    {GL_RESCALE_NORMAL, Enable::kRescaleNormal, Marks<A::kLighting>},
    {GL_WEIGHT_SUM_UNITY_ARB, Enable::kWeightSumUnity, Marks<A::kVertexBlend, A::kGeneral>},
};

constexpr Capability<Enable2> kShadingCapabilities[] = {
    {GL_PN_TRIANGLES_ZRV, Enable2::kPnTriangles, MarksAdvancedFeature<A::kCurvetta, A::kGeneral>},
    {GL_VERTEX_PROGRAM_ARB, Enable2::kVertexProgram, SwitchVertexShading},
    {GL_VERTEX_SHADER_EXT, Enable2::kVertexShader, SwitchVertexShading},
    {GL_FRAGMENT_PROGRAM_ARB, Enable2::kFragmentProgram, SwitchFragmentProgram},
    {GL_FRAGMENT_SHADER_ZRV, Enable2::kFragmentShader, SwitchFragmentShader},
    {GL_VERTEX_PROGRAM_POINT_SIZE_ARB, Enable2::kVertexProgramPointSize,
     Marks<A::kPoint, A::kVertexShader, A::kGeneral>},
    {GL_VERTEX_PROGRAM_TWO_SIDE_ARB, Enable2::kVertexProgramTwoSide, SwitchVertexProgramTwoSide},
};

constexpr Capability<UnitEnable> kUnitCapabilities[] = {
    {GL_TEXTURE_GEN_S, UnitEnable::kGenS, SwitchTexGen},
    {GL_TEXTURE_GEN_T, UnitEnable::kGenT, SwitchTexGen},
    {GL_TEXTURE_GEN_R, UnitEnable::kGenR, SwitchTexGen},
    {GL_TEXTURE_GEN_Q, UnitEnable::kGenQ, SwitchTexGen},
    {GL_TEXTURE_1D, UnitEnable::kTexture1D, SwitchTextureTarget},
    {GL_TEXTURE_2D, UnitEnable::kTexture2D, SwitchTextureTarget},
    {GL_TEXTURE_3D, UnitEnable::kTexture3D, SwitchTextureTarget},
    {GL_TEXTURE_CUBE_MAP, UnitEnable::kTextureCubeMap, SwitchTextureTarget<true>},
    {GL_TEXTURE_RECTANGLE_NV, UnitEnable::kTextureRectangle, SwitchTextureTarget},
};

template <typename Bit, size_t kCount>
const Capability<Bit>* Find(const Capability<Bit> (&table)[kCount], GLenum name) {
  const auto* row = std::ranges::find(table, name, &Capability<Bit>::name);
  return row == std::end(table) ? nullptr : row;
}

// Null when the active unit has no such word.
Flags<UnitEnable>* ActiveUnitWord(GlContext& ctx, UnitEnable bit) {
  const uint32_t unit = ctx.texture->ActiveTextureUnit;
  if (Flags(bit).Has(UnitEnable::kAnyGen)) {
    return unit < ctx.limits->MaxTextureCoordUnits ? &ctx.enables->TexCoordUnitEnables[unit] : nullptr;
  }
  return unit < ctx.limits->MaxTextureImageUnits ? &ctx.enables->TexImageUnitEnables[unit] : nullptr;
}

// A context whose extensions do not name a program or shader capability knows it no more than any other name.
bool IsOffered(const GlContext& ctx, Enable2 bit) { return ctx.programs->offeredCapabilities.Has(bit); }

// Finds where a capability is kept and calls visit(word, bit, react); records the error when it is nowhere.
template <typename Visitor>
void VisitCapability(GlContext& ctx, GLenum name, Visitor visit) {
  EnableState& enables = *ctx.enables;
  if (const auto* row = Find(kCapabilities, name)) return visit(enables.EnableFlags, row->bit, row->react);
  if (const auto* row = Find(kUnitCapabilities, name)) {
    Flags<UnitEnable>* word = ActiveUnitWord(ctx, row->bit);
    return word ? visit(*word, row->bit, row->react) : IcdSetGlError(GL_INVALID_OPERATION);
  }
  if (const auto* row = Find(kShadingCapabilities, name); row && IsOffered(ctx, row->bit)) {
    return visit(enables.EnableFlags2, row->bit, row->react);
  }

  if (const uint32_t light = name - GL_LIGHT0; light < kMaxLights) {
    return visit(enables.LightEnables, 1u << light, Marks<A::kLighting>);
  }
  if (const uint32_t plane = name - GL_CLIP_PLANE0; plane < kMaxClipPlanes) {
    return visit(enables.ClipPlaneEnables, 1u << plane, [plane](GlContext& context, bool) {
      CoreMarkClipPlanes(context, 1u << plane);
      CoreMarkDirty(context, A::kGeneral);
    });
  }
  if (const uint32_t map = name - GL_MAP1_COLOR_4; map < kEvalMapCount) {
    return visit(enables.Map1Enables, 1u << map, Marks<A::kGeneral>);
  }
  if (const uint32_t map = name - GL_MAP2_COLOR_4; map < kEvalMapCount) {
    return visit(enables.Map2Enables, 1u << map, Marks<A::kGeneral>);
  }
  IcdSetGlError(GL_INVALID_ENUM);
}

template <typename Bit>
bool IsSet(Flags<Bit> word, Bit bit) {
  return word.Has(bit);
}
bool IsSet(uint32_t word, uint32_t bit) { return (word & bit) != 0; }

template <typename Bit>
void Store(Flags<Bit>& word, Bit bit, bool on) {
  word.Set(bit, on);
}
template <std::integral Word>
void Store(Word& word, uint32_t bit, bool on) {
  SetBits(word, static_cast<Word>(bit), on);
}

// The arrays of OpenGL 1.1, which the extension that brought them switched with glEnable.
bool IsClassicArray(GLenum name) { return name >= GL_VERTEX_ARRAY && name <= GL_EDGE_FLAG_ARRAY; }

void SwitchOcclusionTest(GlContext& ctx, bool on) {
  if (on == ctx.features->occlusionTestActive) return;
  if (on) {
    ctx.features->occlusionTestStart = ctx.pipeline->samplesPassed;
  } else {
    CoreCollectSoftwareOcclusion(ctx);
  }
  CallIfSet(on ? ctx.layerQueries->BeginOcclusionTest : ctx.layerQueries->EndOcclusionTest, ctx);
  CoreMarkDirty(ctx, DirtyBitB::kDepth);  // the software pipeline counts while the test is on
}

void SwitchCapability(GLenum name, bool on) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (IsClassicArray(name))
    return (on ? ctx.immediate->glEnableClientState : ctx.immediate->glDisableClientState)(name);
  if (name == GL_OCCLUSION_TEST_HP) return SwitchOcclusionTest(ctx, on);

  VisitCapability(ctx, name, [&](auto& word, auto bit, auto react) {
    if (IsSet(word, bit) == on && name != GL_RESCALE_NORMAL) return;
    Store(word, bit, on);
    react(ctx, on);
  });
}

}  // namespace

void CoreCollectSoftwareOcclusion(GlContext& ctx) {
  FeatureState& features = *ctx.features;
  if (ctx.pipeline->samplesPassed != features.occlusionTestStart) features.occlusionTestResult = 1;
  features.occlusionTestStart = ctx.pipeline->samplesPassed;
}

void CoreEnable(GLenum capability) { SwitchCapability(capability, true); }

void CoreDisable(GLenum capability) { SwitchCapability(capability, false); }

GLboolean CoreIsEnabled(GLenum capability) {
  GlContext& ctx = CurrentContext();
  return !RefusedInsidePrimitive(ctx) && CoreReadCapability(ctx, capability).value_or(false);
}

std::optional<bool> CoreReadCapability(GlContext& ctx, GLenum capability) {
  if (capability == GL_OCCLUSION_TEST_HP) return ctx.features->occlusionTestActive;
  std::optional<bool> enabled = CoreIsArrayEnabled(ctx, capability);
  if (!enabled) VisitCapability(ctx, capability, [&](auto& word, auto bit, auto) { enabled = IsSet(word, bit); });
  return enabled;
}

void CoreUpdateRasterFeatures(GlContext& ctx) {
  EnableState& enables = *ctx.enables;
  enables.EnableFlags.Set(Enable::kFixedFog, enables.Has(Enable::kFog) && !enables.Has(Enable2::kFragmentProgram));

  const bool lit = enables.Has(Enable::kLighting);
  const bool twoSidedProgram = enables.EnableFlags2.All({Enable2::kVertexProgram, Enable2::kVertexProgramTwoSide});
  Flags<RasterFeature>& features = ctx.features->RasterFeatureWord;
  features.Set(RasterFeature::kFog, enables.Has(Enable::kFixedFog));
  features.Set(RasterFeature::kTwoSidedColor, (lit && ctx.lighting->TwoSidedLighting) || twoSidedProgram);
  features.Set(RasterFeature::kColorSum, (lit && ctx.lighting->SeparateSpecular) || enables.Has(Enable::kColorSum));
}

// Fog and the secondary colour travel together, so fog changes what lighting has to deliver.
void CoreUpdateFixedFog(GlContext& ctx) {
  const EnableState& enables = *ctx.enables;
  const bool before = enables.Has(Enable::kFixedFog);
  CoreUpdateRasterFeatures(ctx);
  if (enables.Has(Enable::kFixedFog) == before) return;

  CoreMarkDirty(ctx, A::kFog);
  if (ctx.path->SoftwareTransformActive) CoreMarkDirty(ctx, A::kGeneral);  // the vertices need a fog factor
  if (enables.EnableFlags.Any({Enable::kColorSum, Enable::kLighting}) ||
      enables.EnableFlags2.Any({Enable2::kFragmentShaderInForce, Enable2::kCombinerSecondaryColor})) {
    CoreMarkDirty(ctx, A::kLighting);
  }
  CoreMarkDirty(ctx, A::kGeneral);
}

void CoreUpdateColorDispatch(GlContext& ctx) {
  const bool hardwareTransforms =
      ctx.settings->FastTclEnabled && !ctx.path->SoftwareTransformActive && !ctx.path->ForceSoftwareTransform;
  if (!hardwareTransforms || !ctx.layerValidation->InstallColorDispatch) return;

  const bool lit = ctx.enables->EnableFlags.Any({Enable::kLighting, Enable::kColorMaterial});
  if (StoreIfChanged(ctx.immediate->litColorWord, lit)) ctx.layerValidation->InstallColorDispatch(ctx, true);
}

void InstallEnableEntries(DispatchTable& table) {
  table.glEnable = CoreEnable;
  table.glDisable = CoreDisable;
  table.glIsEnabled = CoreIsEnabled;
}

}  // namespace zrv::gl
