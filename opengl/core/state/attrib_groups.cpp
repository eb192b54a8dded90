#include "opengl/core/state/attrib_groups.h"

#include <algorithm>
#include <bit>

#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/context/state_change.h"
#include "opengl/core/state/draw_buffers.h"
#include "opengl/core/state/enable.h"
#include "opengl/core/state/fragment_ops.h"
#include "opengl/core/transform/lighting.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/core/transform/viewport.h"
#include "opengl/shading/objects/fragment_shader.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/context_proc.h"
#include "opengl/state/context_settings.h"
#include "opengl/state/current_state.h"
#include "opengl/state/enable_state.h"
#include "opengl/state/eval_state.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/fixed_function_key.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/list_state.h"
#include "opengl/state/path_state.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/raster_state.h"
#include "opengl/state/texture_state.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_blend_state.h"

namespace zrv::gl {
namespace {

using A = DirtyBitA;
using B = DirtyBitB;

// For a group that is one record of the context.
template <auto kLive, auto kSaved>
void Save(GlContext& ctx, AttribEntry& entry) {
  entry.*kSaved = *(ctx.*kLive);
}

template <auto kLive, auto kSaved, auto... kGroups>
void Restore(GlContext& ctx, const AttribEntry& entry) {
  *(ctx.*kLive) = entry.*kSaved;
  (CoreMarkDirty(ctx, kGroups), ...);
}

void SaveColorBuffer(GlContext& ctx, AttribEntry& entry) {
  entry.colorBuffer = *ctx.colorBuffer;
  entry.drawBuffers = *ctx.drawBuffers;
}

void RestoreColorBuffer(GlContext& ctx, const AttribEntry& entry) {
  *ctx.colorBuffer = entry.colorBuffer;
  CoreStoreColorMask(ctx, entry.colorBuffer.savedColorMask);
  ctx.validation->DirtyGroups |= DirtyGroup::kAlphaTest;
  CoreMarkDirty(ctx, B::kAlphaTest, B::kBlend, B::kColorMask);
  CoreRestoreDrawBuffers(ctx, entry.drawBuffers);

  // The restored state may be one that the hardware can transform for again.
  if (ctx.drawable && ctx.path->SoftwareTransformActive && ctx.settings->FastTclEnabled)
    ctx.validation->ValidateProc(ctx);
}

void SaveCurrent(GlContext& ctx, AttribEntry& entry) {
  CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
  entry.current = *ctx.current;
  entry.raster = *ctx.raster;
}

void RestoreCurrent(GlContext& ctx, const AttribEntry& entry) {
  // Values that the layer still holds would otherwise overwrite the restored ones later.
  CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
  *ctx.current = entry.current;
  *ctx.raster = entry.raster;
  CoreMarkDirty(ctx, B::kCurrentAttributes);
}

void ApplyRestoredLighting(GlContext& ctx) {
  CoreUpdateRasterFeatures(ctx);
  CorePickColorMaterialProc(ctx);
  CoreMarkAllLightingParts(ctx);
  CoreUpdateMaterialShortcut(ctx);
  CoreUpdateColorDispatch(ctx);
}

void RestoreEnableWords(GlContext& ctx, const AttribEntry& entry) {
  // These share a word with the capabilities, but follow from client state and from the texture environments.
  constexpr Flags kNotCapabilities{Enable2::kWeightArray, Enable2::kCombinerSecondaryColor};
  const Flags<Enable2> kept = ctx.enables->EnableFlags2 & kNotCapabilities;
  *ctx.enables = entry.enables;
  ctx.enables->EnableFlags2.Clear(kNotCapabilities);
  ctx.enables->EnableFlags2 |= kept;

  ctx.fixedFunctionKey->state.Set(FixedFunctionBit::kFragmentProgram, ctx.enables->Has(Enable2::kFragmentProgram));
  if (StoreIfChanged<uint32_t>(ctx.vertexBlend->VertexUnitCount, std::popcount(ctx.enables->VertexUnitMask))) {
    CoreMarkDirty(ctx, A::kTransform, DirtyBitC::kModelview);
  }
  for (uint32_t unit = 0; unit < ctx.limits->MaxTextureImageUnits; ++unit) {
    const bool textured = ctx.enables->TexImageUnitEnables[unit].Has(UnitEnable::kAnyTarget);
    SetBits(ctx.texture->unitKeyA[unit], kUnitKeyTextured, textured);
  }
}

void RestoreEnables(GlContext& ctx, const AttribEntry& entry) {
  RestoreEnableWords(ctx, entry);
  ApplyRestoredLighting(ctx);
  CoreReapplyCurrentColor(ctx);

  CoreMarkDirty(ctx, A::kLine, A::kPolygon, A::kPoint, A::kPixel, A::kLighting, B::kDepth);
  CoreApplyScissor(ctx);
  CoreMarkDirty(ctx, B::kBlend, B::kAlphaTest, B::kStencil, B::kMultisample);
  CoreMarkTextureUnitsChanged(ctx, LowBits(ctx.limits->MaxActiveTextureUnits));
  CoreMarkTexGenUnits(ctx, LowBits(ctx.limits->MaxTextureCoordUnits));
  CoreMarkDirty(ctx, A::kVertexBlend);
  ProgSelectCurrentShader(ctx);
  CoreMarkVertexShader(ctx, VertexShaderPart::kAll);
  CoreMarkFragmentProgram(ctx, FragmentProgramPart::kAll);
  CoreMarkDirty(ctx, A::kFog);
  CoreMarkClipPlanes(ctx, LowBits(kMaxClipPlanes));
  CoreMarkDirty(ctx, A::kCurvetta, A::kCull);
  ProgFollowFragmentEnables(ctx);
}

void SaveEval(GlContext& ctx, AttribEntry& entry) { entry.grid = ctx.eval->grid; }

void RestoreEval(GlContext& ctx, const AttribEntry& entry) {
  ctx.eval->grid = entry.grid;
  ctx.enables->Map1Enables = entry.enables.Map1Enables;
  ctx.enables->Map2Enables = entry.enables.Map2Enables;
}

void RestoreFog(GlContext& ctx, const AttribEntry& entry) {
  *ctx.fog = entry.fog;
  CoreUpdateRasterFeatures(ctx);
  CoreMarkDirty(ctx, A::kFog);
  CoreMarkFragmentProgramParameters(ctx);
}

void SaveLighting(GlContext& ctx, AttribEntry& entry) {
  CoreSettleTrackedMaterial(ctx);
  entry.lighting = *ctx.lighting;
}

void RestoreLighting(GlContext& ctx, const AttribEntry& entry) {
  *ctx.lighting = entry.lighting;
  ctx.enables->LightEnables = entry.enables.LightEnables;
  ApplyRestoredLighting(ctx);
  if (!ctx.enables->EnableFlags.Any({Enable::kLighting, Enable::kColorMaterial})) CoreReapplyCurrentColor(ctx);

  CoreMarkDirty(ctx, A::kLighting, A::kMaterial, B::kColorMask);
  CoreMarkVertexShader(ctx, VertexShaderPart::kBoundState);
  CoreMarkFragmentProgramParameters(ctx);
}

void SaveList(GlContext& ctx, AttribEntry& entry) { entry.listBase = ctx.lists->listBase; }

void RestoreList(GlContext& ctx, const AttribEntry& entry) { ctx.lists->listBase = entry.listBase; }

void SavePixelMode(GlContext& ctx, AttribEntry& entry) {
  entry.pixelTransfer = ctx.pixel->transfer;
  entry.readBuffer = ctx.pixel->read;
}

void RestorePixelMode(GlContext& ctx, const AttribEntry& entry) {
  ctx.pixel->transfer = entry.pixelTransfer;
  ctx.pixel->tables.Invalidate();
  // The entry may come from a context with another pixel format.
  if (CoreBuffersOf(ctx, entry.readBuffer.effectiveReadBuffer)) ctx.pixel->read = entry.readBuffer;
  CoreMarkDirty(ctx, A::kPixel);
}

void RestorePoint(GlContext& ctx, const AttribEntry& entry) {
  *ctx.point = entry.point;
  ctx.fixedFunctionKey->state.Set(FixedFunctionBit::kPointAttenuation, ctx.point->attenuated);
  CoreMarkDirty(ctx, A::kPoint);
}

void RestorePolygonStipple(GlContext& ctx, const AttribEntry& entry) {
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
  ctx.validation->DirtyGroups |= {DirtyGroup::kStencilTest, DirtyGroup::kStencilOps};
  CoreMarkDirty(ctx, B::kStencil);
}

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
  CoreSelectMatrixStack(ctx);

  std::ranges::copy(entry.transform.eyeClipPlanes, state.EyeClipPlanes.begin());
  std::ranges::copy(entry.transform.clipSpaceClipPlanes, state.ClipSpaceClipPlanes.begin());
  ctx.enables->ClipPlaneEnables = entry.enables.ClipPlaneEnables;
  CoreMarkClipPlanes(ctx, LowBits(kMaxClipPlanes));

  // GL_NORMALIZE and GL_RESCALE_NORMAL belong to this group.
  if (ctx.enables->Has(Enable::kLighting)) CoreMarkDirty(ctx, A::kLighting);
}

void RestoreViewport(GlContext& ctx, const AttribEntry& entry) {
  const bool wasCorrected = ctx.viewport->supersampleCorrected;
  *ctx.viewport = entry.viewport;
  if (wasCorrected || ctx.viewport->supersampleCorrected) CoreApplyProjectionCorrection(ctx);
  // A context without a drawable applies its viewport at make-current.
  if (ctx.drawable) ctx.procs->ApplyViewport(ctx);
  CoreReapplyDepthRange(ctx);
}

struct Group {
  GLbitfield bit;
  void (*save)(GlContext&, AttribEntry&);
  void (*restore)(GlContext&, const AttribEntry&);
  Flags<Enable> enables = {};  // the capabilities that belong to the group
};

template <auto kLive, auto kSaved, auto... kGroups>
constexpr Group PlainGroup(GLbitfield bit, Flags<Enable> enables = {}) {
  return {bit, Save<kLive, kSaved>, Restore<kLive, kSaved, kGroups...>, enables};
}

// In the order in which they are restored.
constexpr Group kGroups[] = {
    PlainGroup<&CoreState::accum, &AttribEntry::accum>(GL_ACCUM_BUFFER_BIT),
    {GL_COLOR_BUFFER_BIT,
     SaveColorBuffer,
     RestoreColorBuffer,
     {Enable::kAlphaTest, Enable::kBlend, Enable::kIndexLogicOp, Enable::kColorLogicOp, Enable::kDither}},
    {GL_CURRENT_BIT, SaveCurrent, RestoreCurrent},
    PlainGroup<&CoreState::depth, &AttribEntry::depth, B::kDepth>(GL_DEPTH_BUFFER_BIT, Enable::kDepthTest),
    {GL_ENABLE_BIT, CoreEmptyProc<GlContext&, AttribEntry&>, RestoreEnables},
    {GL_EVAL_BIT, SaveEval, RestoreEval, Enable::kAutoNormal},
    {GL_FOG_BIT, Save<&CoreState::fog, &AttribEntry::fog>, RestoreFog, Enable::kFog},
    PlainGroup<&CoreState::hints, &AttribEntry::hints>(GL_HINT_BIT),
    {GL_LIGHTING_BIT, SaveLighting, RestoreLighting, {Enable::kLighting, Enable::kColorMaterial}},
    PlainGroup<&CoreState::line, &AttribEntry::line, A::kLine>(GL_LINE_BIT,
                                                               {Enable::kLineStipple, Enable::kLineSmooth}),
    {GL_LIST_BIT, SaveList, RestoreList},
    {GL_PIXEL_MODE_BIT, SavePixelMode, RestorePixelMode},
    {GL_POINT_BIT, Save<&CoreState::point, &AttribEntry::point>, RestorePoint, Enable::kPointSmooth},
    PlainGroup<&CoreState::polygon, &AttribEntry::polygon, A::kPolygon, A::kCull>(
        GL_POLYGON_BIT, {Enable::kPolygonOffsetPoint, Enable::kPolygonOffsetLine, Enable::kPolygonOffsetFill,
                         Enable::kPolygonSmooth, Enable::kPolygonStipple, Enable::kCullFace}),
    {GL_POLYGON_STIPPLE_BIT, Save<&CoreState::polygonStipple, &AttribEntry::polygonStipple>, RestorePolygonStipple,
     Enable::kPolygonStipple},
    {GL_SCISSOR_BIT, Save<&CoreState::scissor, &AttribEntry::scissor>, RestoreScissor, Enable::kScissorTest},
    {GL_STENCIL_BUFFER_BIT, Save<&CoreState::stencil, &AttribEntry::stencil>, RestoreStencil, Enable::kStencilTest},
    {GL_TEXTURE_BIT, SaveTextures, RestoreTextures},
    {GL_TRANSFORM_BIT, SaveTransform, RestoreTransform, {Enable::kNormalize, Enable::kRescaleNormal}},
    {GL_VIEWPORT_BIT, Save<&CoreState::viewport, &AttribEntry::viewport>, RestoreViewport},
    PlainGroup<&CoreState::multisample, &AttribEntry::multisample, B::kMultisample>(
        GL_MULTISAMPLE_BIT,
        {Enable::kMultisample, Enable::kSampleAlphaToCoverage, Enable::kSampleAlphaToOne, Enable::kSampleCoverage}),
};

}  // namespace

void CoreSaveAttribs(GlContext& ctx, GLbitfield mask, AttribEntry& entry) {
  entry.mask = mask;
  entry.enables = *ctx.enables;
  entry.features = *ctx.features;
  for (const Group& group : kGroups) {
    if (mask & group.bit) group.save(ctx, entry);
  }
}

void CoreRestoreAttribs(GlContext& ctx, const AttribEntry& entry) {
  // Both only ever move one way; they matter when the entry comes from another context.
  ctx.features->EnabledUnitLimit = std::max(ctx.features->EnabledUnitLimit, entry.features.EnabledUnitLimit);
  ctx.features->OnlySimpleFeaturesUsed &= entry.features.OnlySimpleFeaturesUsed;

  for (const Group& group : kGroups) {
    if (!(entry.mask & group.bit)) continue;
    ctx.enables->EnableFlags.Clear(group.enables);
    ctx.enables->EnableFlags |= entry.enables.EnableFlags & group.enables;
    group.restore(ctx, entry);
  }
  CoreMarkDirty(ctx, A::kGeneral);
}

}  // namespace zrv::gl
