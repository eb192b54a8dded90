/*
 * Copies server state between a context and an AttribEntry, one attribute group at a time, driven
 * by the kGroups table. Saving takes all the capability words and the feature record whatever the
 * mask says, then the records of the groups that the mask names. Restoring walks the same table:
 * for each saved group it puts back the capabilities listed in its row, then calls the row's
 * restore function, which writes the records and marks or recomputes what hangs on them. Restore
 * functions therefore find their group's capabilities already live, and the order of the rows is
 * the order of the writes.
 */
#include "opengl/core/state/attrib_groups.h"

#include <algorithm>
#include <bit>

#include "opengl/base/call_if_set.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/empty_proc.h"
#include "opengl/base/limits.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/part_marks.h"
#include "opengl/context/state_change.h"
#include "opengl/core/state/attrib_entry.h"
#include "opengl/core/state/draw_buffers.h"
#include "opengl/core/state/enable.h"
#include "opengl/core/state/fragment_ops.h"
#include "opengl/core/transform/lighting.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/core/transform/viewport.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dirty_bit_c.h"
#include "opengl/state/dirty_parts.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/eval_state.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/fixed_function_key.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/list_state.h"
#include "opengl/state/path_state.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/point_state.h"
#include "opengl/state/polygon_stipple_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/scissor_state.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_unit_keys.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_blend_state.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_path_settings.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/state/viewport_correction.h"
#include "opengl/state/viewport_state.h"

namespace zrv::gl {
namespace {

using A = DirtyBitA;
using B = DirtyBitB;

// For a group that is one record of the context.
template <auto kLive, auto kSaved>
void Save(GlContext& ctx, AttribEntry& entry) {
  // kLive is a context member that points to a record and kSaved a record inside the entry, so
  // this copies the contents, not the pointer.
  entry.*kSaved = *(ctx.*kLive);
}

// The marks are template arguments. With none, as for the accumulation buffer and the hints, the
// fold is empty and the copy is all that happens.
template <auto kLive, auto kSaved, auto... kGroups>
void Restore(GlContext& ctx, const AttribEntry& entry) {
  *(ctx.*kLive) = entry.*kSaved;
  (CoreMarkDirty(ctx, kGroups), ...);
}

// The draw buffers are a record of their own, so this group fills two members of the entry and
// cannot use the plain Save.
void SaveColorBuffer(GlContext& ctx, AttribEntry& entry) {
  entry.colorBuffer = *ctx.colorBuffer;
  entry.drawBuffers = *ctx.drawBuffers;
}

void RestoreColorBuffer(GlContext& ctx, const AttribEntry& entry) {
  *ctx.colorBuffer = entry.colorBuffer;
  CoreStoreColorMask(ctx, entry.colorBuffer.savedColorMask);
  // DirtyGroups is a second set of marks beside those of CoreMarkDirty. The alpha test is noted in
  // both, as the stencil test is in RestoreStencil.
  ctx.dirty->DirtyGroups |= DirtyGroup::kAlphaTest;
  CoreMarkDirty(ctx, B::kAlphaTest, B::kBlend, B::kColorMask);
  CoreRestoreDrawBuffers(ctx, entry.drawBuffers);

  // The restored state may be one that the hardware can transform for again.
  if (ctx.drawable && ctx.path->SoftwareTransformActive && ctx.vertexPathSettings->FastTclEnabled)
    ctx.validation->ValidateProc(ctx);
}

void SaveCurrent(GlContext& ctx, AttribEntry& entry) {
  // The layer may hold attribute values that have not reached ctx.current yet. Copying before this
  // call would save older values.
  CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
  entry.current = *ctx.current;
  entry.raster = *ctx.raster;
}

void RestoreCurrent(GlContext& ctx, const AttribEntry& entry) {
  // Values that the layer still holds would otherwise overwrite the restored ones later.
  CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
  *ctx.current = entry.current;
  *ctx.raster = entry.raster;
  // The raster position is written back without a mark of its own.
  CoreMarkDirty(ctx, B::kCurrentAttributes);
}

// Shared by the GL_ENABLE_BIT and GL_LIGHTING_BIT restores. The steps take nothing but the
// context, so the restored words and records must be in place before the call. Reapplying the
// current colour is left to the callers, because they do it under different conditions.
void ApplyRestoredLighting(GlContext& ctx) {
  CoreUpdateRasterFeatures(ctx);
  CorePickColorMaterialProc(ctx);
  CoreMarkAllLightingParts(ctx);
  CoreUpdateMaterialShortcut(ctx);
  CoreUpdateColorDispatch(ctx);
}

void RestoreEnableWords(GlContext& ctx, const AttribEntry& entry) {
  const SavedEnables& saved = entry.enables;
  *ctx.fragmentEnables = saved.fragment;
  *ctx.fogEnables = saved.fog;
  *ctx.rasterEnables = saved.raster;
  *ctx.lightingEnables = saved.lighting;
  *ctx.colorEnables = saved.color;
  *ctx.transformEnables = saved.transform;
  *ctx.textureEnables = saved.texture;
  // The weight array follows client state, the combiners' secondary colour the texture environments, and what is
  // offered the context's extensions.
  const bool weightArray = ctx.vertexEnables->Has(VertexEnable::kWeightArray);
  // This bit and the weight array bit must be read before the copies below overwrite their words.
  const bool combinerSecondaryColor = ctx.fragmentInputEnables->Has(FragmentInputEnable::kCombinerSecondaryColor);
  *ctx.vertexEnables = saved.vertex;
  // Puts the live bit back over the saved one: if the array is on now and was off at the push, it
  // stays on. CorePopClientAttrib is what restores it.
  ctx.vertexEnables->flags.Set(VertexEnable::kWeightArray, weightArray);
  // In these three records only the flags are taken from the entry. Anything else they hold stays
  // as this context has it, which matters when the entry was filled from another context.
  ctx.patchEnables->flags = saved.patch.flags;
  ctx.vertexProgramEnables->flags = saved.vertexProgram.flags;
  ctx.fragmentProgramEnables->flags = saved.fragmentProgram.flags;
  *ctx.fragmentInputEnables = saved.fragmentInput;
  ctx.fragmentInputEnables->flags.Set(FragmentInputEnable::kCombinerSecondaryColor, combinerSecondaryColor);

  // The key repeats the fragment program capability, so it is set from the flags restored above
  // and has to follow them.
  ctx.fixedFunctionKey->state.Set(FixedFunctionBit::kFragmentProgram,
                                  ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram));
  // The number of blend units is derived from the restored mask: 0b0101 gives 2. The transform and
  // modelview marks are set only when that number differs from the stored one, so a restore that
  // keeps it avoids this work.
  if (StoreIfChanged<uint32_t>(ctx.vertexBlend->VertexUnitCount, std::popcount(ctx.vertexEnables->VertexUnitMask))) {
    CoreMarkDirty(ctx, A::kTransform, DirtyBitC::kModelview);
  }
  // The textured bit of each unit key repeats whether the unit has at least one target enabled.
  // The loop covers the image units, a count separate from the coordinate units that texture
  // generation uses.
  for (uint32_t unit = 0; unit < ctx.textureUnitCounts->MaxTextureImageUnits; ++unit) {
    const bool textured = ctx.textureEnables->TexImageUnitEnables[unit].Has(UnitEnable::kAnyTarget);
    SetBits(ctx.unitKeys->unitKeyA[unit], kUnitKeyTextured, textured);
  }
}

// Apart from the number of blend units, nothing is compared with the state before the restore, so
// whatever depends on a capability is marked or reapplied. The words come first, since the calls
// after them read the live state.
void RestoreEnables(GlContext& ctx, const AttribEntry& entry) {
  RestoreEnableWords(ctx, entry);
  ApplyRestoredLighting(ctx);
  // Unconditional here, while RestoreLighting does it only with lighting and colour material both
  // off.
  CoreReapplyCurrentColor(ctx);

  CoreMarkDirty(ctx, A::kLine, A::kPolygon, A::kPoint, A::kPixel, A::kLighting, B::kDepth);
  // The scissor box has not changed, but its enable may have, and the same call serves both cases.
  CoreApplyScissor(ctx);
  CoreMarkDirty(ctx, B::kBlend, B::kAlphaTest, B::kStencil, B::kMultisample);
  // All units are marked, as any of their enables may differ. With four active units the mask is
  // 0b1111.
  CoreMarkTextureUnitsChanged(ctx, LowBits(ctx.textureUnitCounts->MaxActiveTextureUnits));
  CoreMarkTexGenUnits(ctx, LowBits(ctx.coordUnitCounts->MaxTextureCoordUnits));
  CoreMarkDirty(ctx, A::kVertexBlend);
  ctx.procs->SelectCurrentShader(ctx);
  CoreMarkVertexShader(ctx, VertexShaderPart::kAll);
  CoreMarkFragmentProgram(ctx, FragmentProgramPart::kAll);
  CoreMarkDirty(ctx, A::kFog);
  CoreMarkClipPlanes(ctx, LowBits(kMaxClipPlanes));
  CoreMarkDirty(ctx, A::kCurvetta, A::kCull);
  // Runs last, when the fragment enables and the selected shader are settled.
  ctx.procs->FollowFragmentEnables(ctx);
}

// Only the grid is copied. The enables of the maps travel in entry.enables, which CoreSaveAttribs
// fills for any mask.
void SaveEval(GlContext& ctx, AttribEntry& entry) { entry.grid = ctx.eval->grid; }

void RestoreEval(GlContext& ctx, const AttribEntry& entry) {
  ctx.eval->grid = entry.grid;
  // The map enables are words beside `flags`, and RestoreBits touches only `flags`. GL_AUTO_NORMAL
  // is a flag, so the table row restores it instead.
  ctx.vertexEnables->Map1Enables = entry.enables.vertex.Map1Enables;
  ctx.vertexEnables->Map2Enables = entry.enables.vertex.Map2Enables;
}

void RestoreFog(GlContext& ctx, const AttribEntry& entry) {
  *ctx.fog = entry.fog;
  // The fog capability is live again by now, because its row's bits are restored before this
  // function is called. The features are thus worked out from the new record and the new enable
  // together.
  CoreUpdateRasterFeatures(ctx);
  CoreMarkDirty(ctx, A::kFog);
  CoreMarkFragmentProgramParameters(ctx);
}

void SaveLighting(GlContext& ctx, AttribEntry& entry) {
  // A material that tracks the current colour has to be settled into the live record before that
  // record is copied, or the entry would hold an outdated one.
  CoreSettleTrackedMaterial(ctx);
  entry.lighting = *ctx.lighting;
  entry.lightSources = *ctx.lightSources;
  entry.faceMaterials = *ctx.faceMaterials;
}

void RestoreLighting(GlContext& ctx, const AttribEntry& entry) {
  *ctx.lighting = entry.lighting;
  *ctx.lightSources = entry.lightSources;
  *ctx.faceMaterials = entry.faceMaterials;
  // One word with the enable of each light, outside `flags`, so the table row cannot restore it.
  ctx.lightingEnables->LightEnables = entry.enables.lighting.LightEnables;
  ApplyRestoredLighting(ctx);
  // Both capabilities belong to this group's row, so the test sees their restored values, not
  // those from before the pop.
  if (!(ctx.lightingEnables->Has(LightingEnable::kLighting) || ctx.colorEnables->Has(ColorEnable::kColorMaterial)))
    CoreReapplyCurrentColor(ctx);

  CoreMarkDirty(ctx, A::kLighting, A::kMaterial, B::kColorMask);
  CoreMarkVertexShader(ctx, VertexShaderPart::kBoundState);
  CoreMarkFragmentProgramParameters(ctx);
}

void SaveList(GlContext& ctx, AttribEntry& entry) { entry.listBase = ctx.lists->listBase; }

void RestoreList(GlContext& ctx, const AttribEntry& entry) { ctx.lists->listBase = entry.listBase; }

// The pack and unpack settings also lie in ctx.pixel, but they are client state and go through the
// client stack.
void SavePixelMode(GlContext& ctx, AttribEntry& entry) {
  entry.pixelTransfer = ctx.pixel->transfer;
  entry.readBuffer = ctx.pixel->read;
}

void RestorePixelMode(GlContext& ctx, const AttribEntry& entry) {
  ctx.pixel->transfer = entry.pixelTransfer;
  // The tables and the summary stem from the transfer settings, so both are dropped once the new
  // settings are in place.
  ctx.pixel->tables.Invalidate();
  ctx.pixel->ForgetSummary();
  // The entry may come from a context with another pixel format.
  if (CoreBuffersOf(ctx, entry.readBuffer.effectiveReadBuffer)) ctx.pixel->read = entry.readBuffer;
  CoreMarkDirty(ctx, A::kPixel);
}

void RestorePoint(GlContext& ctx, const AttribEntry& entry) {
  *ctx.point = entry.point;
  // The fixed-function key repeats this field, which is why the plain Restore would not do for
  // points.
  ctx.fixedFunctionKey->state.Set(FixedFunctionBit::kPointAttenuation, ctx.point->attenuated);
  CoreMarkDirty(ctx, A::kPoint);
}

void RestorePolygonStipple(GlContext& ctx, const AttribEntry& entry) {
  // Only the pattern is written back, though the save copies the whole record. The prepare step
  // then works from the new bytes, so it must come after this line.
  ctx.polygonStipple->bytes = entry.polygonStipple.bytes;
  ctx.pickers->PreparePolygonStipple(ctx);
  CoreMarkDirty(ctx, A::kPolygon);
}

void RestoreScissor(GlContext& ctx, const AttribEntry& entry) {
  *ctx.scissor = entry.scissor;
  CoreApplyScissor(ctx);
}

void RestoreStencil(GlContext& ctx, const AttribEntry& entry) {
  *ctx.stencil = entry.stencil;
  ctx.dirty->DirtyGroups |= {DirtyGroup::kStencilTest, DirtyGroup::kStencilOps};
  CoreMarkDirty(ctx, B::kStencil);
}

// The matrices themselves are not part of the group, just the choice of stack and the clip planes.
// The planes are saved in both spaces, so a restore needs no matrix to convert them.
void SaveTransform(GlContext& ctx, AttribEntry& entry) {
  const TransformState& state = *ctx.transform;
  entry.transform.matrixMode = state.MatrixMode;
  entry.transform.vertexUnit = state.CurrentVertexUnit;
  std::ranges::copy(state.EyeClipPlanes, entry.transform.eyeClipPlanes.begin());
  std::ranges::copy(state.ClipSpaceClipPlanes, entry.transform.clipSpaceClipPlanes.begin());
}

void RestoreTransform(GlContext& ctx, const AttribEntry& entry) {
  TransformState& state = *ctx.transform;
  state.MatrixMode = entry.transform.matrixMode;
  state.CurrentVertexUnit = entry.transform.vertexUnit;
  // Mode and vertex unit together decide the stack, so both must be set before it is selected.
  CoreSelectMatrixStack(ctx);

  std::ranges::copy(entry.transform.eyeClipPlanes, state.EyeClipPlanes.begin());
  std::ranges::copy(entry.transform.clipSpaceClipPlanes, state.ClipSpaceClipPlanes.begin());
  // The clip plane enables are a word apart from `flags`, like the light enables, and need a copy
  // of their own.
  ctx.transformEnables->ClipPlaneEnables = entry.enables.transform.ClipPlaneEnables;
  CoreMarkClipPlanes(ctx, LowBits(kMaxClipPlanes));

  // GL_NORMALIZE and GL_RESCALE_NORMAL belong to this group.
  if (ctx.lightingEnables->Has(LightingEnable::kLighting)) CoreMarkDirty(ctx, A::kLighting);
}

void SaveViewport(GlContext& ctx, AttribEntry& entry) {
  entry.viewport = *ctx.viewport;
  entry.viewportCorrection = *ctx.viewportCorrection;
}

void RestoreViewport(GlContext& ctx, const AttribEntry& entry) {
  // Must be read before the record is overwritten. The projection has to be redone when the
  // correction was on, to take it out, and when it is on now, to put it in; off before and after
  // needs nothing.
  const bool wasCorrected = ctx.viewportCorrection->supersampleCorrected;
  *ctx.viewport = entry.viewport;
  *ctx.viewportCorrection = entry.viewportCorrection;
  if (wasCorrected || ctx.viewportCorrection->supersampleCorrected) CoreApplyProjectionCorrection(ctx);
  // A context without a drawable applies its viewport at make-current.
  if (ctx.drawable) ctx.procs->ApplyViewport(ctx);
  // Done with or without a drawable, unlike the viewport.
  CoreReapplyDepthRange(ctx);
}

// The capabilities of one group, in their words.
struct GroupEnables {
  // Not explicit on purpose of use: a table row can give a single bit, a braced list of bits from
  // different enums, or nothing.
  template <typename... Bits>
  constexpr GroupEnables(Bits... bits) {
    (Add(bits), ...);
  }

  // The patch, program, fragment input and texture words have no member here, since no row names a
  // capability of theirs. RestoreEnableWords deals with them.
  Flags<FragmentEnable> fragment;
  Flags<FogEnable> fog;
  Flags<RasterEnable> raster;
  Flags<LightingEnable> lighting;
  Flags<ColorEnable> color;
  Flags<TransformEnable> transform;
  Flags<VertexEnable> vertex;

 private:
  // The type of the enum picks the word. A further word needs a member, an overload here and a
  // RestoreBits call in CoreRestoreAttribs.
  constexpr void Add(FragmentEnable bit) { fragment.Set(bit); }
  constexpr void Add(FogEnable bit) { fog.Set(bit); }
  constexpr void Add(RasterEnable bit) { raster.Set(bit); }
  constexpr void Add(LightingEnable bit) { lighting.Set(bit); }
  constexpr void Add(ColorEnable bit) { color.Set(bit); }
  constexpr void Add(TransformEnable bit) { transform.Set(bit); }
  constexpr void Add(VertexEnable bit) { vertex.Set(bit); }
};

// Replaces only the chosen bits. With live 0b0110, saved 0b1001 and bits 0b0011, clearing leaves
// 0b0100 and the saved part adds 0b0001, giving 0b0101.
template <typename Record, typename Bit>
void RestoreBits(Record& live, const Record& saved, Flags<Bit> bits) {
  live.flags.Clear(bits);
  live.flags |= saved.flags & bits;
}

// One row of the table. Both functions must be set, as they are called without a test;
// GL_ENABLE_BIT has an empty save because the capability words are in each entry anyway.
struct Group {
  GLbitfield bit;
  void (*save)(GlContext&, AttribEntry&);
  void (*restore)(GlContext&, const AttribEntry&);
  GroupEnables enables = {};  // the capabilities that belong to the group
};

// Builds the row of a group that needs nothing beyond a copy and fixed marks.
template <auto kLive, auto kSaved, auto... kGroups>
constexpr Group PlainGroup(GLbitfield bit, GroupEnables enables = {}) {
  return {bit, Save<kLive, kSaved>, Restore<kLive, kSaved, kGroups...>, enables};
}

// In the order in which they are restored.
constexpr Group kGroups[] = {
    PlainGroup<&CoreState::accum, &AttribEntry::accum>(GL_ACCUM_BUFFER_BIT),
    {GL_COLOR_BUFFER_BIT,
     SaveColorBuffer,
     RestoreColorBuffer,
     {FragmentEnable::kAlphaTest, FragmentEnable::kBlend, FragmentEnable::kIndexLogicOp, FragmentEnable::kColorLogicOp,
      FragmentEnable::kDither}},
    {GL_CURRENT_BIT, SaveCurrent, RestoreCurrent},
    PlainGroup<&CoreState::depth, &AttribEntry::depth, B::kDepth>(GL_DEPTH_BUFFER_BIT, FragmentEnable::kDepthTest),
    {GL_ENABLE_BIT, CoreEmptyProc<GlContext&, AttribEntry&>, RestoreEnables},
    {GL_EVAL_BIT, SaveEval, RestoreEval, VertexEnable::kAutoNormal},
    {GL_FOG_BIT, Save<&CoreState::fog, &AttribEntry::fog>, RestoreFog, FogEnable::kFog},
    PlainGroup<&CoreState::hints, &AttribEntry::hints>(GL_HINT_BIT),
    {GL_LIGHTING_BIT, SaveLighting, RestoreLighting, {LightingEnable::kLighting, ColorEnable::kColorMaterial}},
    PlainGroup<&CoreState::line, &AttribEntry::line, A::kLine>(GL_LINE_BIT,
                                                               {RasterEnable::kLineStipple, RasterEnable::kLineSmooth}),
    {GL_LIST_BIT, SaveList, RestoreList},
    {GL_PIXEL_MODE_BIT, SavePixelMode, RestorePixelMode},
    {GL_POINT_BIT, Save<&CoreState::point, &AttribEntry::point>, RestorePoint, RasterEnable::kPointSmooth},
    PlainGroup<&CoreState::polygon, &AttribEntry::polygon, A::kPolygon, A::kCull>(
        GL_POLYGON_BIT,
        {RasterEnable::kPolygonOffsetPoint, RasterEnable::kPolygonOffsetLine, RasterEnable::kPolygonOffsetFill,
         RasterEnable::kPolygonSmooth, RasterEnable::kPolygonStipple, RasterEnable::kCullFace}),
    {GL_POLYGON_STIPPLE_BIT, Save<&CoreState::polygonStipple, &AttribEntry::polygonStipple>, RestorePolygonStipple,
     RasterEnable::kPolygonStipple},
    {GL_SCISSOR_BIT, Save<&CoreState::scissor, &AttribEntry::scissor>, RestoreScissor, FragmentEnable::kScissorTest},
    {GL_STENCIL_BUFFER_BIT, Save<&CoreState::stencil, &AttribEntry::stencil>, RestoreStencil,
     FragmentEnable::kStencilTest},
    {GL_TEXTURE_BIT, [](GlContext& ctx, AttribEntry& entry) { ctx.procs->SaveTextureGroup(ctx, entry); },
     [](GlContext& ctx, const AttribEntry& entry) { ctx.procs->RestoreTextureGroup(ctx, entry); }},
    {GL_TRANSFORM_BIT, SaveTransform, RestoreTransform, {TransformEnable::kNormalize, TransformEnable::kRescaleNormal}},
    {GL_VIEWPORT_BIT, SaveViewport, RestoreViewport},
    PlainGroup<&CoreState::multisample, &AttribEntry::multisample, B::kMultisample>(
        GL_MULTISAMPLE_BIT, {FragmentEnable::kMultisample, FragmentEnable::kSampleAlphaToCoverage,
                             FragmentEnable::kSampleAlphaToOne, FragmentEnable::kSampleCoverage}),
};

}  // namespace

AttribEntry* CoreNewAttribEntry() { return IcdNew<AttribEntry>(); }

void CoreDeleteAttribEntry(AttribEntry* entry) { IcdDelete(entry); }

// An entry may have been used by an earlier push. Records outside the mask then keep their old
// contents, which does no harm because a restore goes by entry.mask. Bits that match no row are
// ignored.
void CoreSaveAttribs(GlContext& ctx, GLbitfield mask, AttribEntry& entry) {
  entry.mask = mask;
  // The initialisers are matched by position, so they must follow the order of the members of
  // SavedEnables.
  entry.enables = {*ctx.fragmentEnables,        *ctx.fogEnables,           *ctx.rasterEnables,
                   *ctx.lightingEnables,        *ctx.colorEnables,         *ctx.transformEnables,
                   *ctx.vertexEnables,          *ctx.patchEnables,         *ctx.vertexProgramEnables,
                   *ctx.fragmentProgramEnables, *ctx.fragmentInputEnables, *ctx.textureEnables};
  entry.features = *ctx.features;
  for (const Group& group : kGroups) {
    if (mask & group.bit) group.save(ctx, entry);
  }
}

void CoreRestoreAttribs(GlContext& ctx, const AttribEntry& entry) {
  // Both only ever move one way; they matter when the entry comes from another context.
  ctx.features->EnabledUnitLimit = std::max(ctx.features->EnabledUnitLimit, entry.features.EnabledUnitLimit);
  // Stays true only if it was true in both, so a restore can clear it but not set it again.
  ctx.features->OnlySimpleFeaturesUsed &= entry.features.OnlySimpleFeaturesUsed;

  // Row order matters across groups too: the transform restore tests GL_LIGHTING, which the
  // earlier lighting and enable rows may have just changed.
  for (const Group& group : kGroups) {
    if (!(entry.mask & group.bit)) continue;
    // These calls must precede group.restore, whose functions read the live capabilities. A row
    // that lists none leaves the words as they are.
    RestoreBits(*ctx.fragmentEnables, entry.enables.fragment, group.enables.fragment);
    RestoreBits(*ctx.fogEnables, entry.enables.fog, group.enables.fog);
    RestoreBits(*ctx.rasterEnables, entry.enables.raster, group.enables.raster);
    RestoreBits(*ctx.lightingEnables, entry.enables.lighting, group.enables.lighting);
    RestoreBits(*ctx.colorEnables, entry.enables.color, group.enables.color);
    RestoreBits(*ctx.transformEnables, entry.enables.transform, group.enables.transform);
    RestoreBits(*ctx.vertexEnables, entry.enables.vertex, group.enables.vertex);
    group.restore(ctx, entry);
  }
  // Set even if the mask was zero and no group was restored.
  CoreMarkDirty(ctx, A::kGeneral);
}

}  // namespace zrv::gl
