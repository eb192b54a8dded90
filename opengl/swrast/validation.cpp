/*
 * Turns changed state into the procedures that the rasteriser runs. SwInstallRasterProcs fills the
 * context's slots with this path's pickers and drawing commands, and SwInitRasterState sets up the
 * buffers and the colour scale. SwValidatePipelineProcs then reads the dirty marks and calls the
 * pickers whose inputs may have changed, many of them through those slots, so the slots must be
 * filled before the first validation. The pickers leave their choices in the context, where a null
 * procedure can mean that a feature is off.
 */
#include "opengl/swrast/validation.h"

#include "opengl/base/call_if_set.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/context.h"
#include "opengl/core/query/fog.h"
#include "opengl/core/state/draw_buffers.h"
#include "opengl/core/state/fragment_ops.h"
#include "opengl/core/state/validate.h"
#include "opengl/core/transform/lighting.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/command_proc_slots.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_c.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/swrast/bitmap/bitmap.h"
#include "opengl/swrast/blend/blend.h"
#include "opengl/swrast/buffers/accum.h"
#include "opengl/swrast/buffers/color.h"
#include "opengl/swrast/buffers/depth.h"
#include "opengl/swrast/buffers/stencil.h"
#include "opengl/swrast/raster/line.h"
#include "opengl/swrast/raster/point.h"
#include "opengl/swrast/raster/triangle.h"
#include "opengl/swrast/stages.h"

namespace zrv::gl {
namespace {

// Forwards to the software picker, so the depth test is picked alike whichever of the two is
// installed.
int32_t CorePickDepthTestProcForward(GlContext& ctx) { return SwPickDepthTestProc(ctx); }

// Records without a buffer are visited too, so a visitor that needs one has to check.
template <typename Visitor>
void ForEachColorRecord(GlContext& ctx, Visitor visit) {
  SwBufferSet& set = *ctx.buffers;
  for (SwColorBufferRecord* record : {&set.frontLeft, &set.backLeft, &set.frontRight, &set.backRight}) visit(*record);
  for (SwColorBufferRecord& record : set.aux) visit(record);
}

// A true index is not scaled. An overlay's travels as a red value, like any colour.
void SetBufferScale(GlContext& ctx) {
  if (ctx.colorModeFormat->colorIndex && ctx.IndexAsColor < 1) return;
  ColorScaling& scaling = *ctx.scaling;
  // The front left buffer's channel maxima serve for the whole context. The inverses spare a
  // division later: a maximum of 255 gives 1/255.
  scaling.bufferScale = ctx.buffers->frontLeft.channelMaxFloat;
  for (const Channel c : {kRed, kGreen, kBlue, kAlpha}) scaling.inverseBufferScale[c] = 1.0f / scaling.bufferScale[c];
}

// The corners go round the rectangle, as a quad needs: (0, 0, 2, 1) gives (0, 0), (2, 0), (2, 1),
// (0, 1). Swapping ax and bx reverses the winding, and with it the side that faces the viewer. If
// the state cannot be prepared, nothing is drawn.
void SwDrawRect(GlContext& ctx, float ax, float ay, float bx, float by) {
  if (!CorePrepareState(ctx)) return;
  // The layer's own glBegin: the table's may hand the primitive to the recorder of repeated frames, whose tables the
  // vertices below do not go through.
  ctx.immediate->plainBeginEntry(GL_QUADS);
  for (const Vec2& corner : {Vec2{ax, ay}, Vec2{bx, ay}, Vec2{bx, by}, Vec2{ax, by}})
    ctx.immediate->glVertex2fv(corner.data());
  ctx.immediate->glEnd();
}

void ValidateVertexSide(GlContext& ctx) {
  // Must stay first: it starts the needs afresh, and whatever a picker had added before it would
  // be lost.
  CoreDeriveVertexNeeds(ctx);
  CoreValidateLighting(ctx);
  CorePickColorMaterialProc(ctx);
  SwPickTextureProcs(ctx);
  SwPickTexGenProcs(ctx);
  SwPickFogProcs(ctx);
  SwChooseClipInterpolators(ctx);
  SwPickClipProcs(ctx);
}

void ValidateFragmentSide(GlContext& ctx) {
  const Flags<DirtyGroup> tables = ctx.dirty->DirtyGroups;
  // The alpha and stencil tables are rebuilt only when their own groups are marked, whereas the
  // pickers further down run on every call.
  if (tables.Has(DirtyGroup::kAlphaTest)) CoreBuildAlphaTestTable(ctx);
  if (tables.Any({DirtyGroup::kStencilTest, DirtyGroup::kStencilOps})) SwBuildStencilTables(ctx);
  ForEachColorRecord(ctx, [&](SwColorBufferRecord& record) {
    if (record.buffer) record.ValidateBuffer(ctx, record);
  });
  SwPickFragmentProc(ctx);
  SwPickBlendProcs(ctx);
  ctx.pickers->PickDepthTestProc(ctx);
  ctx.procs->UpdateWindowClip(ctx);
}

}  // namespace

// Only fills slots and picks nothing yet. PickVertexProcs, PreparePolygonStipple and
// PickArrayProcs are not set here, though SwValidatePipelineProcs calls them without a test for
// null, so they must be in place as well.
void SwInstallRasterProcs(GlContext& ctx) {
  ctx.pickers->PickDepthTestProc =
      ctx.rasterPathSettings->forceSoftware ? SwPickDepthTestProc : CorePickDepthTestProcForward;
  ctx.pickers->SelectDrawBuffers = ctx.rasterPathSettings->forceSoftware ? SwResolveDrawBuffers : CoreSelectDrawBuffers;
  ctx.pickers->UpdateRasterFlags = SwUpdateRasterFlags;
  ctx.pickers->ValidatePipelineProcs = SwValidatePipelineProcs;
  ctx.pickers->ResolveUnitTexture = SwResolveUnitTexture;
  ctx.pickers->PickTexGenProcs = SwPickTexGenProcs;
  ctx.pickers->PickFogProcs = SwPickFogProcs;
  ctx.pickers->ChooseClipInterpolators = SwChooseClipInterpolators;
  ctx.pickers->PickClipProcs = SwPickClipProcs;
  ctx.pickers->PickTriangleProcs = SwPickTriangleProcs;
  ctx.pickers->PickLineProcs = SwPickLineProcs;
  ctx.pickers->PickPointProcs = SwPickPointProcs;
  ctx.pickers->PickRasterProcs = SwPickPixelProcs;
  ctx.commandProcs->RectProc = SwDrawRect;
  ctx.commandProcs->BitmapProc = ctx.commandProcs->RasterizeBitmap = SwRasterizeBitmap;
  ctx.commandProcs->ActiveDrawBitmap = ctx.commandProcs->DrawBitmap = SwDrawBitmap;
  ctx.pickers->PickBitmapProc = SwPickBitmapProc;
  if (ctx.ancillaryFormat->hasAccum) PixInitAccumProcs(ctx.buffers->accum);
}

void SwInitRasterState(GlContext& ctx) {
  ForEachColorRecord(ctx, [&](SwColorBufferRecord& record) { SwInitColorBuffer(record, ctx); });
  if (ctx.ancillaryFormat->hasDepth) IcdInitDepthBuffer(ctx.buffers->depth, ctx);
  if (ctx.ancillaryFormat->hasStencil) SwInitStencilBuffer(ctx.buffers->stencil, ctx);
  // Reads the front left record, so it has to follow the setup of the colour records.
  SetBufferScale(ctx);
}

// The conditions nest: `all` implies `fragments`, which implies `polygons`. If only kLine is
// marked, the two layer hooks and the line picker run and nothing else. If only kPolygon is
// marked, the stipple, the hooks, the vertex procedures and the polygon procedures are redone. The
// marks are read here but not cleared.
void SwValidatePipelineProcs(GlContext& ctx) {
  const DirtyState& marks = *ctx.dirty;
  const Flags<DirtyBitA> dirty = marks.DirtyA;

  // Deriving the vertex needs afresh drops those that the pickers add, so it takes all the pickers with it. A texture
  // that changed may leave its unit with another sampler, or none, and its coordinates may come or go.
  const bool all = dirty.Any({DirtyBitA::kGeneral, DirtyBitA::kLighting, DirtyBitA::kTexGen, DirtyBitA::kTexture});
  // Any mark in DirtyB or DirtyGroups is enough, whichever it is.
  const bool fragments = all || !marks.DirtyB.Empty() || !marks.DirtyGroups.Empty();
  const bool polygons = fragments || dirty.Has(DirtyBitA::kPolygon);

  if (all) ValidateVertexSide(ctx);
  if (fragments) ValidateFragmentSide(ctx);
  // Tests the mark itself and not `polygons`, so a fragment change alone does not prepare the
  // stipple again.
  if (dirty.Has(DirtyBitA::kPolygon)) ctx.pickers->PreparePolygonStipple(ctx);
  // Both hooks are optional and run on every validation, whatever is marked. They come before the
  // primitive pickers, which therefore see any path they have chosen.
  CallIfSet(ctx.layerValidation->ChooseRasterPath, ctx);
  CallIfSet(ctx.layerValidation->SelectPrimitivePaths, ctx);

  if (polygons) {
    ctx.pickers->PickVertexProcs(ctx);
    SwPickPolygonProcs(ctx);
  }
  if (all || dirty.Has(DirtyBitA::kPoint)) ctx.pickers->PickPointProcs(ctx);
  // Lines share fragment stages with polygons, so a change on the fragment side reaches them too.
  if (fragments || dirty.Has(DirtyBitA::kLine)) ctx.pickers->PickLineProcs(ctx);
  if (all || dirty.Has(DirtyBitA::kPixel) || marks.DirtyC.Has(DirtyBitC::kColorOrProgramMatrix)) {
    ctx.pickers->PickRasterProcs(ctx);
  }
  if (all) ctx.pickers->PickArrayProcs(ctx);
}

// Rebuilds the stages directly but reaches the triangle and bitmap pickers through their slots, so
// a replacement installed there takes effect.
void SwPickPolygonProcs(GlContext& ctx) {
  SwPickFragmentStages(ctx);
  ctx.pickers->PickTriangleProcs(ctx);
  ctx.pickers->PickBitmapProc(ctx);
}

// The three slots are set or cleared together, and null stands for fog being off. Modes other than
// GL_LINEAR share CoreComputeFogFactor.
void SwPickFogProcs(GlContext& ctx) {
  const bool on = ctx.fogEnables->Has(FogEnable::kFixedFog);
  const auto factor = ctx.fog->mode == GL_LINEAR ? CoreComputeFogFactorLinear : CoreComputeFogFactor;
  ctx.vertexProcs->VertexFogFactorProc = on ? factor : nullptr;
  ctx.vertexProcs->ApplyFogProc = on ? CoreApplyFogFactor : nullptr;
  ctx.vertexProcs->FogFragmentColor = on ? CoreFogFragmentColor : nullptr;
}

// Pixel state affects only the choice of fragment procedure here, so this slot needs no picker of
// its own.
void SwPickPixelProcs(GlContext& ctx) { SwPickFragmentProc(ctx); }

}  // namespace zrv::gl
