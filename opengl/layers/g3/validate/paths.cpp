#include "opengl/layers/g3/validate/paths.h"

#include <bit>
#include <cmath>
#include <optional>

#include "opengl/base/call_if_set.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/dlist/store/record.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/staging.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/vertex_copy.h"
#include "opengl/layers/g3/draw/array_streams.h"
#include "opengl/layers/g3/draw/captured_primitive.h"
#include "opengl/layers/g3/draw/fog.h"
#include "opengl/layers/g3/draw/immediate_state.h"
#include "opengl/layers/g3/draw/staging.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/input_regs.h"
#include "opengl/layers/g3/programs/fixed_programs.h"
#include "opengl/layers/g3/programs/fragment_stage.h"
#include "opengl/layers/g3/programs/pixel_shader_memory.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/dirty_groups.h"
#include "opengl/layers/g3/state/streams.h"
#include "opengl/layers/g3/validate/dispatch.h"
#include "opengl/layers/g3/validate/emulation.h"
#include "opengl/layers/g3/validate/path_draw_entries.h"
#include "opengl/layers/g3/validate/validate.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/shading/fragment/record.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/array_state.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/current_state.h"
#include "opengl/state/curvetta_state.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/fragment_program_state.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/patch_enables.h"
#include "opengl/state/path_state.h"
#include "opengl/state/point_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/source_slots.h"
#include "opengl/state/staging_state.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/vertex_blend_state.h"
#include "opengl/state/vertex_buffer.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_path_settings.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/swrast/curvetta/curvetta.h"

namespace zrv::gl {
namespace {

using namespace g3;

constexpr float kDefaultMinLod = -1000.0f;
constexpr float kDefaultMaxLod = 1000.0f;
constexpr uint32_t kFixedFunctionUnits = 8;
// Masks of texture units, unit 0 in bit 0.
constexpr uint32_t kUnitZero = 1u << 0;
constexpr uint32_t kUnitsZeroAndOne = kUnitZero | 1u << 1;

// The state that the render-procedure choice is made of.
struct DrawFlags {
  bool lighting;
  bool colorMaterial;
  bool secondaryColor;  // without lighting
  bool fogCoordinates;
  bool vertexBlend;
  bool secondStream;  // blend class above 1
  bool reflection;    // sphere-map, normal-map or reflection-map generation
  uint32_t usedUnits;
};

bool HasTarget(const GlContext& ctx, uint32_t unit) {
  return ctx.textureEnables->TexImageUnitEnables[unit].Any(UnitEnable::kAnyTarget);
}
bool HasGeneration(const GlContext& ctx, uint32_t unit) {
  return ctx.textureEnables->TexCoordUnitEnables[unit].Any(UnitEnable::kAnyGen);
}
// A unit whose coordinates are not all generated reads the rest from its array or the current values.
bool GeneratesAll(const GlContext& ctx, uint32_t unit) {
  return ctx.textureEnables->TexCoordUnitEnables[unit].All(UnitEnable::kAnyGen);
}
bool ArrayEnabled(const GlContext& ctx, uint32_t slot) { return ((ctx.arrays->EnabledArrays >> slot) & 1) != 0; }

bool SecondaryColorWithoutLighting(const GlContext& ctx) {
  return !ctx.lightingEnables->Has(LightingEnable::kLighting) &&
         (ctx.colorEnables->Has(ColorEnable::kColorSum) ||
          ctx.fragmentInputEnables->flags.Any(
              {FragmentInputEnable::kCombinerSecondaryColor, FragmentInputEnable::kFragmentShaderInForce}));
}

bool FogCoordinates(const GlContext& ctx) {
  return ctx.fogEnables->Has(FogEnable::kFixedFog) && ctx.fog->coordinateSource == GL_FOG_COORDINATE_EXT;
}

DrawFlags FlagsOf(const GlContext& ctx) {
  const LightingEnables& lightingEnables = *ctx.lightingEnables;
  const ColorEnables& colorEnables = *ctx.colorEnables;
  const VertexEnables& vertexEnables = *ctx.vertexEnables;
  const bool lighting = lightingEnables.Has(LightingEnable::kLighting);
  uint32_t used = 0;
  for (uint32_t unit = 0; unit < kFixedFunctionUnits; ++unit) {
    if (HasTarget(ctx, unit)) used |= 1u << unit;
  }
  return {.lighting = lighting,
          .colorMaterial = lighting && colorEnables.Has(ColorEnable::kColorMaterial),
          .secondaryColor = SecondaryColorWithoutLighting(ctx),
          .fogCoordinates = FogCoordinates(ctx),
          .vertexBlend = vertexEnables.Has(VertexEnable::kVertexBlend),
          .secondStream = G3(ctx).paths->blend.blendClass > 1,
          .reflection = ctx.texCoordSources->sphereMapGeneration || ctx.texCoordSources->normalMapGeneration,
          .usedUnits = used};
}

bool TextureNeedsSoftware(const TextureObject* texture) {
  return texture != nullptr &&
         (texture->hasBorder || texture->minLod != kDefaultMinLod || texture->maxLod != kDefaultMaxLod);
}

bool ProgramsRunOnChip(GlContext& ctx) {
  const FragmentProgramEnables& fragmentProgramEnables = *ctx.fragmentProgramEnables;
  const VertexProgramEnables& vertexProgramEnables = *ctx.vertexProgramEnables;
  // Without its compiler joined, or where that cannot fit it, the fragment stage is shaded in software.
  if (fragmentProgramEnables.Has(FragmentProgramEnable::kFragmentShading)) {
    if (!G3UpdateFragmentStage(ctx)) return false;
  }
  if (!vertexProgramEnables.Has(VertexProgramEnable::kVertexShading) &&
      !fragmentProgramEnables.Has(FragmentProgramEnable::kFragmentProgram))
    return true;
  // Without the shader mode's own validation, a shader is shaded in software.
  if (vertexProgramEnables.Has(VertexProgramEnable::kVertexShading) && !G3(ctx).paths->vertexShadersOnEngine)
    return false;
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return false;
  if (vertexProgramEnables.Has(VertexProgramEnable::kVertexShading) && !CurrentVertexShader(ctx).hardwareCapable)
    return false;
  return !fragmentProgramEnables.Has(FragmentProgramEnable::kFragmentProgram) ||
         ProgBoundFragmentProgram(ctx).native.underNativeLimits;
}

}  // namespace

bool G3EngineCouldTransform(GlContext& ctx) {
  const PathRecords& paths = *G3(ctx).paths;
  // The engine is fed by the layer's own immediate and draw entries.
  if (paths.drawEntries == nullptr || !ctx.vertexPathSettings->FastTclEnabled || !paths.texturesReady) return false;
  // A primitive that the processor's pipeline took over stays with it until its next glBegin.
  if (ctx.geometry->PolygonFallback) return false;
  const uint32_t units = std::min(ctx.features->EnabledUnitLimit, ctx.textureUnitCounts->MaxTextureImageUnits);
  for (uint32_t unit = 0; unit < units; ++unit) {
    if (TextureNeedsSoftware(ctx.unitTextures->unitTexture[unit])) return false;
  }
  // The rasteriser makes the coordinates of an emulation's pattern itself, for the engine's vertices. Its smoothed
  // edges are not the processor's, which covers a point by the share of sixteen samples inside its disc: the pattern
  // ramps a point's edge, and a line's sides, by the distance from its centre or its axis, quantised by its texels.
  // GL leaves the way to that share open, and the ramp gives it closely enough, so the engine draws them.
  if (!ProgramsRunOnChip(ctx) || HwProjectionHidesClipPlanes(ctx)) return false;
  return ctx.feedback->RenderMode == GL_RENDER && !paths.fixedFunctionProgramFailed;
}

namespace {

// What the chip cannot rasterise, it cannot be handed either.
bool ChipCanTransform(GlContext& ctx) { return G3EngineCouldTransform(ctx) && !ctx.path->SoftwareRasterPath; }

// The staging rows: t by the coordinates that the vertices carry, g by what else they carry.
uint32_t StagingRowIndex(const GlContext& ctx, const DrawFlags& flags) {
  const bool coordinatesNeeded = ctx.texCoordSources->anyUnit;
  const uint32_t units = flags.usedUnits;
  uint32_t t = 0;
  if ((units & ~kUnitsZeroAndOne) != 0 && coordinatesNeeded) {
    t = 3;
  } else if (units == kUnitsZeroAndOne) {
    t = 2;
  } else if (units == kUnitZero) {
    t = 1;
  } else if (units != 0 && coordinatesNeeded) {
    t = 3;  // unit 1 without unit 0 has no row of its own; the general row carries its coordinates
  }
  const bool curvetta = G3(ctx).paths->curvettaActive;
  const uint32_t colorKind =
      flags.colorMaterial || (!flags.lighting && !curvetta && !flags.secondaryColor && flags.reflection);
  const uint32_t g =
      flags.secondaryColor + colorKind + 2 * flags.lighting + 4 * (flags.fogCoordinates || flags.vertexBlend);
  return 1 + t + 4 * g;
}

uint32_t CurvettaRowIndex(const GlContext& ctx, const DrawFlags& flags) {
  const CurvettaSettings& settings = *ctx.pnTriangles;
  const bool linearPoints = settings.pointMode == GL_PN_TRIANGLES_POINT_MODE_LINEAR_ZRV;
  const bool linearNormals = settings.normalMode == GL_PN_TRIANGLES_NORMAL_MODE_LINEAR_ZRV;
  const bool full = flags.lighting || flags.vertexBlend || flags.fogCoordinates || flags.secondaryColor ||
                    flags.reflection || (flags.usedUnits & ~kUnitsZeroAndOne) != 0 ||
                    ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading);
  return linearPoints + 2 * linearNormals + 4 * full;
}

BlendGroup BlendGroupOf(const DrawFlags& flags) {
  if (!flags.vertexBlend) return BlendGroup::kNone;
  return flags.secondStream ? BlendGroup::kSecondStream : BlendGroup::kWeights;
}

CopyVertexProc ChooseVertexCopy(const GlContext& ctx, const DrawFlags& flags, bool normalNeeded) {
  if (flags.fogCoordinates) return HwCopyVertexWithFog(BlendGroupOf(flags));
  const TexCoordSources& sources = *ctx.texCoordSources;
  const VertexCopyKey key{
      .color = !flags.lighting || flags.colorMaterial || ctx.texCoordSources->normalMapGeneration,
      .normal = normalNeeded,
      .coordinates = !sources.anyUnit        ? CoordinateClass::kNone
                     : sources.unitAboveZero ? CoordinateClass::kListedUnits
                                             : CoordinateClass::kUnit0,
      .secondaryColor = flags.secondaryColor,
      .blend = BlendGroupOf(flags),
  };
  return HwVertexCopyProc(key);
}

void SelectStagingProcs(GlContext& ctx, const DrawFlags& flags) {
  PathRecords& paths = *G3(ctx).paths;
  paths.renderRow = &kG3RenderProcTable[StagingRowIndex(ctx, flags)];
  if (paths.curvettaActive) {
    // The patch row tessellates each triangle and hands its patch to the row that sends the attributes.
    paths.savedRenderRow = paths.renderRow;
    paths.renderRow = &CurvettaRenderRows[CurvettaRowIndex(ctx, flags)];
    ctx.staging->downstreamRowProcs = paths.savedRenderRow;
  }
  // The staging path draws its batches with the row of the state.
  G3(ctx).immediate->renderRow = paths.renderRow;
  G3(ctx).immediate->captureDrawRow = nullptr;
  const bool normalNeeded = flags.lighting || flags.reflection || paths.curvettaActive;
  G2VertexBuffer& staging = *ctx.staging;
  staging.copyVertexProc = ChooseVertexCopy(ctx, flags, normalNeeded);
  if (flags.lighting) {
    Hw(ctx).staging->savedCopyProc = staging.copyVertexProc;
    const bool twoSided = ctx.lighting->TwoSidedLighting;
    paths.snapshotCopyProc = twoSided ? HwSnapshotTwoSidedMaterial : HwSnapshotFrontMaterial;
  }
}

void AddCaptureStage(PathRecords& paths, uint32_t slot) {
  if (paths.captureStageCount < kCaptureStageSlots) paths.captureStages[paths.captureStageCount++] = slot;
}

void SelectCaptureStages(GlContext& ctx, const DrawFlags& flags) {
  PathRecords& paths = *G3(ctx).paths;
  const VertexEnables& vertexEnables = *ctx.vertexEnables;
  const RasterEnables& rasterEnables = *ctx.rasterEnables;
  const FragmentProgramEnables& fragmentProgramEnables = *ctx.fragmentProgramEnables;
  if (!paths.vertexBufferPathActive) {
    // A batch is measured, then drawn from a stream; the state's register row draws one that no stream holds.
    paths.savedRenderRow = &kG3RenderProcTable[StagingRowIndex(ctx, flags)];
    paths.renderRow = kG3RenderProcTable.data();
    G3(ctx).immediate->renderRow = paths.renderRow;
    G3(ctx).immediate->captureDrawRow = &kG3CaptureDrawRow;
    ctx.staging->copyVertexProc = ChooseVertexCopy(ctx, flags, flags.lighting || flags.reflection);
  }
  paths.captureStageCount = 0;
  AddCaptureStage(paths, kPositionSource);
  const uint32_t vertexUnits = vertexEnables.VertexUnitMask;
  if (flags.vertexBlend && vertexUnits != 0 &&
      (!vertexEnables.Has(VertexEnable::kWeightSumUnity) || std::popcount(vertexUnits) > 1)) {
    AddCaptureStage(paths, kWeightSource);
  }
  if (!flags.lighting) {
    if (flags.reflection) AddCaptureStage(paths, kNormalSource);
    AddCaptureStage(paths, kColorSource);
    if (flags.secondaryColor) AddCaptureStage(paths, kSecondaryColorSource);
  } else {
    AddCaptureStage(paths, kNormalSource);
    if (flags.colorMaterial) AddCaptureStage(paths, kColorSource);
  }
  const uint32_t units = std::min(ctx.textureUnitCounts->MaxTextureUnits, ctx.coordUnitCounts->MaxTextureCoordUnits);
  for (uint32_t unit = 0; unit < units; ++unit) {
    if (HasTarget(ctx, unit)) AddCaptureStage(paths, kTexCoordSource + unit);
  }
  if (flags.vertexBlend && flags.secondStream) {
    AddCaptureStage(paths, kStreamPositionSource);
    if (flags.lighting || ctx.texCoordSources->normalMapGeneration) AddCaptureStage(paths, kStreamNormalSource);
  }
  const EmulatedFeatures features = EmulatedFeaturesOf(ctx);
  const bool polygonStipple = rasterEnables.Has(RasterEnable::kPolygonStipple) &&
                              !fragmentProgramEnables.Has(FragmentProgramEnable::kFragmentShading) &&
                              (ctx.polygon->mode[kFrontFace] == GL_FILL || ctx.polygon->mode[kBackFace] == GL_FILL);
  paths.vetchListMask =
      (polygonStipple ? kVetchReplayDrawsFaces : 0) | (features.lineStipple ? kVetchReplayDrawsLines : 0);
}

// Whether immediate vertices go through the capture rows. Their stages carry no fog coordinate, edge flag or program
// attribute, so a state that draws with one keeps the direct entries; so does a context whose frames the recorder of
// repeated frames may still take part in, since its hand-overs continue an open primitive as register packets.
bool CapturesImmediateVertices(const GlContext& ctx, const DrawFlags& flags) {
  const PathRecords& paths = *G3(ctx).paths;
  if (!paths.captureActive || ctx.path->SoftwareTransformActive) return false;
  if (flags.fogCoordinates || paths.polygonModeUnfilled) return false;
  if (ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) return false;
  const G3DrawEntries* entries = paths.drawEntries;
  return entries == nullptr || entries->vetchEngaged == nullptr || !entries->vetchEngaged(ctx);
}

// Bit n of the engine's input or output word.
constexpr uint32_t BitOf(uint32_t n) { return 1u << n; }
// Inputs that the settings ask for whose attributes the engine's programs do not read by name (input_bits::kLit,
// kTwoSided), and bit 18 with lighting or fog from the fog coordinate. The fog coordinate itself is input 9, which fog
// from coordinates needs whatever the lighting.
constexpr uint32_t kLitOrFogInput = 1u << 18;

// The coordinate word's field of a unit that hands on four components.
constexpr uint32_t FourComponents(uint32_t unit) {
  return output_bits::kFourComponents << output_bits::kComponentBits * unit;
}

// The units whose coordinates the vertex engine hands on.
uint32_t OutputUnits(const GlContext& ctx) {
  if (ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading))
    return ctx.features->fragmentTexCoordUnits;
  uint32_t units = 0;
  const uint32_t limit = std::min(ctx.textureUnitCounts->MaxTextureUnits, ctx.coordUnitCounts->MaxTextureCoordUnits);
  for (uint32_t unit = 0; unit < std::min(limit, kFixedFunctionUnits); ++unit) {
    if (HasTarget(ctx, unit) && ctx.unitTextures->unitTexture[unit] != nullptr) units |= 1u << unit;
  }
  return units;
}

VertexOutputWords ComputeOutputWords(const GlContext& ctx) {
  const FragmentInputEnables& fragmentInputEnables = *ctx.fragmentInputEnables;
  const FogEnables& fogEnables = *ctx.fogEnables;
  const DrawFlags flags = FlagsOf(ctx);
  const bool curvetta = ctx.patchEnables->Has(PatchEnable::kPnTriangles);
  const bool twoSided = flags.lighting && ctx.lighting->TwoSidedLighting;
  VertexOutputWords words;
  words.outputMask = BitOf(input_bits::kPosition) | BitOf(input_bits::kColor);
  if (flags.lighting || curvetta || flags.reflection) words.outputMask |= BitOf(input_bits::kNormal);
  if (flags.lighting) words.outputMask |= BitOf(input_bits::kSecondaryColor) | input_bits::kLit;
  if (twoSided) words.outputMask |= input_bits::kTwoSided;
  const bool fogFromCoordinates =
      ctx.fog->coordinateSource == GL_FOG_COORDINATE_EXT &&
      (fogEnables.Has(FogEnable::kFixedFog) || fragmentInputEnables.Has(FragmentInputEnable::kFragmentProgramFog));
  if (flags.lighting || fogFromCoordinates) words.outputMask |= kLitOrFogInput;
  if (fogFromCoordinates) words.outputMask |= BitOf(input_bits::kFogCoord);
  if (flags.vertexBlend) {
    words.outputMask |= BitOf(input_bits::kWeights);
    if (flags.secondStream) {
      words.outputMask |= BitOf(input_bits::kSecondPosition);
      if (flags.lighting) words.outputMask |= BitOf(input_bits::kSecondNormal);
    }
  }
  if (flags.secondaryColor) words.outputMask |= BitOf(input_bits::kSecondaryColor);

  const uint32_t secondary = BitOf(output_bits::kSecondaryColor);
  words.colorWord = BitOf(output_bits::kPosition) | BitOf(output_bits::kColor);
  if (flags.lighting) {
    if (ctx.lighting->SeparateSpecular) words.colorWord |= secondary;
    if (twoSided) {
      words.colorWord |= secondary | BitOf(output_bits::kBackColor) | BitOf(output_bits::kBackSecondaryColor);
    }
  } else if (flags.secondaryColor) {
    words.colorWord |= secondary;
  }
  if (ctx.point->attenuated) words.colorWord |= BitOf(output_bits::kPointSize);
  if (fogEnables.Has(FogEnable::kFixedFog)) words.colorWord |= secondary;

  uint32_t units = OutputUnits(ctx);
  if (ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram)) {
    if (fragmentInputEnables.Has(FragmentInputEnable::kFragmentProgramFog)) {
      words.textureComponents |= FourComponents(ctx.geometry->fragmentFogUnit);
    }
    // The program's window position is interpolated from the clip position that the engine copies into a free set.
    const uint32_t positionUnit = ctx.fragmentProgram->derived.positionInterpolator;
    if (fragmentInputEnables.Has(FragmentInputEnable::kFragmentProgramPosition) && positionUnit < kFixedFunctionUnits) {
      words.textureComponents |= FourComponents(positionUnit);
    }
  }
  for (uint32_t unit = 0; unit < kFixedFunctionUnits; ++unit) {
    if (((units >> unit) & 1) == 0) continue;
    words.outputMask |= BitOf(input_bits::kFirstUnit + unit);
    words.textureComponents |= FourComponents(unit);
  }
  return words;
}

// The fast paths send positions, and perhaps normals, as register vertices that take every other input from its
// register: only a shader whose other inputs are constants of the stream layout can take them.
uint32_t ShaderFastPath(const GlContext& ctx, uint32_t index) {
  const StreamLayout& layout = G3(ctx).arrayStreams->layout;
  if (layout.count == 0 || !layout.pathAvailable) return kArrayFormatNone;
  for (uint32_t i = 1; i < layout.count; ++i) {
    const StreamInput& input = layout.inputs[i];
    if (input.constant) continue;
    const ArraySource& normal = ctx.arrays->ArrayRecords[kNormalArray];
    const bool normalArray = input.slot == kNormalArray && normal.type == GL_FLOAT && normal.size == 3;
    if (!normalArray || index >= 8) return kArrayFormatNone;
    index += 8;
  }
  return index;
}

// Arrays that no fast path sends.
bool ArraysOutsideFastPaths(const GlContext& ctx) {
  const VertexEnables& vertexEnables = *ctx.vertexEnables;
  if (vertexEnables.Has(VertexEnable::kVertexBlend) && vertexEnables.VertexUnitMask != 0 &&
      ArrayEnabled(ctx, kWeightArray)) {
    return true;
  }
  if (ArrayEnabled(ctx, kFogCoordArray)) return true;
  // The fast paths send no edge flags, which only unfilled polygons show.
  return G3(ctx).paths->polygonModeUnfilled && ArrayEnabled(ctx, kEdgeFlagArray);
}

// The fast path's steps for the normal and colour arrays, where the state reads them; none where no path sends them.
std::optional<uint32_t> NormalAndColorSteps(const GlContext& ctx, bool lighting) {
  const auto& records = ctx.arrays->ArrayRecords;
  uint32_t steps = 0;
  const bool reflection = ctx.texCoordSources->sphereMapGeneration || ctx.texCoordSources->normalMapGeneration;
  const bool normalsCount = lighting || reflection || G3(ctx).paths->curvettaActive;
  if (normalsCount && ArrayEnabled(ctx, kNormalArray)) {
    const ArraySource& normal = records[kNormalArray];
    if (normal.type != GL_FLOAT || normal.size != 3) return std::nullopt;
    steps += 8;
  }
  const bool colorsCount = !lighting || ctx.colorEnables->Has(ColorEnable::kColorMaterial);
  if (colorsCount && ArrayEnabled(ctx, kColorArray)) {
    const ArraySource& color = records[kColorArray];
    if (color.type == GL_UNSIGNED_BYTE && color.size == 4) {
      steps += 2;
    } else if (color.type == GL_FLOAT && color.size == 3) {
      steps += 4;
    } else if (color.type == GL_FLOAT && color.size == 4) {
      steps += 6;
    } else {
      return std::nullopt;
    }
  }
  return steps;
}

// The same for the coordinates: the fast paths send unit 0's alone, as two floats.
std::optional<uint32_t> TexCoordSteps(const GlContext& ctx) {
  const bool programmed = ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading);
  const uint32_t programUnits = ctx.features->fragmentTexCoordUnits;
  uint32_t steps = 0;
  // Unit 0's array counts while it gives a coordinate that generation does not replace.
  const bool unit0Used = programmed ? (programUnits & 1) != 0 : HasTarget(ctx, 0) && !GeneratesAll(ctx, 0);
  if (unit0Used && ArrayEnabled(ctx, kTexCoordArray)) {
    const ArraySource& coordinates = ctx.arrays->ArrayRecords[kTexCoordArray];
    if (coordinates.type != GL_FLOAT || coordinates.size != 2) return std::nullopt;
    steps += 16;
  }
  for (uint32_t unit = 1; unit < kFixedFunctionUnits; ++unit) {
    if (HasTarget(ctx, unit) && ArrayEnabled(ctx, kTexCoordArray + unit)) return std::nullopt;
    const bool used =
        programmed ? ((programUnits >> unit) & 1) != 0 : HasTarget(ctx, unit) && !HasGeneration(ctx, unit);
    if (used) return std::nullopt;
  }
  return steps;
}

}  // namespace

bool G3SelectTransformPath(GlContext& ctx) {
  PathRecords& paths = *G3(ctx).paths;
  PathState& path = *ctx.path;
  // Only the engine's validation keeps these two up to date; the software pipeline's would find out too late.
  if (path.SoftwareTransformActive) {
    CallIfSet(ctx.layerValidation->ChooseRasterPath, ctx);
    paths.texturesReady = G3TexturesReady(ctx);
  }
  if (ChipCanTransform(ctx)) {
    if (!path.SoftwareTransformActive) return false;
    path.SoftwareTransformActive = false;
    paths.softwarePathMarker = false;
    paths.vertexProgramReselect = true;
    G3SelectFixedFunctionVertexProgram(ctx);
    if (path.SoftwareTransformActive) return true;
    CallIfSet(ctx.layerValidation->EmitPerDrawState, ctx);
    return false;
  }
  if (path.SoftwareTransformActive) return true;
  paths.softwarePathMarker = true;
  CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
  ctx.vertexProcs->ColorProc(ctx);
  ctx.vertexBuffer->count = 0;
  // The installer follows the staging flag: the way back to the engine starts from the direct entries, and the
  // staging entries return with the next validation that finds patches still on.
  paths.vertexBufferPathActive = false;
  ctx.layerValidation->InstallImmediateDispatch = G3InstallTclImmediateDispatch;
  path.SoftwareTransformActive = true;
  return true;
}

void G3SelectRenderProcs(GlContext& ctx) {
  PathRecords& paths = *G3(ctx).paths;
  const DrawFlags flags = FlagsOf(ctx);
  if (paths.vertexBufferPathActive) {
    SelectStagingProcs(ctx, flags);
    G3InstallStagingDrawEntries(ctx);
  } else if (CapturesImmediateVertices(ctx, flags)) {
    G3InstallCaptureEntries(ctx);
  } else {
    G3InstallDirectDrawEntries(ctx);
  }
  if (paths.captureActive) SelectCaptureStages(ctx, flags);
}

void G3SelectArrayFastPath(GlContext& ctx) {
  PathRecords& paths = *G3(ctx).paths;
  paths.arrayFormatIndex = kArrayFormatNone;
  if (ctx.feedback->RenderMode != GL_RENDER || !ArrayEnabled(ctx, kVertexArray)) return;
  const ArraySource& position = ctx.arrays->ArrayRecords[kVertexArray];
  if (position.size != 3 || (position.type != GL_FLOAT && position.type != GL_DOUBLE)) return;
  const uint32_t index = position.type == GL_DOUBLE ? 1 : 0;
  if (ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading) && !ctx.path->SoftwareTransformActive) {
    paths.arrayFormatIndex = ShaderFastPath(ctx, index);
    return;
  }
  if (ArraysOutsideFastPaths(ctx)) return;

  const bool lighting = ctx.lightingEnables->Has(LightingEnable::kLighting);
  const std::optional<uint32_t> attributes = NormalAndColorSteps(ctx, lighting);
  if (!attributes) return;
  if (!lighting && ArrayEnabled(ctx, kSecondaryColorArray) && SecondaryColorWithoutLighting(ctx)) return;
  const std::optional<uint32_t> coordinates = TexCoordSteps(ctx);
  if (!coordinates) return;
  const bool blending = ctx.vertexEnables->Has(VertexEnable::kVertexBlend);
  if (blending && paths.blend.blendClass > 1 && ArrayEnabled(ctx, kVertexArray + 1)) return;
  if (FogCoordinates(ctx)) return;
  paths.arrayFormatIndex = index + *attributes + *coordinates;
}

void G3ResetHardwareState(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  PathRecords& paths = *state.paths;
  const VertexOutputWords words = ComputeOutputWords(ctx);
  if (words == paths.outputs && !paths.vertexProgramReselect) return;
  paths.outputs = words;
  state.layerDirty |= G3_DIRTY_VERTEX_FORMAT;
  // Vertices that the processor transformed, and shaders, bring stream lists of their own.
  if (!ctx.path->SoftwareTransformActive && !ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) {
    G3SetupTclOutputStreams(ctx);
  }
  G3AssignVertexInputSlots(ctx);
  G3RouteInterpolators(ctx);
  paths.vertexProgramReselect = false;
}

void G3EmitCurrentAttributes(GlContext& ctx) {
  using namespace vertex_input;
  CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
  const CurrentAttributes& current = *ctx.current;
  constexpr uint32_t kWords = 65;
  PacketWriter stream = ReservePackets(ctx, kWords);
  // Through a cursor of its own, which none of the stores moves, where each packet would read the stream's back.
  uint32_t* cursor = stream.Position();
  PacketWriter out(cursor);
  out.Write(kNormal, current.normals[0]);
  out.Write(kStreamNormal, current.normals[1]);
  out.Write(kColor, current.color);
  for (uint32_t unit = 0; unit < kFixedFunctionUnits; ++unit) {
    out.Write(TexCoord(unit), current.texCoords[unit]);
  }
  for (uint32_t weight = 0; weight < 4; ++weight) {
    out.Write(Weight(weight), current.weights[weight]);
  }
  out.Write(kEdgeFlag, uint32_t{current.edgeFlag != 0});
  out.Write(G3FogCoordRegister(ctx), std::fabs(current.fogCoord));
  stream.Skip(static_cast<size_t>(cursor - stream.Position()));
}

}  // namespace zrv::gl
