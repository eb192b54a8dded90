/*
 * Builds a vertex program for the current fixed-function state by running a fixed sequence of
 * emitting stages over one builder. ProgComputeFixedFunctionNeeds runs first and stores in the
 * context what the stages share, such as whether an eye position or an eye normal is wanted.
 * ProgGenerateFixedFunctionProgram then prepares outputs, inputs and constants, runs the stages,
 * and finishes the builder, whose result decides whether the program counts as failed.
 * ProgReemitCurrentVertexProgram generates nothing and sends a cached program again.
 */
#include "opengl/shading/fixed/generate.h"

#include "opengl/base/coord_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/part_marks.h"
#include "opengl/shading/fixed/cache.h"
#include "opengl/shading/fixed/stages.h"
#include "opengl/state/fixed_function_key.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_state.h"
#include "opengl/state/generator_state.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/light_sources.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {
namespace {

// Tells which source feeds each material colour of a face. Unmapped, the source is the colour's
// own place, counted through the front face and then the back. Mapped, it is the bit field at that
// place in the source map.
MaterialSources UnpackMaterialSources(const FixedFunctionState& state, Face face) {
  const bool mapped = state.materialLayout == MaterialLayout::kMapped;
  MaterialSources sources;
  sources.shininess = face + (mapped ? kFirstShininessConstant : 0);
  for (uint32_t color = 0; color < kMaterialColors; ++color) {
    const uint32_t place = kMaterialColors * face + color;
    // Multiplication binds before the shift and the shift before the mask, so this moves the field
    // down to bit 0 and then cuts off the fields above it.
    sources.colors[color] =
        mapped ? state.materialSourceMap >> kMaterialSourceBits * place & LowBits(kMaterialSourceBits) : place;
  }
  return sources;
}

// An empty result means that the position goes to its own output alone.
PositionInterpolant ChoosePositionInterpolant(const GlContext& ctx) {
  const uint32_t unit = ctx.fragmentProgram->derived.positionInterpolator;
  // When no coordinate set is free for the copy, the position itself must still be written.
  if (!ctx.fragmentInputEnables->Has(FragmentInputEnable::kFragmentProgramPosition) ||
      unit >= ctx.coordUnitCounts->MaxTextureCoordUnits)
    return {};
  return unit;
}

// Unblended, an identity composite lets the position be copied instead of transformed. Blended,
// the weights come first; if a later stage wants the eye position, the blend is done in eye space
// and the clip position derived from it, so that one blend serves both.
void EmitPosition(const GlContext& ctx, VertexProgramBuilder& builder, const VertexBlend& blend) {
  const PositionInterpolant interpolant = ChoosePositionInterpolant(ctx);
  if (!blend.IsActive()) {
    (ProgCompositeIsIdentity(ctx) ? ProgEmitPositionCopy : ProgEmitClipPosition)(builder, interpolant);
    return;
  }
  ProgEmitBlendWeights(builder, blend);
  if (ctx.fixedFunction->needs.eyePosition) {
    ProgEmitBlendedEyePosition(builder, blend);
    ProgEmitClipPositionFromEye(builder, interpolant);
  } else {
    ProgEmitBlendedClipPosition(builder, blend, interpolant);
  }
}

// Must follow EmitPosition, which has emitted the blend weights by then. Both adjustments below
// find an eye normal in place, because needs.eyeNormal is set whenever normalising is needed or
// GL_RESCALE_NORMAL is on.
void EmitNormal(const GlContext& ctx, VertexProgramBuilder& builder, const VertexBlend& blend) {
  const FixedFunctionNeeds& needs = ctx.fixedFunction->needs;
  if (needs.eyeNormal) blend.IsActive() ? ProgRequireBlendedEyeNormal(builder, blend) : ProgEmitEyeNormal(builder);
  if (needs.normalize) {
    ProgEmitNormalizedNormal(builder);
  } else if (ctx.transformEnables->Has(TransformEnable::kRescaleNormal)) {
    ProgEmitRescaledNormal(builder);
  }
}

void EmitColors(const GlContext& ctx, VertexProgramBuilder& builder) {
  if (!ctx.lightingEnables->Has(LightingEnable::kLighting)) {
    ProgEmitColorCopy(builder, 0);
    if (ProgPassesSecondaryColor(ctx)) ProgEmitColorCopy(builder, 1);
    return;
  }
  ProgEmitLightingSetup(builder);
  for (uint32_t light : ProgEnabledLights(ctx)) {
    // Such a light still counts as enabled, so it has had its say in the needs; only its
    // instructions are saved.
    if (!ctx.fixedFunction->lights[light].Contributes()) continue;
    (ctx.lightSources->lights[light].IsPositional() ? ProgEmitPositionalLight : ProgEmitDirectionalLight)(builder,
                                                                                                          light);
  }
  ProgEmitLitColors(builder);
}

// A stage whose output the layer has not asked for leaves itself out, so their results do not matter.
void EmitStages(const GlContext& ctx, VertexProgramBuilder& builder) {
  // Fetched once, so that the position and the normal are blended by the same description.
  const VertexBlend blend = ProgCurrentVertexBlend(ctx);
  EmitPosition(ctx, builder, blend);
  EmitNormal(ctx, builder, blend);
  if (ctx.fogEnables->Has(FogEnable::kFixedFog)) ProgEmitFog(builder);

  for (uint32_t unit : ProgActiveCoordinateSets(ctx)) {
    // Zero rows stand for a set without a texture matrix.
    const uint32_t matrixRows = ctx.texCoordSources->transformed[unit] ? kTexCoordComponents : 0;
    ProgEmitTexCoordSet(builder, unit, ctx.fixedFunctionKey->TexCoordCodeWord[unit], matrixRows);
  }
  EmitColors(ctx, builder);

  // The key does not say whether the attenuation has a linear term, so the program must serve either way.
  if (ctx.fixedFunction->emulation == PrimitiveEmulation::kPoint) {
    ProgEmitEmulatedPointSize(builder, PointSizeVariant::kAttenuated, false);
  }
  if (ctx.fragmentInputEnables->Has(FragmentInputEnable::kFragmentProgramFog)) {
    ProgEmitFogCoordInterpolant(builder, ctx.fragmentProgram->derived.fogInterpolator);
  }
}

GeneratedProgram FailForMemory(GlContext& ctx) {
  IcdSetGlError(GL_OUT_OF_MEMORY);
  ctx.fixedFunction->ffProgramFailed = true;
  return {};
}

}  // namespace

void ProgInitFixedFunctionState(GlContext& ctx, uint32_t layerValue) {
  FixedFunctionState& state = *ctx.fixedFunction;
  // The right side is complete before the assignment, so the procedures and layouts are read while
  // they are still there. Members not named here return to their defaults.
  state = {.procs = state.procs, .inputLayouts = state.inputLayouts, .layerValue = layerValue, .needs = {}};
  CoreMarkAllLightingParts(ctx);  // the lights have lost their classes
}

// HasSpecular reads the classes that ProgClassifyLights stores, so that has to run earlier.
// Example: one positional light, with no local viewer and no blending, sets eyePosition, eyeNormal
// and positionResult, and the function returns true. With a directional light instead, and neither
// normalising, rescaling nor generation from normals, all of these stay false.
bool ProgComputeFixedFunctionNeeds(GlContext& ctx) {
  FixedFunctionState& state = *ctx.fixedFunction;
  const auto lights = ProgEnabledLights(ctx);
  const bool positional =
      std::ranges::any_of(lights, [&](uint32_t i) { return ctx.lightSources->lights[i].IsPositional(); });
  const bool specular = std::ranges::any_of(lights, [&](uint32_t i) { return state.lights[i].HasSpecular(); });
  const bool fromNormals = ctx.fixedFunctionKey->state.Has(FixedFunctionBit::kGenerationNeedsNormals);
  const bool localViewer = ctx.lighting->LocalViewer;
  const bool blending = ProgCurrentVertexBlend(ctx).IsActive();

  FixedFunctionNeeds& needs = state.needs;
  needs.eyeDirection = localViewer && ((specular && ctx.lighting->SeparateSpecular) || fromNormals);
  // The order of these assignments matters: eyePosition builds on eyeDirection, eyeNormal on
  // normalize, and positionResult on eyePosition.
  needs.eyePosition = needs.eyeDirection || positional;
  needs.normalize = ctx.transformEnables->Has(TransformEnable::kNormalize) && (fromNormals || !lights.empty());
  needs.eyeNormal = ctx.transformEnables->Has(TransformEnable::kRescaleNormal) || localViewer || needs.normalize ||
                    blending || fromNormals || positional;
  needs.positionResult = needs.eyePosition && !blending;
  // Unlit, the material sources keep their earlier values. Lit, both faces are filled in, even if
  // only the front one is lit.
  if (ctx.lightingEnables->Has(LightingEnable::kLighting)) {
    for (Face face : {kFrontFace, kBackFace}) needs.materials[face] = UnpackMaterialSources(state, face);
  }
  return needs.positionResult;
}

GeneratedProgram ProgGenerateFixedFunctionProgram(GlContext& ctx, VpTarget target) {
  FixedFunctionState& state = *ctx.fixedFunction;
  const bool oneOverW = state.emulation == PrimitiveEmulation::kStipple && ctx.texCoordSources->anyUnit;
  GeneratedProgram program;
  program.constantList = ProgCreateConstantList();
  // The builder is made only if the list was, so the one test below covers both allocations.
  if (program.constantList) program.builder = ProgCreateVertexProgramBuilder(ctx, target, oneOverW);
  if (!program.builder) return FailForMemory(ctx);

  VertexProgramBuilder& builder = *program.builder;
  // Outputs, inputs and constants have to be assigned before EmitStages: an Emitter looks up their
  // numbers in the builder and fails with VPB_ERR_UNASSIGNED for one that is not present.
  program.outputCount = state.procs.AssignVertexProgramOutputs(ctx, builder);
  builder.inputs = state.inputLayouts[ToUnderlying(state.materialLayout)];
  program.constantCount = ProgAssignFixedFunctionConstants(ctx, builder.constants, *program.constantList);
  EmitStages(ctx, builder);

  if (ProgFinishVertexProgramBuilder(builder) != VPB_OK) state.ffProgramFailed = true;
  // Tested after finishing, so that memory running out in that last step counts too. Any other
  // failure still returns the builder, with the flag set.
  if (builder.outOfMemory) return FailForMemory(ctx);
  return program;
}

void ProgReemitCurrentVertexProgram(GlContext& ctx) {
  const FixedFunctionState& state = *ctx.fixedFunction;
  if (!state.passThroughMode && ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) return;

  // Taken before the lookup and held to the end of the function, so the entry is still under the
  // lock while its code and constants are sent.
  const FixedFunctionCacheLock lock;
  FixedFunctionCacheEntry* entry = ProgCurrentFixedFunctionProgram(ctx, lock);
  if (!entry) return;
  state.procs.VpUploadCode(ctx, *entry);
  // In pass-through mode the code goes out without constants.
  if (!state.passThroughMode) state.procs.UploadVertexProgramConstants(ctx, *entry);
}

}  // namespace zrv::gl
