#include "opengl/layers/g2/validate/paths.h"

#include <optional>

#include "opengl/base/call_if_set.h"
#include "opengl/context/context.h"
#include "opengl/context/state_change.h"
#include "opengl/core/state/validate.h"
#include "opengl/core/transform/color.h"
#include "opengl/core/transform/entries.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/core/vertex/array_validation.h"
#include "opengl/core/vertex/attribute_entries.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/texture_procs.h"
#include "opengl/layers/common/unusable_stream.h"
#include "opengl/layers/g2/draw/array_entries.h"
#include "opengl/layers/g2/draw/immediate.h"
#include "opengl/layers/g2/draw/material_entries.h"
#include "opengl/layers/g2/draw/vertex_buffer.h"
#include "opengl/layers/g2/draw/vertex_format.h"
#include "opengl/layers/g2/draw/wrap.h"
#include "opengl/layers/g2/lists/nodes.h"
#include "opengl/layers/g2/programs/vertex_engine/array_formats.h"
#include "opengl/layers/g2/programs/vertex_engine/engine_state.h"
#include "opengl/layers/g2/programs/vertex_engine/install.h"
#include "opengl/layers/g2/programs/vertex_engine/software_inputs.h"
#include "opengl/layers/g2/programs/vertex_engine/validate.h"
#include "opengl/layers/g2/state.h"
#include "opengl/layers/g2/state/emit.h"
#include "opengl/layers/g2/state/tcl_matrices.h"
#include "opengl/layers/g2/state/tcl_state.h"
#include "opengl/layers/g2/state/tcl_transform.h"
#include "opengl/layers/g2/texture/combine.h"
#include "opengl/layers/g2/validate/slots.h"
#include "opengl/layers/g2/validate/texgen_analysis.h"
#include "opengl/layers/g2/vetch/vetch.h"
#include "opengl/services/dispatch.h"
#include "opengl/state/array_state.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/fragment_shader_state.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/light_sources.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/patch_enables.h"
#include "opengl/state/path_state.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/point_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_path_settings.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/swrast/validation.h"
#include "opengl/swrast/vertex/finish.h"
#include "opengl/swrast/vertex/immediate.h"
#include "opengl/swrast/vertex/paths.h"
#include "opengl/texture/object/texture_memory.h"

namespace zrv::gl {
namespace {

using namespace g2;

constexpr uint32_t kFirstUnitOnly = 1;

bool HasTarget(const GlContext& ctx, uint32_t unit) {
  return ctx.textureEnables->TexImageUnitEnables[unit].Any(UnitEnable::kAnyTarget);
}
bool HasGeneration(const GlContext& ctx, uint32_t unit) {
  return ctx.textureEnables->TexCoordUnitEnables[unit].Any(UnitEnable::kAnyGen);
}

// The engine keeps no spot direction for a light at infinity, whose place holds its half-angle vector instead.
bool LightsASpotAtInfinity(const GlContext& ctx) {
  if (!ctx.lightingEnables->Has(LightingEnable::kLighting)) return false;
  for (uint32_t k = 0; k < kMaxLights; ++k) {
    const LightRecord& light = ctx.lightSources->lights[k];
    if (HasBit(ctx.lightingEnables->LightEnables, k) && light.IsSpot() && !light.IsPositional()) return true;
  }
  return false;
}

bool ArrayEnabled(const GlContext& ctx, uint32_t slot) { return HasBit(ctx.arrays->EnabledArrays, slot); }

// A shader runs on the engine when it fits the engine.
bool EngineRunsShader(GlContext& ctx) {
  const HardwareLock lock(ctx.SharesObjects);
  return lock && G2VertexShaderRunsOnEngine(ctx);
}

// A wrap that ends at the texture's edge, where a linear sample takes half of the border colour: the card's
// sampler mixes in none there.
bool WrapReachesBorder(GLenum wrap) { return wrap == GL_CLAMP || wrap == GL_MIRROR_CLAMP_ZRV; }

bool FiltersLinearly(const TextureObject& texture) {
  const GLenum minify = texture.minFilter;
  return texture.magFilter == GL_LINEAR || minify == GL_LINEAR || minify == GL_LINEAR_MIPMAP_NEAREST ||
         minify == GL_LINEAR_MIPMAP_LINEAR;
}

// What the card's sampler does not do as GL does: mix the border into a linear sample at an edge that a wrap stops
// at, filter along more than one axis of the footprint, or shift the level by the unit's bias.
bool SamplesAsTheCardCannot(const GlContext& ctx, uint32_t unit, const TextureObject& texture) {
  const bool border = WrapReachesBorder(texture.wrapS) ||
                      (texture.dimensions >= 2 && WrapReachesBorder(texture.wrapT)) ||
                      (texture.dimensions == 3 && WrapReachesBorder(texture.wrapR));
  return (border && FiltersLinearly(texture)) || texture.anisotropyLog2 > 0 ||
         ctx.textureUnits->units[unit].env.lodBias != 0.0f;
}

// The engine keeps only the base level of a cube map's faces, which a filter that reads levels would go past.
bool FiltersCubeLevels(const TextureObject& texture) {
  return texture.IsCubeMap() && texture.minFilter != GL_NEAREST && texture.minFilter != GL_LINEAR;
}

// The card samples, on its first three units, textures that lie in video memory and that it can filter as GL does:
// no volumes, no border, the whole range of levels, a cube map's base level alone.
bool EngineSamples(GlContext& ctx) {
  bool textured = false;
  for (uint32_t unit = 0; unit < kTextureUnitSlots; ++unit) {
    const TextureObject* texture = ctx.unitTextures->unitTexture[unit];
    if (texture == nullptr) continue;
    if (unit >= kSampledUnits || FiltersCubeLevels(*texture) || texture->dimensions == 3 || texture->generateMipmap ||
        !SamplerTakesTexture(*texture) || SamplesAsTheCardCannot(ctx, unit, *texture)) {
      return false;
    }
    textured = true;
  }
  if (textured) ctx.path->BoundTexturesValid = ctx.layerValidation->ValidateBoundTextures(ctx);
  return !textured || ctx.path->BoundTexturesValid;
}

// The card's units fetch with their own coordinates in one pass: a shader that takes another unit's, passes
// coordinates on as a colour or runs two passes is drawn on the processor.
bool CardRunsFragmentShader(const FragmentShaderRecord& shader) {
  if (shader.passCount != 1) return false;
  for (uint32_t reg = 0; reg < kFragmentShaderRegisters; ++reg) {
    const FragmentShaderRoute& route = shader.routes[0][reg];
    if (!route.used) continue;
    const bool ownCoordinates = route.source == GL_TEXTURE0_ARB + reg;
    const bool plain = route.swizzle == GL_SWIZZLE_STR_ZRV || route.swizzle == GL_SWIZZLE_STQ_ZRV;
    if (route.kind != RouteKind::kSampleMap || !ownCoordinates || !plain || reg >= kSampledUnits) return false;
  }
  return true;
}

bool EngineDrawsFragmentShader(const GlContext& ctx) {
  const FragmentProgramEnables& fragmentProgramEnables = *ctx.fragmentProgramEnables;
  // A program takes the place of an enabled shader, and has no form on this card.
  if (!fragmentProgramEnables.Has(FragmentProgramEnable::kFragmentShading)) return true;
  if (fragmentProgramEnables.Has(FragmentProgramEnable::kFragmentProgram) ||
      !fragmentProgramEnables.Has(FragmentProgramEnable::kFragmentShader))
    return false;
  const HardwareLock lock(ctx.SharesObjects);
  return lock && CardRunsFragmentShader(ctx.fragmentShaders->InForce());
}

// The card's blend word holds one pair of factors for colour and alpha, and no constant colour.
bool BlendsAsTheCardCannot(const GlContext& ctx) {
  const ColorBufferState& buffer = *ctx.colorBuffer;
  if (!ctx.fragmentEnables->Has(FragmentEnable::kBlend) || buffer.blendEquation == GL_MIN ||
      buffer.blendEquation == GL_MAX)
    return false;
  const BlendFactors& factors = buffer.blendFactors;
  const auto constant = [](GLenum factor) {
    return factor == GL_CONSTANT_COLOR || factor == GL_ONE_MINUS_CONSTANT_COLOR || factor == GL_CONSTANT_ALPHA ||
           factor == GL_ONE_MINUS_CONSTANT_ALPHA;
  };
  return factors.sourceRgb != factors.sourceAlpha || factors.destinationRgb != factors.destinationAlpha ||
         constant(factors.sourceRgb) || constant(factors.destinationRgb);
}

// The engine transforms without vertex blending or spots at infinity, unless a shader does the transforming. It fills,
// and draws unfilled polygons as their edges or corners where those look the same.
bool EngineCanTransform(GlContext& ctx) {
  if (ctx.feedback->RenderMode != GL_RENDER || !HwCanReachDrawBuffers(ctx) || ctx.geometry->PolygonFallback)
    return false;
  if (ctx.polygon->mode != PerFace<GLenum>{GL_FILL, GL_FILL} && !G2CanOutlinePolygons(ctx)) return false;
  if (!EngineSamples(ctx) || !EngineDrawsFragmentShader(ctx) || !G2CombinersReachTheirTexels(ctx) ||
      !G2BumpMapsFitTheFirstPass(ctx))
    return false;
  if (BlendsAsTheCardCannot(ctx)) return false;
  // Under a program the engine draws patches as their plain triangles, as the processor's pipeline does: shader-mode
  // validation keeps its tessellation off.
  if (ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) return EngineRunsShader(ctx);
  // Under the fixed functions the processor tessellates patches, and so transforms them: the engine would draw the
  // triangles as given, and a material given between a patch's corners has to be mixed into its new vertices.
  if (ctx.patchEnables->Has(PatchEnable::kPnTriangles)) return false;
  if (LightsASpotAtInfinity(ctx)) return false;
  return !ctx.vertexEnables->Has(VertexEnable::kVertexBlend);
}

void HandOverTable(GlContext& ctx) {
  if (!ctx.validation->ListCompileMode) IcdSetDispatchTable(ctx, *ctx.immediate);
  ctx.immediate->dispatchChangeWord = 0;
}

}  // namespace

bool G2LeavesPrimitiveToProcessor(const GlContext& ctx, GLenum mode) {
  if (mode != GL_POINTS) return false;
  const RasterEnables& raster = *ctx.rasterEnables;
  return raster.Has(RasterEnable::kPointSmooth) || raster.Has(RasterEnable::kPointSprite) || ctx.point->attenuated;
}

void G2SwitchToSoftwareTransform(GlContext& ctx) {
  G2State& state = G2(ctx);
  G2LeaveVertexShaderMode(ctx);
  CoreClearDirtyState(ctx);
  state.immediatePath = true;
  ctx.immediate->dispatchChangeWord = kDispatchHandOver;
  G2InstallNonTclStateHooks(ctx);
  G2UseSoftwareListReplay(ctx);
  ctx.validation->ValidateProc = CoreValidateState;
  ctx.layerValidation->SelectRenderProcs = SwSetupVertexPath;
  ctx.pickers->PickVertexProcs = SwPickVertexProcs;
  DispatchTable& table = *ctx.immediate;
  table.glDrawArrays = table.glDrawArraysEXT = CoreDrawArrays;
  table.glDrawElements = CoreDrawElements;
  table.glDrawRangeElements = CoreDrawRangeElementsEXT;
  table.glMultiDrawArraysEXT = CoreMultiDrawArraysEXT;
  table.glMultiDrawElementsEXT = CoreMultiDrawElementsEXT;
  table.glArrayElement = table.glArrayElementEXT = CoreArrayElement;
  CoreInstallCurrentEntries(table);
  CoreInstallConvertingVertexEntries(table);
  // The pipeline finishes the vertices given so far before a material changes among them; the engine's entries
  // would only write its registers.
  InstallMaterialEntries(table);
  SwInstallPlainEntries(ctx);
  // The direct entries kept the current values without passing them on to the vertex colours.
  G2SyncCurrentAttributes(ctx);
  ctx.vertexProcs->ColorProc(ctx);
  CoreUpdateVertexColor(ctx);
  CoreUpdateVertexSecondaryColor(ctx);
  CoreMarkAllDirty(ctx);
  if (ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) G2UploadVertexShaderConstants(ctx);
  ctx.validation->ValidateProc(ctx);
}

void G2SelectPrimitiveProcs(GlContext& ctx) {
  G2State& state = G2(ctx);
  ImmediatePrimitive& primitive = state.immediate;
  primitive.pointsFlag = ctx.rasterEnables->Has(RasterEnable::kPointSprite);
  primitive.codes = primitive.pointsFlag ? &kSpritePrimitiveCodes : &kPrimitiveCodes;
  primitive.preamble = HasTarget(ctx, 0) && !HasGeneration(ctx, 0);
  primitive.coordinateFlagsReset = 0;
  if (!primitive.preamble) primitive.coordinateFlags = primitive.previousMask = 0;
}

void G2ValidateSoftwareSide(GlContext& ctx) {
  DirtyState& dirty = *ctx.dirty;
  CoreMarkDirty(ctx, DirtyBitA::kLighting, DirtyBitA::kTexture);
  CoreIncludeSoftwareBacklog(ctx);
  dirty.DirtyB.Clear(DIRTY_FULL);
  // What the engine leaves to the processor (pixel rectangles, say) is drawn by these flags while the engine draws.
  SwUpdateRasterFlags(ctx);
  SwValidatePipelineProcs(ctx);
  CoreClearSoftwareBacklog(ctx);
  CoreSimplifyColorProcs(ctx);
  if (dirty.DirtyA.Has(DirtyBitA::kArrays)) {
    ctx.vertexEnables->Has(VertexEnable::kVertexBlend) ? CoreValidateArraysVertexBlend(ctx) : CoreValidateArrays(ctx);
  }
  if (dirty.DirtyB.Has(DirtyBitB::kTextureResidency)) TexValidateTextureResidency(ctx);
}

namespace {

// Unit 0 generates coordinates from the normal.
bool ReflectsOnUnit0(const GlContext& ctx) {
  for (const TexGenCoord& coord : ctx.textureUnits->units[0].texGen) {
    if (coord.genMode == GL_SPHERE_MAP || coord.genMode == GL_NORMAL_MAP || coord.genMode == GL_REFLECTION_MAP) {
      return HasGeneration(ctx, 0);
    }
  }
  return false;
}

// The layout bits of the normal, colour and first coordinate arrays that the state uses, or none when an array has a
// form that no layout takes.
std::optional<G2FastPathFormat> AttributeArrayBits(const GlContext& ctx, bool normalsUsed, bool colorsUsed,
                                                   bool texCoordsUsed) {
  const auto& records = ctx.arrays->ArrayRecords;
  G2FastPathFormat format = 0;
  if (normalsUsed && ArrayEnabled(ctx, kNormalArray)) {
    const ArraySource& normal = records[kNormalArray];
    if (normal.type != GL_FLOAT || normal.size != 3) return std::nullopt;
    format |= G2_FAST_PATH_NORMAL;
  }
  if (colorsUsed && ArrayEnabled(ctx, kColorArray)) {
    const ArraySource& color = records[kColorArray];
    if (color.type == GL_UNSIGNED_BYTE && color.size == 4) {
      format |= G2_FAST_PATH_COLOR_UBYTE4;
    } else if (color.type == GL_FLOAT && color.size == 3) {
      format |= G2_FAST_PATH_COLOR_FLOAT3;
    } else if (color.type == GL_FLOAT && color.size == 4) {
      format |= G2_FAST_PATH_COLOR_FLOAT4;
    } else {
      return std::nullopt;
    }
  }
  if (texCoordsUsed && ArrayEnabled(ctx, kTexCoordArray)) {
    const ArraySource& texCoord = records[kTexCoordArray];
    if (texCoord.type != GL_FLOAT || texCoord.size != 2) return std::nullopt;
    format |= G2_FAST_PATH_TEXCOORD0;
  }
  return format;
}

// The arrays and units that no layout has.
bool NeedsWhatNoLayoutHas(const GlContext& ctx, bool lighting, bool normalsUsed, bool shading, bool shaderInForce) {
  const VertexEnables& vertexEnables = *ctx.vertexEnables;
  if (ArrayEnabled(ctx, kFogCoordArray)) return true;
  const bool blending = vertexEnables.Has(VertexEnable::kVertexBlend);
  if (blending && ArrayEnabled(ctx, kWeightArray)) return true;
  if (!lighting && ArrayEnabled(ctx, kSecondaryColorArray) && G2SecondaryColorReachesFragments(ctx)) return true;
  for (uint32_t unit = kFirstUnitOnly; unit < kTextureUnitSlots; ++unit) {
    if (!HasTarget(ctx, unit)) continue;
    if (ArrayEnabled(ctx, kTexCoordArray + unit)) return true;
    if (!shading && !HasGeneration(ctx, unit)) return true;
  }
  if (shaderInForce && (ctx.features->fragmentTexCoordUnits & ~1u) != 0) return true;
  return blending && vertexEnables.VertexUnitMask > 1 &&
         (ArrayEnabled(ctx, kVertexArray + 1) || (normalsUsed && ArrayEnabled(ctx, kNormalArray + 1)));
}

}  // namespace

G2FastPathFormat G2SelectArrayFastPath(const GlContext& ctx) {
  if (ctx.feedback->RenderMode != GL_RENDER || !ArrayEnabled(ctx, kVertexArray)) return G2_FAST_PATH_NONE;
  if (G2(ctx).vertexBufferPath) return G2_FAST_PATH_NONE;  // The emitters only fill.
  const ArraySource& position = ctx.arrays->ArrayRecords[kVertexArray];
  if (position.size != 3 || (position.type != GL_FLOAT && position.type != GL_DOUBLE)) return G2_FAST_PATH_NONE;

  const FragmentProgramEnables& fragmentProgramEnables = *ctx.fragmentProgramEnables;
  const bool lighting = ctx.lightingEnables->Has(LightingEnable::kLighting);
  const bool normalsUsed = lighting || ReflectsOnUnit0(ctx) || ctx.patchEnables->Has(PatchEnable::kPnTriangles);
  const bool colorsUsed = !lighting || ctx.colorEnables->Has(ColorEnable::kColorMaterial);
  const bool shading = fragmentProgramEnables.Has(FragmentProgramEnable::kFragmentShading);
  // A program takes the place of an enabled shader.
  const bool shaderInForce = fragmentProgramEnables.Has(FragmentProgramEnable::kFragmentShader) &&
                             !fragmentProgramEnables.Has(FragmentProgramEnable::kFragmentProgram);
  const bool shaderReadsUnit0 = shaderInForce && HasBit(ctx.features->fragmentTexCoordUnits, 0);
  const bool texCoordsUsed = shading ? shaderReadsUnit0 : HasTarget(ctx, 0) && !HasGeneration(ctx, 0);

  const std::optional<G2FastPathFormat> attributes = AttributeArrayBits(ctx, normalsUsed, colorsUsed, texCoordsUsed);
  if (!attributes || NeedsWhatNoLayoutHas(ctx, lighting, normalsUsed, shading, shaderInForce)) {
    return G2_FAST_PATH_NONE;
  }
  return (position.type == GL_DOUBLE ? G2_FAST_PATH_POSITION_DOUBLE : 0) | *attributes;
}

bool G2SelectTransformPath(GlContext& ctx) {
  // The path depends on what each unit samples, which either validation may have yet to find.
  for (uint32_t unit = 0; unit < kTextureUnitSlots; ++unit) SwResolveUnitTexture(ctx, unit);
  G2AnalyzeTexGen(ctx);
  const bool software = !EngineCanTransform(ctx);
  G2SetVertexMode(ctx, software ? VertexMode::kProcessor : VertexMode::kFixedFunction);
  G2InstallVertexShaderValueProcs(ctx, !software);
  return ctx.path->SoftwareTransformActive = software;
}

void G2InstallTclImmediateDispatch(GlContext& ctx) {
  G2State& state = G2(ctx);
  G2InstallTclStateHooks(ctx);
  ctx.path->SoftwareTransformActive = false;
  ctx.path->SoftwareRasterPath = false;
  state.immediatePath = false;
  ctx.validation->ValidateProc = G2ValidateState;
  ctx.pickers->PickVertexProcs = SwPickFinishProcs;  // The raster position is still computed on the processor.

  DispatchTable& table = *ctx.immediate;
  G2InstallImmediateEntries(table);
  G2InstallDirectFogCoordEntries(table);
  G2InstallArrayDrawEntries(table);
  table.glMaterialfv = G2MaterialfvTcl;
  table.glMaterialf = G2MaterialfTcl;
  table.glMaterialiv = G2MaterialivTcl;
  table.glMateriali = G2MaterialiTcl;
  table.plainBeginEntry = table.glBegin;
  G2EmitCurrentAttributes(ctx);  // The engine takes over the values that the processor kept.
  HandOverTable(ctx);
}

void G2ValidateState(GlContext& ctx) {
  ValidationState& validation = *ctx.validation;
  DirtyState& dirty = *ctx.dirty;
  if (ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) {
    ctx.layerValidation->SetupArrayFormats = G2SetupVertexShaderArrayFormats;
    validation.ValidateProc = G2ValidateVertexShaderState;
    return G2ValidateVertexShaderState(ctx);
  }
  HwFlushUnusableStream(ctx);
  CoreValidateMatrices(ctx);
  if (G2SelectTransformPath(ctx)) return G2SwitchToSoftwareTransform(ctx);
  ctx.path->SoftwareRasterPath = false;
  const bool full = dirty.DirtyB.Has(DIRTY_FULL);
  const bool arraysChanged = dirty.DirtyA.Has(DirtyBitA::kArrays);
  G2ValidateSoftwareSide(ctx);
  CoreRunStateHooks(ctx);
  if (arraysChanged) CallIfSet(ctx.layerValidation->SetupArrayFormats, ctx);
  CallIfSet(ctx.layerValidation->ComputeTclVertexFormat, ctx);
  CallIfSet(ctx.layerValidation->UpdateBlendControl, ctx);
  G2EmitDirtyState(ctx);
  G2SelectPrimitiveProcs(ctx);
  G2SelectVertexBufferPath(ctx);
  G2SelectRenderProcs(ctx);
  // A list's points then reach glBegin, which hands them to the processor.
  if (G2LeavesPrimitiveToProcessor(ctx, GL_POINTS)) G2UseSoftwareListReplay(ctx);
  G2(ctx).fastPathFormat = G2SelectArrayFastPath(ctx);
  G2SelectVetchGates(ctx);
  full ? CoreFinishValidation(ctx) : CoreClearDirtyState(ctx);
}

void G2SetLineStippleMode(GlContext& ctx, StippledLineKind kind) {
  if (!ctx.rasterEnables->Has(RasterEnable::kLineStipple)) return;
  uint32_t& stipple = G2(ctx).shadow.lineStipple;
  line_stipple::AutoReset::Set(stipple, kind == StippledLineKind::kLines);
  // Each primitive starts the pattern from its first bit; a strip or loop then runs it on across its segments.
  constexpr uint32_t kFirstBit = line_stipple::StartBit::Encode(0) | line_stipple::StartRepeat::Encode(1);
  WriteRegisters(ctx, line_stipple::kRegister, stipple, kFirstBit);
}

void G2InitDrawPaths(GlContext& ctx) {
  ctx.path->SoftwareTransformActive = true;
  if (!ctx.vertexPathSettings->FastTclEnabled) return;
  ctx.layerValidation->SelectTransformPath = G2SelectTransformPath;
  const bool staged = G2(ctx).vertexBufferPath;
  ctx.layerValidation->InstallImmediateDispatch =
      staged ? G2InstallVertexBufferDispatch : G2InstallTclImmediateDispatch;
  G2SelectVertexFogProc(ctx);
  ctx.layerVertices->SetLineStippleMode = G2SetLineStippleMode;
  ctx.layerValidation->SetupArrayFormats = G2SetupArrayFormats;
  ctx.layerValidation->ResetHardwareState = G2ResetHardwareState;
  G2(ctx).wrapImmediatePrimitive = G2WrapImmediatePrimitive;
  ctx.layerValidation->InstallImmediateDispatch(ctx);
}

}  // namespace zrv::gl
