/*
 * Switches and reads the capabilities of glEnable, glDisable and glIsEnabled. Most are a bit in
 * one of several words; VisitCapability finds it by table row or number range, then hands word,
 * bit and reaction to a visitor. SwitchCapability passes a visitor that stores the bit and then
 * runs the reaction; CoreReadCapability passes one that only looks. Reactions run after the store
 * because some read the new bits to derive further state, such as fixed fog or vertex shading, and
 * they mark what has to be validated again. Client arrays and the occlusion test are handled
 * before the search.
 */
#include "opengl/core/state/enable.h"

#include <algorithm>
#include <concepts>

#include "opengl/base/call_if_set.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/current_context.h"
#include "opengl/base/limits.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/part_marks.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/core/state/entries.h"
#include "opengl/core/transform/lighting.h"
#include "opengl/core/transform/viewport.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/state/active_texture.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dirty_bit_c.h"
#include "opengl/state/dirty_parts.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/eval_state.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/fixed_function_key.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/layer_query_slots.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_parts.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/patch_enables.h"
#include "opengl/state/path_state.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/program_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_path_settings.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {
namespace {

using A = DirtyBitA;
using B = DirtyBitB;

// Runs after a capability's bit has changed.
using Reaction = void (*)(GlContext&, bool on);

// Turns a list of dirty groups into a plain function with the signature of Reaction, so that a
// table row can hold it as a pointer.
template <auto... kGroups>
void Marks(GlContext& ctx, bool) {
  CoreMarkDirty(ctx, kGroups...);
}

// Also records that the context has used more than the simple features. Turning the capability off
// does not set the flag back here, so one use is enough to change it for later drawing.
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
    // With lighting off the vertices show the current colour itself, so it has to be delivered
    // again.
    CoreReapplyCurrentColor(ctx);
  }
  ctx.dirty->DirtyLightingParts |= LightingPart::kModel;
  CoreUpdateMaterialShortcut(ctx);
  CoreUpdateColorDispatch(ctx);
}

void SwitchColorMaterial(GlContext& ctx, bool on) {
  CoreMarkDirty(ctx, A::kLighting);
  // While the hardware lights, the last colour may not have reached the material yet.
  if (!on && ctx.vertexPathSettings->FastTclEnabled && !ctx.path->SoftwareTransformActive) {
    CoreMarkDirty(ctx, A::kMaterial);
    CoreReapplyCurrentColor(ctx);
  }
  // The place of this step matters. A colour reapplied on turning off goes out before the
  // procedure is picked again; one reapplied on turning on goes out after it, with the procedure
  // for the new setting in place.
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
  // Needed only while lighting is on; if it is off, SwitchLighting marks the same group when it
  // comes on.
  if (ctx.lightingEnables->Has(LightingEnable::kLighting)) CoreMarkDirty(ctx, A::kLighting);
  CoreMarkDirty(ctx, A::kGeneral);
}

void SwitchColorSum(GlContext& ctx, bool) {
  CoreUpdateRasterFeatures(ctx);
  CoreMarkDirty(ctx, A::kLighting);
}

void SwitchVertexShading(GlContext& ctx, bool) {
  Flags<VertexProgramEnable>& flags = ctx.vertexProgramEnables->flags;
  // This bit is derived: vertex shading is on while a vertex program or a vertex shader is.
  // Turning one off with the other still on leaves it set. It is brought up to date before
  // SelectCurrentShader runs.
  flags.Set(VertexProgramEnable::kVertexShading,
            flags.Any({VertexProgramEnable::kVertexProgram, VertexProgramEnable::kVertexShader}));
  ctx.procs->SelectCurrentShader(ctx);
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

void MirrorTargets(TextureEnables& enables, uint32_t unit) {
  // Keeps the generation bits of the coordinate word and replaces its target bits with those of
  // the image word. If the first holds kGenS and an old kTexture1D and the second kTexture2D, the
  // result is kGenS and kTexture2D.
  enables.TexCoordUnitEnables[unit] = (enables.TexCoordUnitEnables[unit] & UnitEnable::kAnyGen) |
                                      (enables.TexImageUnitEnables[unit] & UnitEnable::kAnyTarget);
}

void SwitchFragmentProgram(GlContext& ctx, bool on) {
  ctx.fixedFunctionKey->state.Set(FixedFunctionBit::kFragmentProgram, on);
  ctx.procs->FollowFragmentEnables(ctx);
  CoreMarkFragmentProgram(ctx, FragmentProgramPart::kAll);
  // While the program was on, SwitchTextureTarget left the coordinate words alone, so their
  // targets may be out of date. All slots are mirrored now, and the active units are marked as
  // switched.
  if (!on) {
    for (uint32_t unit = 0; unit < kTextureUnitSlots; ++unit) MirrorTargets(*ctx.textureEnables, unit);
    MarkUnitsSwitched(ctx, LowBits(ctx.textureUnitCounts->MaxActiveTextureUnits));
  }
  CoreMarkDirty(ctx, A::kGeneral);
}

void SwitchFragmentShader(GlContext& ctx, bool) {
  // While a fragment program is on it takes precedence, and switching the shader leaves the
  // program parts unmarked.
  if (!ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram))
    CoreMarkFragmentProgram(ctx, FragmentProgramPart::kAll);
  ctx.procs->FollowFragmentShaderEnable(ctx);
  CoreMarkDirty(ctx, A::kGeneral);
}

void SwitchTexGen(GlContext& ctx, bool) { CoreMarkTexGenUnits(ctx, 1u << ctx.activeTexture->ActiveTextureUnit); }

// A fragment program names its own targets, so the enables mean nothing to the vertex side while one is on.
template <bool kGeneratesWithNormals = false>
void SwitchTextureTarget(GlContext& ctx, bool on) {
  const uint32_t unit = ctx.activeTexture->ActiveTextureUnit;
  const bool fixedPath = !ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram);
  if (fixedPath) MirrorTargets(*ctx.textureEnables, unit);
  // A high-water mark: enabling a target on unit 3 raises it to at least 4, and disabling one does
  // not lower it.
  if (on) ctx.features->EnabledUnitLimit = std::max(ctx.features->EnabledUnitLimit, unit + 1);
  // Turning a target off under a fragment program changes nothing that is in use;
  // SwitchFragmentProgram catches up when the program goes off.
  if (!on && !fixedPath) return;

  // True for cube maps only. Their coordinates can be generated from normals, so the lighting
  // group is marked along with the unit.
  if (kGeneratesWithNormals) CoreMarkDirty(ctx, A::kLighting);
  MarkUnitsSwitched(ctx, 1u << unit);
}

// The words that hold the capabilities, each in the record of the part of the pipeline that reads it.
enum class Word : uint8_t {
  kFragment,
  kFog,
  kRaster,
  kLighting,
  kColor,
  kTransform,
  kVertex,
  kPatch,
  kVertexProgram,
  kFragmentProgram,
  // The last two words exist once per texture unit; ActiveUnitWord picks the one of the active
  // unit.
  kTexCoordUnit,
  kTexImageUnit,
};

// One capability: its name, its word and bit there, and what follows a change.
struct Capability {
 private:
  // Every public constructor delegates here; it comes first so that it is defined where they name it.
  template <typename Bit>
  constexpr Capability(GLenum n, Word w, Bit b, Reaction r) : name(n), word(w), bit(ToUnderlying(b)), react(r) {}

 public:
  // The type of the bit chooses the word, so a row of the table cannot pair a bit with a word it
  // does not belong to.
  constexpr Capability(GLenum name, FragmentEnable bit, Reaction react)
      : Capability(name, Word::kFragment, bit, react) {}
  constexpr Capability(GLenum name, FogEnable bit, Reaction react) : Capability(name, Word::kFog, bit, react) {}
  constexpr Capability(GLenum name, RasterEnable bit, Reaction react) : Capability(name, Word::kRaster, bit, react) {}
  constexpr Capability(GLenum name, LightingEnable bit, Reaction react)
      : Capability(name, Word::kLighting, bit, react) {}
  constexpr Capability(GLenum name, ColorEnable bit, Reaction react) : Capability(name, Word::kColor, bit, react) {}
  constexpr Capability(GLenum name, TransformEnable bit, Reaction react)
      : Capability(name, Word::kTransform, bit, react) {}
  constexpr Capability(GLenum name, VertexEnable bit, Reaction react) : Capability(name, Word::kVertex, bit, react) {}
  constexpr Capability(GLenum name, PatchEnable bit, Reaction react) : Capability(name, Word::kPatch, bit, react) {}
  constexpr Capability(GLenum name, VertexProgramEnable bit, Reaction react)
      : Capability(name, Word::kVertexProgram, bit, react) {}
  constexpr Capability(GLenum name, FragmentProgramEnable bit, Reaction react)
      : Capability(name, Word::kFragmentProgram, bit, react) {}
  // UnitEnable serves two words: the generation bits live in the coordinate word and the targets
  // in the image word. kGenS therefore goes to kTexCoordUnit and kTexture2D to kTexImageUnit.
  constexpr Capability(GLenum name, UnitEnable bit, Reaction react)
      : Capability(name, Flags(bit).Has(UnitEnable::kAnyGen) ? Word::kTexCoordUnit : Word::kTexImageUnit, bit, react) {}

  GLenum name;
  Word word;
  // Held as a plain number so that all rows have one type; VisitRow turns it back into the
  // enumerator of its word.
  uint32_t bit;
  Reaction react;
};

// One row for each capability with a named bit of its own. Lights, clip planes and evaluator maps
// are numbered ranges and are found by arithmetic in VisitCapability. A new row needs a bit, whose
// type fixes the word, and a reaction that marks whatever depends on it.
constexpr Capability kCapabilities[] = {
    {GL_ALPHA_TEST, FragmentEnable::kAlphaTest, Marks<B::kAlphaTest>},
    {GL_BLEND, FragmentEnable::kBlend, Marks<B::kBlend>},
    {GL_INDEX_LOGIC_OP, FragmentEnable::kIndexLogicOp, Marks<A::kGeneral>},
    {GL_COLOR_LOGIC_OP, FragmentEnable::kColorLogicOp, Marks<B::kBlend>},
    {GL_DITHER, FragmentEnable::kDither, Marks<B::kBlend, A::kGeneral>},
    {GL_LIGHTING, LightingEnable::kLighting, SwitchLighting},
    {GL_COLOR_MATERIAL, ColorEnable::kColorMaterial, SwitchColorMaterial},
    {GL_POINT_SMOOTH, RasterEnable::kPointSmooth, MarksAdvancedFeature<A::kPoint, A::kGeneral>},
    {GL_POINT_SPRITE_NV, RasterEnable::kPointSprite, MarksAdvancedFeature<A::kPoint, A::kGeneral>},
    {GL_LINE_SMOOTH, RasterEnable::kLineSmooth, MarksAdvancedFeature<A::kLine, A::kGeneral>},
    {GL_LINE_STIPPLE, RasterEnable::kLineStipple, MarksAdvancedFeature<A::kLine>},
    {GL_POLYGON_SMOOTH, RasterEnable::kPolygonSmooth, Marks<A::kPolygon, A::kGeneral>},
    {GL_POLYGON_STIPPLE, RasterEnable::kPolygonStipple, MarksAdvancedFeature<A::kPolygon>},
    {GL_CULL_FACE, RasterEnable::kCullFace, Marks<A::kPolygon, A::kCull>},
    {GL_POLYGON_OFFSET_POINT, RasterEnable::kPolygonOffsetPoint, Marks<A::kPoint, A::kGeneral>},
    {GL_POLYGON_OFFSET_LINE, RasterEnable::kPolygonOffsetLine, Marks<A::kLine, A::kGeneral>},
    {GL_POLYGON_OFFSET_FILL, RasterEnable::kPolygonOffsetFill, Marks<A::kPolygon, A::kGeneral>},
    {GL_MULTISAMPLE, FragmentEnable::kMultisample, Marks<B::kMultisample, A::kGeneral>},
    {GL_SAMPLE_ALPHA_TO_COVERAGE, FragmentEnable::kSampleAlphaToCoverage, Marks<B::kMultisample, A::kGeneral>},
    {GL_SAMPLE_ALPHA_TO_ONE, FragmentEnable::kSampleAlphaToOne, Marks<B::kMultisample, A::kGeneral>},
    {GL_SAMPLE_COVERAGE, FragmentEnable::kSampleCoverage, Marks<B::kMultisample, A::kGeneral>},
    {GL_DEPTH_TEST, FragmentEnable::kDepthTest, SwitchDepthTest},
    {GL_FOG, FogEnable::kFog, SwitchFog},
    {GL_SCISSOR_TEST, FragmentEnable::kScissorTest, SwitchScissorTest},
    {GL_STENCIL_TEST, FragmentEnable::kStencilTest, SwitchStencilTest},
    {GL_NORMALIZE, TransformEnable::kNormalize, Marks<A::kLighting, A::kGeneral>},
    {GL_AUTO_NORMAL, VertexEnable::kAutoNormal, Marks<A::kGeneral>},
    {GL_VERTEX_BLEND_ARB, VertexEnable::kVertexBlend, SwitchVertexBlend},
    {GL_COLOR_SUM_EXT, ColorEnable::kColorSum, SwitchColorSum},
    {GL_RESCALE_NORMAL, TransformEnable::kRescaleNormal, Marks<A::kLighting>},
    {GL_WEIGHT_SUM_UNITY_ARB, VertexEnable::kWeightSumUnity, Marks<A::kVertexBlend, A::kGeneral>},
    {GL_PN_TRIANGLES_ZRV, PatchEnable::kPnTriangles, MarksAdvancedFeature<A::kCurvetta, A::kGeneral>},
    {GL_VERTEX_PROGRAM_ARB, VertexProgramEnable::kVertexProgram, SwitchVertexShading},
    {GL_VERTEX_SHADER_EXT, VertexProgramEnable::kVertexShader, SwitchVertexShading},
    {GL_FRAGMENT_PROGRAM_ARB, FragmentProgramEnable::kFragmentProgram, SwitchFragmentProgram},
    {GL_FRAGMENT_SHADER_ZRV, FragmentProgramEnable::kFragmentShader, SwitchFragmentShader},
    {GL_VERTEX_PROGRAM_POINT_SIZE_ARB, VertexProgramEnable::kVertexProgramPointSize,
     Marks<A::kPoint, A::kVertexShader, A::kGeneral>},
    {GL_VERTEX_PROGRAM_TWO_SIDE_ARB, VertexProgramEnable::kVertexProgramTwoSide, SwitchVertexProgramTwoSide},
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

const Capability* Find(GLenum name) {
  const auto* row = std::ranges::find(kCapabilities, name, &Capability::name);
  return row == std::end(kCapabilities) ? nullptr : row;
}

// Null when the active unit has no such word.
Flags<UnitEnable>* ActiveUnitWord(GlContext& ctx, Word word) {
  // The two limits are separate. If there were 8 coordinate units and 16 image units, unit 10
  // would have an image word but no coordinate word, and switching its texture generation would be
  // an error.
  const uint32_t unit = ctx.activeTexture->ActiveTextureUnit;
  if (word == Word::kTexCoordUnit) {
    return unit < ctx.coordUnitCounts->MaxTextureCoordUnits ? &ctx.textureEnables->TexCoordUnitEnables[unit] : nullptr;
  }
  return unit < ctx.textureUnitCounts->MaxTextureImageUnits ? &ctx.textureEnables->TexImageUnitEnables[unit] : nullptr;
}

// Calls visit(word, bit, react) with the word of a row and its bit in the word's own type.
template <typename Visitor>
void VisitRow(GlContext& ctx, const Capability& row, Visitor visit) {
  // The argument serves only for its type: row.bit is cast to the enumeration of that word, so the
  // visitor gets a matching pair.
  const auto as = [&row]<typename Bit>(Flags<Bit>&) { return static_cast<Bit>(row.bit); };
  // A context whose extensions do not name a patch, program or shader capability knows it no more than any other name.
  const auto visitOffered = [&](auto& record) {
    // Queries pass through here as well, so glIsEnabled records the same error for a capability
    // that is not offered.
    if (!record.offered.Has(as(record.flags))) return IcdSetGlError(GL_INVALID_ENUM);
    return visit(record.flags, as(record.flags), row.react);
  };
  switch (row.word) {
    case Word::kFragment: return visit(ctx.fragmentEnables->flags, as(ctx.fragmentEnables->flags), row.react);
    case Word::kFog: return visit(ctx.fogEnables->flags, as(ctx.fogEnables->flags), row.react);
    case Word::kRaster: return visit(ctx.rasterEnables->flags, as(ctx.rasterEnables->flags), row.react);
    case Word::kLighting: return visit(ctx.lightingEnables->flags, as(ctx.lightingEnables->flags), row.react);
    case Word::kColor: return visit(ctx.colorEnables->flags, as(ctx.colorEnables->flags), row.react);
    case Word::kTransform: return visit(ctx.transformEnables->flags, as(ctx.transformEnables->flags), row.react);
    case Word::kVertex: return visit(ctx.vertexEnables->flags, as(ctx.vertexEnables->flags), row.react);
    case Word::kPatch: return visitOffered(*ctx.patchEnables);
    case Word::kVertexProgram: return visitOffered(*ctx.vertexProgramEnables);
    case Word::kFragmentProgram: return visitOffered(*ctx.fragmentProgramEnables);
    case Word::kTexCoordUnit:
    case Word::kTexImageUnit: {
      Flags<UnitEnable>* word = ActiveUnitWord(ctx, row.word);
      return word ? visit(*word, static_cast<UnitEnable>(row.bit), row.react) : IcdSetGlError(GL_INVALID_OPERATION);
    }
  }
}

// Finds where a capability is kept and calls visit(word, bit, react); records the error when it is nowhere.
template <typename Visitor>
void VisitCapability(GlContext& ctx, GLenum name, Visitor visit) {
  if (const Capability* row = Find(name)) return VisitRow(ctx, *row, visit);

  VertexEnables& vertexEnables = *ctx.vertexEnables;
  // Unsigned subtraction lets one comparison test both ends of the range, since a name below
  // GL_LIGHT0 wraps to a large number. GL_LIGHT0 + 3 gives the bit 1u << 3.
  if (const uint32_t light = name - GL_LIGHT0; light < kMaxLights) {
    return visit(ctx.lightingEnables->LightEnables, 1u << light, Marks<A::kLighting>);
  }
  if (const uint32_t plane = name - GL_CLIP_PLANE0; plane < kMaxClipPlanes) {
    // The reaction has to know the plane, so it is a capturing lambda and cannot be a Reaction
    // pointer; the visitors take it as auto, which accepts both.
    return visit(ctx.transformEnables->ClipPlaneEnables, 1u << plane, [plane](GlContext& context, bool) {
      CoreMarkClipPlanes(context, 1u << plane);
      CoreMarkDirty(context, A::kGeneral);
    });
  }
  if (const uint32_t map = name - GL_MAP1_COLOR_4; map < kEvalMapCount) {
    return visit(vertexEnables.Map1Enables, 1u << map, Marks<A::kGeneral>);
  }
  if (const uint32_t map = name - GL_MAP2_COLOR_4; map < kEvalMapCount) {
    return visit(vertexEnables.Map2Enables, 1u << map, Marks<A::kGeneral>);
  }
  IcdSetGlError(GL_INVALID_ENUM);
}

// IsSet and Store each come in two forms, for typed flags and for plain integer words such as
// LightEnables, so that one generic visitor can serve both.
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
    // Samples that passed before the test began must not count, so the present total is kept as
    // the starting point.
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
  // GL numbers these names in one run, so a range test finds them. The installed client-state
  // entry does the work, with its own checks and errors.
  if (IsClassicArray(name))
    return (on ? ctx.immediate->glEnableClientState : ctx.immediate->glDisableClientState)(name);
  if (name == GL_OCCLUSION_TEST_HP) return SwitchOcclusionTest(ctx, on);

  VisitCapability(ctx, name, [&](auto& word, auto bit, auto react) {
    // A call that changes nothing skips the reaction and its dirty marks. GL_RESCALE_NORMAL is the
    // exception and marks lighting on repeated calls too.
    if (IsSet(word, bit) == on && name != GL_RESCALE_NORMAL) return;
    // Stored first, because reactions such as SwitchVertexShading and SwitchTextureTarget read the
    // words they follow.
    Store(word, bit, on);
    react(ctx, on);
  });
}

}  // namespace

void CoreCollectSoftwareOcclusion(GlContext& ctx) {
  FeatureState& features = *ctx.features;
  // Only whether any sample passed is kept, not how many. With a start of 100 and a total of 130
  // the result becomes 1 and the start 130; a second call without new samples leaves the result at
  // 1.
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
  // Arrays are tried first, because CoreIsArrayEnabled answers a name it does not know without an
  // error, whereas the search that follows records one.
  std::optional<bool> enabled = CoreIsArrayEnabled(ctx, capability);
  if (!enabled) VisitCapability(ctx, capability, [&](auto& word, auto bit, auto) { enabled = IsSet(word, bit); });
  return enabled;
}

void CoreUpdateRasterFeatures(GlContext& ctx) {
  FogEnables& fogEnables = *ctx.fogEnables;
  LightingEnables& lightingEnables = *ctx.lightingEnables;
  // Fixed fog needs GL_FOG enabled and no fragment program. It is set before the raster word
  // below, which copies it. Nothing is marked dirty in this function, so callers have to do that
  // themselves.
  fogEnables.flags.Set(
      FogEnable::kFixedFog,
      fogEnables.Has(FogEnable::kFog) && !ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram));

  const bool lit = lightingEnables.Has(LightingEnable::kLighting);
  // Both bits are needed: the two-side setting has no effect without a vertex program.
  const bool twoSidedProgram = ctx.vertexProgramEnables->flags.All(
      {VertexProgramEnable::kVertexProgram, VertexProgramEnable::kVertexProgramTwoSide});
  Flags<RasterFeature>& features = ctx.features->RasterFeatureWord;
  features.Set(RasterFeature::kFog, fogEnables.Has(FogEnable::kFixedFog));
  features.Set(RasterFeature::kTwoSidedColor, (lit && ctx.lighting->TwoSidedLighting) || twoSidedProgram);
  // The secondary colour is added either for separate specular, which counts only while lighting
  // is on, or on direct request.
  features.Set(RasterFeature::kColorSum,
               (lit && ctx.lighting->SeparateSpecular) || ctx.colorEnables->Has(ColorEnable::kColorSum));
}

// Fog and the secondary colour travel together, so fog changes what lighting has to deliver.
void CoreUpdateFixedFog(GlContext& ctx) {
  const FogEnables& fogEnables = *ctx.fogEnables;
  // Read before CoreUpdateRasterFeatures derives it again. If GL_FOG is enabled under a fragment
  // program, the value is false before and after, and the function returns without marking
  // anything.
  const bool before = fogEnables.Has(FogEnable::kFixedFog);
  CoreUpdateRasterFeatures(ctx);
  if (fogEnables.Has(FogEnable::kFixedFog) == before) return;

  CoreMarkDirty(ctx, A::kFog);
  if (ctx.path->SoftwareTransformActive) CoreMarkDirty(ctx, A::kGeneral);  // the vertices need a fog factor
  if (ctx.colorEnables->Has(ColorEnable::kColorSum) || ctx.lightingEnables->Has(LightingEnable::kLighting) ||
      ctx.fragmentInputEnables->flags.Any(
          {FragmentInputEnable::kFragmentShaderInForce, FragmentInputEnable::kCombinerSecondaryColor})) {
    CoreMarkDirty(ctx, A::kLighting);
  }
  CoreMarkDirty(ctx, A::kGeneral);
}

void CoreUpdateColorDispatch(GlContext& ctx) {
  const bool hardwareTransforms =
      ctx.vertexPathSettings->FastTclEnabled && !ctx.path->SoftwareTransformActive && !ctx.path->ForceSoftwareTransform;
  // On the software path, or when the layer has no such procedure, litColorWord keeps its old
  // value.
  if (!hardwareTransforms || !ctx.layerValidation->InstallColorDispatch) return;

  const bool lit =
      ctx.lightingEnables->Has(LightingEnable::kLighting) || ctx.colorEnables->Has(ColorEnable::kColorMaterial);
  // The entries are installed again only when the answer changes: turning on colour material while
  // lighting is already on keeps it true and installs nothing.
  if (StoreIfChanged(ctx.immediate->litColorWord, lit)) ctx.layerValidation->InstallColorDispatch(ctx, true);
}

void InstallEnableEntries(DispatchTable& table) {
  table.glEnable = CoreEnable;
  table.glDisable = CoreDisable;
  table.glIsEnabled = CoreIsEnabled;
}

}  // namespace zrv::gl
