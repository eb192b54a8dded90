#include "opengl/layers/g3/validate/raster_path.h"

#include <algorithm>

#include "opengl/base/call_if_set.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/empty_proc.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/g3/draw/pass_through.h"
#include "opengl/layers/g3/draw/vertex_emit.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/programs/pixel_shader_memory.h"
#include "opengl/layers/g3/software/batches.h"
#include "opengl/layers/g3/texture/tex_env_shader.h"
#include "opengl/layers/g3/validate/emulation.h"
#include "opengl/layers/g3/validate/paths.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/fragment_program_state.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/layer_hooks.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/patch_enables.h"
#include "opengl/state/path_state.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/point_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/shared_section.h"
#include "opengl/state/stencil_state.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/texel_format.h"
#include "opengl/state/texel_format_code.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/texture_unit_keys.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/vertex_buffer.h"
#include "opengl/state/vertex_flags.h"
#include "opengl/state/vertex_needs.h"
#include "opengl/state/vertex_path_settings.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/swrast/prim/assemble.h"
#include "opengl/swrast/raster/line.h"
#include "opengl/swrast/raster/offset.h"
#include "opengl/swrast/raster/point.h"
#include "opengl/swrast/raster/triangle.h"
#include "opengl/swrast/validation.h"
#include "opengl/texture/texel/wrap.h"

namespace zrv::gl {
namespace {

// The primitives that the processor transformed, in draw packets of the layout that the primitive paths chose.
const SwRenderTables kSoftwareBatchRows = G3SoftwareBatchRows();

using namespace g3;

// Bits of the vertex layout index. Fog and the back colours come with the secondary colour: the fog value rides in its
// fourth component.
constexpr uint32_t kLayoutSecondaryColor = 1u << 0;
constexpr uint32_t kLayoutPointSize = 1u << 1;
constexpr uint32_t kLayoutFog = 1u << 2 | kLayoutSecondaryColor;
constexpr uint32_t kLayoutTwoSided = 1u << 3 | kLayoutSecondaryColor;
constexpr uint32_t kLayoutPerCoordinateSet = 16;

constexpr float kDefaultMinLod = -1000.0f;
constexpr float kDefaultMaxLod = 1000.0f;

bool FiltersLinearly(const TextureObject& texture) {
  const GLenum min = texture.minFilter;
  return texture.magFilter == GL_LINEAR || min == GL_LINEAR || min == GL_LINEAR_MIPMAP_NEAREST ||
         min == GL_LINEAR_MIPMAP_LINEAR;
}

// Clamping that stops at the texture's edge, so that a linear sample there takes half of the border colour.
bool BlendsBorderIn(GLenum wrap) { return wrap == GL_CLAMP || wrap == GL_MIRROR_CLAMP_ZRV || wrap == kOldMirrorClamp; }

// The sampler clamps to the edge for these wraps, and mixes no border in.
bool BlendsBorderInFilter(const TextureObject& texture) {
  if (!FiltersLinearly(texture)) return false;
  const GLenum wraps[] = {texture.wrapS, texture.wrapT, texture.wrapR};
  const int axes = std::clamp(texture.dimensions, 1, 3);
  return std::any_of(wraps, wraps + axes, BlendsBorderIn);
}

// A DXT1 format word takes alpha as one, though a block of three colours holds a clear texel: the chip samples only
// an RGB texture, whose alpha is one wherever GL reads it, as GL does.
bool HasClearBlockTexels(const TextureObject& texture) {
  return texture.texelFormat != nullptr && texture.texelFormat->code == TEXEL_DXT1 &&
         texture.formatClass == TextureFormatClass::kRgba;
}

uint32_t UnitsInUse(const GlContext& ctx, uint32_t limit) { return std::min(ctx.features->EnabledUnitLimit, limit); }

// The chip samples only what the layer's texture state hook has given its units.
bool TextureStateWritten(const GlContext& ctx) { return ctx.hooks->UpdateTextureState != nullptr; }

// The chip samples no texture that lies outside video memory, nor one that its sampler leaves to the processor.
bool ChipSamplesTextures(const GlContext& ctx) {
  const uint32_t units = UnitsInUse(ctx, ctx.textureUnitCounts->MaxTextureImageUnits);
  for (uint32_t unit = 0; unit < units; ++unit) {
    const TextureObject* texture = ctx.unitTextures->unitTexture[unit];
    if (texture == nullptr) continue;
    if (!TextureStateWritten(ctx)) return false;
    if (texture->memory == nullptr || !texture->memory->HasMemory()) return false;
    if (G3SamplerLeavesTextureToProcessor(*texture)) return false;
  }
  return true;
}

// Both buffers take each fragment at the same coordinates: they must be laid out alike and lie alike, both in the
// window's own pixels or both in the screen's.
bool FrontAndBackAlike(const GlContext& ctx) {
  if (!ctx.surfaces->DrawFrontAndBack || ctx.drawable == nullptr) return true;
  const Drawable& drawable = *ctx.drawable;
  const DrawableBuffer* front = drawable.frontLeft;
  const DrawableBuffer* back = drawable.backLeft;
  return front == nullptr || back == nullptr ||
         (front->tiling == back->tiling && HwIsWindowRelative(drawable, *front) == HwIsWindowRelative(drawable, *back));
}

// The window's place on the screen moves every buffer that one draw writes: the buffers that the application names
// one by one must all lie in the window's own pixels or all in the screen's, or the offset that suits one carries the
// others' pixels past their ends.
bool DrawBuffersLieAlike(const GlContext& ctx) {
  if (ctx.surfaces->DrawFrontAndBack || ctx.drawable == nullptr) return true;
  const DrawableBuffer* first = nullptr;
  for (const SwColorBufferRecord* record : ctx.surfaces->DrawSurfaces) {
    if (record == nullptr || record->buffer == nullptr) continue;
    if (first == nullptr) {
      first = record->buffer;
    } else if (HwIsWindowRelative(*ctx.drawable, *record->buffer) != HwIsWindowRelative(*ctx.drawable, *first)) {
      return false;
    }
  }
  return true;
}

bool FloatBufferNeedsSoftware(const GlContext& ctx) {
  return ctx.colorModeFormat->floatColor &&
         (ctx.fogEnables->Has(FogEnable::kFixedFog) ||
          ctx.fragmentEnables->flags.Any({FragmentEnable::kAlphaTest, FragmentEnable::kBlend}));
}

bool EmulationMissing(GlContext& ctx) {
  const G3ContextState& state = G3(ctx);
  // The pattern is a texture too, whose coordinates only the engine's fixed-function program generates: the
  // pass-through program of vertices that the processor transformed carries none. The processor transforms on while
  // the engine cannot take the state back, and else hands it back with the rasteriser, as a primitive that it took
  // over ends. A pixel shader that is full to the last register or slot has no room for its lookup.
  if (!EmulatedFeaturesOf(ctx).Any()) return false;
  const bool processorTransforms = ctx.path->SoftwareTransformActive && !G3EngineCouldTransform(ctx);
  return state.paths->currentEmulationVariant == nullptr || state.emulationUnit == kNoEmulationUnit ||
         !TextureStateWritten(ctx) || processorTransforms || !G3PixelShaderTakesPattern(ctx);
}

// The shader made of the texture environment has room for every stage, taking each at its largest.
bool TexEnvFitsChip(const GlContext& ctx) {
  if (ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading)) return true;
  uint32_t slots = kG3TexEnvOutputSlots;
  for (uint32_t unit = 0; unit < kG3TexEnvUnits; ++unit) {
    const TextureObject* texture = ctx.unitTextures->unitTexture[unit];
    if (texture == nullptr) continue;
    slots += G3TexEnvStageSlots(ctx.textureUnits->units[unit].env, texture->compareMode == GL_COMPARE_R_TO_TEXTURE);
  }
  return slots <= kPixelAluSlots;
}

// The rasteriser gives a polygon's edge pixels no share of coverage, and no pattern could: the processor smooths
// filled polygons, but where the samples of a multisampled window do. Each is handed over as the primitive that it
// is, and the points and lines of the same state stay with the card; while the processor transforms everything, the
// polygons it hands on would reach the rasteriser, so it rasterises too.
bool SmoothPolygonsLeftToProcessor(GlContext& ctx) {
  if (!ctx.rasterEnables->Has(RasterEnable::kPolygonSmooth) || DrawnMultisampled(ctx)) return false;
  return ctx.geometry->PolygonFallback || (ctx.path->SoftwareTransformActive && !G3EngineCouldTransform(ctx));
}

// Sprites whose coordinates run across them are handed over as the points primitives that they are, as smooth
// polygons are, and rasterised by the processor while it transforms everything.
bool SpritesLeftToProcessor(GlContext& ctx) {
  if (!G3SpritesReplaceCoordinates(ctx)) return false;
  return ctx.geometry->PolygonFallback || (ctx.path->SoftwareTransformActive && !G3EngineCouldTransform(ctx));
}

// Faces whose back is drawn unfilled under stencils apart, and points that a multisampled window fades, likewise.
bool StencilledOutlinesLeftToProcessor(GlContext& ctx) {
  if (!G3StencilFacesApart(ctx) || ctx.polygon->mode[kBackFace] == GL_FILL) return false;
  return ctx.geometry->PolygonFallback || (ctx.path->SoftwareTransformActive && !G3EngineCouldTransform(ctx));
}

bool FadedPointsLeftToProcessor(GlContext& ctx) {
  if (!SwFadesPoints(ctx)) return false;
  return ctx.geometry->PolygonFallback || (ctx.path->SoftwareTransformActive && !G3EngineCouldTransform(ctx));
}

bool ChipCanRasterise(GlContext& ctx) {
  return !G3BlenderLeavesBlendToProcessor(ctx) && !SmoothPolygonsLeftToProcessor(ctx) && FrontAndBackAlike(ctx) &&
         DrawBuffersLieAlike(ctx) && !StencilledOutlinesLeftToProcessor(ctx) && !SpritesLeftToProcessor(ctx) &&
         !FadedPointsLeftToProcessor(ctx) && ctx.feedback->RenderMode == GL_RENDER && HwCanReachDrawBuffers(ctx) &&
         ChipSamplesTextures(ctx) && !EmulationMissing(ctx) && !FloatBufferNeedsSoftware(ctx) && TexEnvFitsChip(ctx);
}

// What the chip held has to be in the buffers before the processor touches them.
void HandBuffersToProcessor(GlContext& ctx) {
  CallIfSet(ctx.layerSurfaces->InvalidateFastDepthClear, ctx);
  Drawable* drawable = ctx.drawable;
  if (drawable == nullptr) return;
  // The whole window, from its first row: the depth data that the processor is about to read.
  CallIfSet(ctx.layerSurfaces->DrawScreenQuad, ctx, 0, 0, drawable->width, drawable->height);
  if (!drawable->supersample.Interleaved() || !ctx.layerSurfaces->ResolveAntialiasBuffer) return;
  if (ctx.surfaces->DrawFrontAndBack) {
    for (DrawableBuffer* buffer : {drawable->frontLeft, drawable->backLeft}) {
      if (buffer != nullptr) ctx.layerSurfaces->ResolveAntialiasBuffer(ctx, *buffer);
    }
  } else if (const SwColorBufferRecord* active = ctx.surfaces->ActiveColorBuffer; active && active->buffer) {
    ctx.layerSurfaces->ResolveAntialiasBuffer(ctx, *active->buffer);
  }
}

bool SecondaryColorNeeded(const GlContext& ctx) {
  const LightingEnables& lightingEnables = *ctx.lightingEnables;
  const ColorEnables& colorEnables = *ctx.colorEnables;
  const bool lit = lightingEnables.Has(LightingEnable::kLighting);
  return (lit && ctx.lighting->SeparateSpecular) || (!lit && colorEnables.Has(ColorEnable::kColorSum)) ||
         ctx.fragmentInputEnables->flags.Any(
             {FragmentInputEnable::kCombinerSecondaryColor, FragmentInputEnable::kFragmentShaderInForce});
}

bool ProgramSizesPoints(GlContext& ctx) {
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return false;
  const VertexShaderRecord& shader = CurrentVertexShader(ctx);
  return shader.writesPointSize &&
         (!shader.ownedByProgram || ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexProgramPointSize));
}

// Appends the units whose coordinates the vertices carry, lowest first, and answers how many there are.
uint32_t ChooseCoordinateUnits(const GlContext& ctx, std::array<int32_t, kCoordinateSets>& units) {
  const FragmentProgramEnables& fragmentProgramEnables = *ctx.fragmentProgramEnables;
  const uint32_t sets = std::min(ctx.coordUnitCounts->MaxTextureCoordUnits, kCoordinateSets);
  uint32_t count = 0;
  if (fragmentProgramEnables.Has(FragmentProgramEnable::kFragmentShading)) {
    uint32_t mask = ctx.features->fragmentTexCoordUnits;
    if (fragmentProgramEnables.Has(FragmentProgramEnable::kFragmentProgram)) {
      const FragmentInputEnables& inputs = *ctx.fragmentInputEnables;
      if (inputs.Has(FragmentInputEnable::kFragmentProgramFog)) mask |= 1u << ctx.geometry->fragmentFogUnit;
      // The set that carries the program's position, as the fog's carries the fog coordinate.
      const uint32_t positionUnit = ctx.fragmentProgram->derived.positionInterpolator;
      if (inputs.Has(FragmentInputEnable::kFragmentProgramPosition) && positionUnit < 32) mask |= 1u << positionUnit;
    }
    for (uint32_t unit = 0; unit < sets; ++unit) {
      if (((mask >> unit) & 1) != 0) units[count++] = static_cast<int32_t>(unit);
    }
  } else {
    for (uint32_t unit = 0; unit < UnitsInUse(ctx, sets); ++unit) {
      if (ctx.unitTextures->unitTexture[unit] != nullptr) units[count++] = static_cast<int32_t>(unit);
    }
  }
  return count;
}

uint32_t ComputeLayoutIndex(GlContext& ctx) {
  const VertexProgramEnables& vertexProgramEnables = *ctx.vertexProgramEnables;
  const FragmentProgramEnables& fragmentProgramEnables = *ctx.fragmentProgramEnables;
  const LightingEnables& lightingEnables = *ctx.lightingEnables;
  PathRecords& paths = *G3(ctx).paths;
  uint32_t index = SecondaryColorNeeded(ctx) ? kLayoutSecondaryColor : 0;
  if (vertexProgramEnables.Has(VertexProgramEnable::kVertexShading)) {
    if (ProgramSizesPoints(ctx)) index |= kLayoutPointSize;
  } else if (ctx.point->attenuated) {
    index |= kLayoutPointSize;
    ctx.needs->VertexNeeds |= SW_VTX_POINT_SIZE;
  }
  const bool programReadsFog = fragmentProgramEnables.Has(FragmentProgramEnable::kFragmentProgram) &&
                               ctx.fragmentInputEnables->flags.Any({FragmentInputEnable::kFragmentProgramSecondaryColor,
                                                                    FragmentInputEnable::kFragmentProgramFog});
  if (ctx.fogEnables->Has(FogEnable::kFixedFog) || programReadsFog) index |= kLayoutFog;
  paths.texCoordUnits.fill(0);
  paths.texCoordSetCount = ChooseCoordinateUnits(ctx, paths.texCoordUnits);
  index += paths.texCoordSetCount * kLayoutPerCoordinateSet;
  const bool twoSidedLighting = lightingEnables.Has(LightingEnable::kLighting) && ctx.lighting->TwoSidedLighting;
  const bool twoSidedProgram = vertexProgramEnables.Has(VertexProgramEnable::kVertexProgram) &&
                               vertexProgramEnables.Has(VertexProgramEnable::kVertexProgramTwoSide);
  if (twoSidedLighting || twoSidedProgram) {
    index |= kLayoutTwoSided;
    // The processor lights both faces whenever it transforms, whatever the engine could have done.
    if ((!ctx.vertexPathSettings->FastTclEnabled || ctx.path->SoftwareTransformActive) && twoSidedLighting) {
      ctx.needs->VertexNeeds |= ctx.needs->faceLitBit[kFrontFace] | ctx.needs->faceLitBit[kBackFace];
    }
  }
  return index;
}

// Whole batches go to the chip as the primitives that they are; an unfilled face needs the pipeline's own steps.
bool BothFacesFilled(const GlContext& ctx) {
  return ctx.polygon->mode[kFrontFace] == GL_FILL && ctx.polygon->mode[kBackFace] == GL_FILL;
}

}  // namespace

bool G3StencilFacesApart(const GlContext& ctx) {
  if (!ctx.fragmentEnables->Has(FragmentEnable::kStencilTest) || !ctx.ancillaryFormat->hasStencil) return false;
  const StencilFaceState& front = ctx.stencil->faces[kFrontFace];
  const StencilFaceState& back = ctx.stencil->faces[kBackFace];
  return front.function != back.function || front.failOp != back.failOp || front.depthFailOp != back.depthFailOp ||
         front.depthPassOp != back.depthPassOp;
}

bool G3SpritesReplaceCoordinates(const GlContext& ctx) {
  return ctx.rasterEnables->Has(RasterEnable::kPointSprite) && ctx.unitKeys->PointCoordReplaceMask != 0;
}

bool G3SamplerLeavesTextureToProcessor(const TextureObject& texture) {
  return texture.hasBorder || texture.minLod != kDefaultMinLod || texture.maxLod != kDefaultMaxLod ||
         texture.anisotropyLog2 != 0 || BlendsBorderInFilter(texture) || HasClearBlockTexels(texture);
}

// The blender holds one pair of factors for colour and alpha, and no constant colour.
bool G3BlenderLeavesBlendToProcessor(const GlContext& ctx) {
  if (!ctx.fragmentEnables->Has(FragmentEnable::kBlend) || ctx.fragmentEnables->Has(FragmentEnable::kColorLogicOp)) {
    return false;
  }
  const BlendFactors& f = ctx.colorBuffer->blendFactors;
  const auto constant = [](GLenum factor) {
    return factor == GL_CONSTANT_COLOR || factor == GL_ONE_MINUS_CONSTANT_COLOR || factor == GL_CONSTANT_ALPHA ||
           factor == GL_ONE_MINUS_CONSTANT_ALPHA;
  };
  return f.sourceRgb != f.sourceAlpha || f.destinationRgb != f.destinationAlpha || constant(f.sourceRgb) ||
         constant(f.destinationRgb);
}

void G3ChooseRasterPath(GlContext& ctx) {
  PathState& path = *ctx.path;
  const bool wasSoftware = path.SoftwareRasterPath;
  path.SoftwareRasterPath = ctx.rasterPathSettings->forceSoftware || !ChipCanRasterise(ctx);
  if (wasSoftware || !path.SoftwareRasterPath) return;
  HandBuffersToProcessor(ctx);
}

void G3SelectPrimitivePaths(GlContext& ctx) {
  PathRecords& paths = *G3(ctx).paths;
  // The processor's tessellator transforms by the fixed functions, which must not stand in for a program. Whatever
  // the processor transforms, it tessellates too: the chip's rows would draw the triangles as given.
  const bool patches = ctx.patchEnables->Has(PatchEnable::kPnTriangles) &&
                       !ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading);
  if (patches && (!ctx.vertexPathSettings->FastTclEnabled || ctx.path->SoftwareTransformActive)) {
    SwSetRenderTables(ctx, kSwCurvettaRows);
  } else if (ctx.path->SoftwareRasterPath) {
    SwChooseRenderRows(ctx);
    return;
  } else if (BothFacesFilled(ctx)) {
    SwSetRenderTables(ctx, kSoftwareBatchRows);
  } else {
    SwChooseRenderRows(ctx);
  }
  paths.vertexLayoutIndex = ComputeLayoutIndex(ctx);
  if (ctx.path->SoftwareTransformActive) G3BindPassThroughVertexProgram(ctx);
}

void G3PickPointProcs(GlContext& ctx) {
  if (ctx.path->SoftwareRasterPath) return SwPickPointProcs(ctx);
  SwPipelineState& pipeline = *ctx.pipeline;
  pipeline.RenderPoint = pipeline.RenderPointEntry = pipeline.PointProc = G3EmitPoint;
  // The corners of a polygon drawn as points, each one that starts an edge by its flag, go to the chip as points.
  pipeline.PolygonModePointProc = SwPolygonOffsetApplies(ctx, RasterEnable::kPolygonOffsetPoint)
                                      ? SwDrawPolygonVerticesOffset
                                      : SwDrawPolygonVertices;
  if (ctx.rasterEnables->Has(RasterEnable::kPointSprite) && ctx.rasterEnables->Has(RasterEnable::kPointSmooth)) {
    pipeline.PointQuadProc = nullptr;
  }
}

void G3PickLineProcs(GlContext& ctx) {
  if (ctx.path->SoftwareRasterPath) return SwPickLineProcs(ctx);
  SwPipelineState& pipeline = *ctx.pipeline;
  pipeline.RenderLine = pipeline.RenderLineEntry = pipeline.LineProc = G3EmitLine;
  // The triangles that the pipeline cut a polygon into carry no edge flags, by which the chip could leave out their
  // inner edges: the pipeline draws the edges itself, as lines.
  pipeline.PolygonModeLineProc =
      SwPolygonOffsetApplies(ctx, RasterEnable::kPolygonOffsetLine) ? SwDrawPolygonEdgesOffset : SwDrawPolygonEdges;
}

void G3PickTriangleProcs(GlContext& ctx) {
  if (ctx.path->SoftwareRasterPath) return SwPickTriangleProcs(ctx);
  SwPipelineState& pipeline = *ctx.pipeline;
  if (SwSetupPolygonFaces(ctx)) {
    pipeline.FillTriangle = G3EmitTriangle;
    pipeline.TriangleProc = pipeline.RenderTriangle = pipeline.RenderTriangleEntry = G3SetupTriangle;
    if (!BothFacesFilled(ctx)) {
      // Each face in its own mode: the filled ones go to the chip whole, the others as their edges or corners.
      ctx.needs->VertexNeeds |= SW_VTX_WINDOW;
      pipeline.TriangleProc = SwRenderPolygonModes;
      pipeline.RenderTriangle = pipeline.RenderTriangleEntry = SwPrepareAndRenderTriangle;
    }
  } else {
    // Both faces are culled: the first culled triangle synchronises, and the rest are dropped.
    pipeline.FillTriangle = nullptr;
    pipeline.TriangleProc = CoreEmptyProc;
    pipeline.RenderTriangle = pipeline.RenderTriangleEntry = SwPrepareAndRenderTriangle;
  }
}

void G3PickRasterProcs(GlContext& ctx) { SwPickPixelProcs(ctx); }

void G3InstallRasterPathProcs(GlContext& ctx) {
  ctx.layerValidation->ChooseRasterPath = G3ChooseRasterPath;
  ctx.layerValidation->SelectPrimitivePaths = G3SelectPrimitivePaths;
  ctx.path->SoftwareRasterPath = ctx.rasterPathSettings->forceSoftware;
  if (ctx.rasterPathSettings->forceSoftware) return;
  ctx.pickers->PickPointProcs = G3PickPointProcs;
  ctx.pickers->PickLineProcs = G3PickLineProcs;
  ctx.pickers->PickTriangleProcs = G3PickTriangleProcs;
  ctx.pickers->PickRasterProcs = G3PickRasterProcs;
}

}  // namespace zrv::gl
