/*
 * Decides whether the engine or the processor rasterises, and picks the point, line and triangle
 * procedures to match. G1ChooseRasterPath stores the verdict in SoftwareRasterPath, and the
 * selecting and picking procedures read it, passing the work to their software counterparts when
 * it is set. The verdict must therefore be reached before they run, and a change of it marks state
 * dirty. The pickers share the pipeline's slots: the procedure for polygon corners depends on the
 * point procedure chosen earlier.
 */
#include "opengl/layers/g1/validate/raster_path.h"

#include "opengl/base/call_if_set.h"
#include "opengl/base/empty_proc.h"
#include "opengl/context/state_change.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/software_triangles.h"
#include "opengl/layers/g1/software/primitives.h"
#include "opengl/layers/g1/state.h"
#include "opengl/layers/g1/state/line_stipple.h"
#include "opengl/layers/g1/texture/combine.h"
#include "opengl/layers/g1/validate/validate.h"
#include "opengl/state/command_proc_slots.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/geometry_state.h"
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
#include "opengl/state/texture_env_record.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/texture_unit_keys.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/vertex_flags.h"
#include "opengl/state/vertex_needs.h"
#include "opengl/state/vertex_path_settings.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/swrast/prim/assemble.h"
#include "opengl/swrast/raster/line.h"
#include "opengl/swrast/raster/offset.h"
#include "opengl/swrast/raster/point.h"

namespace zrv::gl {
namespace {

constexpr PerFace<GLenum> kBothFilled{GL_FILL, GL_FILL};

// One bound texture or unit that the engine cannot handle sends all drawing to the processor.
// Render modes other than GL_RENDER go there too, as selection and feedback return results to the
// application instead of pixels.
bool EngineCanRasterise(const GlContext& ctx) {
  if (ctx.rasterPathSettings->forceSoftware || ctx.feedback->RenderMode != GL_RENDER || !HwCanReachDrawBuffers(ctx))
    return false;
  for (uint32_t unit = 0; unit < g1::kTextureUnits; ++unit) {
    const TextureObject* texture = ctx.unitTextures->unitTexture[unit];
    // Units without a texture cannot object.
    if (!texture) continue;
    if (!texture->memory || texture->memory->inUse == TEXMEM_NONE || !G1SamplesAsGl(ctx, unit)) return false;
  }
  return G1BumpMapFitsTheCard(ctx) && G1CombinersTakeTheirDotProducts(ctx);
}

void HandBuffersToProcessor(GlContext& ctx) {
  ctx.dirty->DirtyA |= DirtyBitA::kGeneral;  // Every picker has to choose again.
  // A context may have no drawable yet, and then there is nothing to cover.
  if (ctx.drawable) CallIfSet(ctx.layerSurfaces->DrawScreenQuad, ctx, 0, 0, ctx.drawable->width, ctx.drawable->height);
}

// The two-sided setting has no effect while lighting is off, so both must be on.
bool LightsTwoSides(const GlContext& ctx) {
  return ctx.lightingEnables->Has(LightingEnable::kLighting) && ctx.lighting->TwoSidedLighting;
}

// Batches go out whole only if no primitive needs individual treatment: no wide, attenuated,
// replaced or program-sized points, no unfilled polygons, no face-dependent colours and no
// patches. The program is asked last among the point tests because that may take the hardware
// lock.
bool CanSendWholeBatches(GlContext& ctx) {
  const bool plainPoints = ctx.point->aliasedSize <= 1 && !ctx.point->attenuated &&
                           ctx.unitKeys->PointCoordReplaceMask == 0 && !G1ProgramSizesPoints(ctx);
  return plainPoints && ctx.polygon->mode == kBothFilled && !LightsTwoSides(ctx) &&
         !ctx.patchEnables->Has(PatchEnable::kPnTriangles) && !ctx.vertexPathSettings->noBatchEmitters;
}

// Whether the processor has to find each triangle's face before the engine can be told what to draw.
bool NeedsFaces(const GlContext& ctx) {
  const std::optional<Face> culled = ctx.pipeline->CulledFace;
  // A culled face does not count. With the back culled and in GL_POINT mode, the front filled and
  // a point size of 5, neither widePoints nor twoModes holds, so no faces are needed.
  const auto showsPoints = [&](Face face) { return culled != face && ctx.polygon->mode[face] == GL_POINT; };
  const bool widePoints = ctx.point->aliasedSize > 1 && (showsPoints(kFrontFace) || showsPoints(kBackFace));
  const bool twoModes = !culled && ctx.polygon->mode[kFrontFace] != ctx.polygon->mode[kBackFace];
  return LightsTwoSides(ctx) || widePoints || twoModes;
}

// Without faces to find, the engine takes triangles filled or in the one mode that applies.
// Otherwise the software pipeline sorts them by face, which takes window coordinates, so the
// vertex needs grow.
SwTriangleProc ChooseTriangleProc(GlContext& ctx) {
  if (!NeedsFaces(ctx)) return ctx.polygon->mode == kBothFilled ? HwCompleteAndFillTriangle : G1DrawTriangleByFaceMode;
  ctx.needs->VertexNeeds |= SW_VTX_WINDOW;
  return SwRenderPolygonModes;
}

// It follows the polygon state as well as the point state.
void PickCornerProc(GlContext& ctx) {
  SwPipelineState& pipeline = *ctx.pipeline;
  // Looks at the PointProc in the slot, so the point picker must have stored its choice before
  // calling this.
  if (pipeline.PointProc == G1DrawPoint || G1ProgramSizesPoints(ctx)) {
    pipeline.PolygonModePointProc = G1DrawTriangleAsPoints;
  } else {
    const bool offset = SwPolygonOffsetApplies(ctx, RasterEnable::kPolygonOffsetPoint);
    pipeline.PolygonModePointProc = offset ? SwDrawPolygonVerticesOffset : SwDrawPolygonVertices;
  }
}

}  // namespace

void G1InstallRasterPathProcs(GlContext& ctx) {
  ctx.layerValidation->ChooseRasterPath = G1ChooseRasterPath;
  ctx.layerValidation->SelectPrimitivePaths = G1SelectPrimitivePaths;
  ctx.pickers->PickPointProcs = G1PickPointProcs;
  ctx.pickers->PickLineProcs = G1PickLineProcs;
  ctx.pickers->PickTriangleProcs = G1PickTriangleProcs;
  // A first verdict from the settings alone; G1ChooseRasterPath weighs the rest of the state
  // later.
  ctx.path->SoftwareRasterPath = ctx.rasterPathSettings->forceSoftware;
  G1SelectWindowLayout(ctx);
}

bool G1CombinersTakeTheirDotProducts(const GlContext& ctx) {
  for (uint32_t unit = 0; unit < g1::kTextureUnits; ++unit) {
    if (ctx.unitTextures->unitTexture[unit] == nullptr) continue;
    const TextureEnvRecord& env = ctx.textureUnits->units[unit].env;
    if (env.mode != GL_COMBINE) continue;
    const bool colorScaled = env.rgbScale != 1.0f;
    // GL_DOT3_RGB leaves alpha to its own combiner, so only the colour scale matters: an alpha
    // scale of 2 passes here but fails for GL_DOT3_RGBA, which writes alpha too. GL accepts just
    // 1, 2 and 4 as scales, so comparing floats exactly is sound.
    if (env.combineRgb == GL_DOT3_RGB && colorScaled) return false;
    if (env.combineRgb == GL_DOT3_RGBA && (colorScaled || env.alphaScale != 1.0f)) return false;
  }
  return true;
}

bool G1ProgramSizesPoints(GlContext& ctx) {
  const auto writesPointSize = ctx.geometry->program.WritesPointSize;
  // The slot may be empty, and is tested before the lock is taken so that contexts without
  // programs do not pay for it.
  if (!writesPointSize || !ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) return false;
  const HardwareLock lock(ctx.SharesObjects);
  // If the lock is not obtained the answer is false and the program is not asked.
  return lock && writesPointSize(ctx);
}

void G1ChooseRasterPath(GlContext& ctx) {
  const bool software = !EngineCanRasterise(ctx);
  // An unchanged verdict ends here, which keeps repeated validation from marking everything dirty
  // each time.
  if (!StoreIfChanged(ctx.path->SoftwareRasterPath, software)) return;
  // The engine's state has not been kept for what only the processor could draw.
  software ? HandBuffersToProcessor(ctx) : CoreMarkAllDirty(ctx);
}

void G1SelectPrimitivePaths(GlContext& ctx) {
  // The general rows go in first and stay for the processor, or when some primitive needs separate
  // handling; the batch rows replace them only after both tests.
  SwChooseRenderRows(ctx);
  if (ctx.path->SoftwareRasterPath) return;
  if (CanSendWholeBatches(ctx)) SwSetRenderTables(ctx, G1BatchRows());
  G1SelectWindowLayout(ctx);
}

void G1PickPointProcs(GlContext& ctx) {
  if (ctx.path->SoftwareRasterPath) return SwPickPointProcs(ctx);
  SwPipelineState& pipeline = *ctx.pipeline;
  // All three slots get the same procedure, so clipped and unclipped points are drawn alike.
  pipeline.RenderPoint = pipeline.RenderPointEntry = pipeline.PointProc = G1ChoosePointProc(ctx);
  // The quad mode itself changes without validation, and is for glBegin to look at.
  pipeline.PointQuadProc = ctx.rasterEnables->Has(RasterEnable::kPointSmooth) ? G1DrawSmoothPointQuads : nullptr;
  // The corners that clipping makes cannot be projected later.
  if (pipeline.PointProc != G1DrawPoint) ctx.needs->VertexNeeds |= SW_VTX_WINDOW;
  // Must follow the assignment of PointProc above, which it reads.
  PickCornerProc(ctx);
}

void G1PickLineProcs(GlContext& ctx) {
  if (ctx.path->SoftwareRasterPath) return SwPickLineProcs(ctx);
  SwPipelineState& pipeline = *ctx.pipeline;
  pipeline.RenderLine = pipeline.RenderLineEntry = pipeline.LineProc = G1DrawLine;
  // The choice turns on line stipple, so the line picker fills this polygon slot.
  pipeline.PolygonModeLineProc = G1LineStippleActive(ctx) ? G1DrawTriangleAsPlainLines : G1DrawTriangleAsLines;
}

void G1PickTriangleProcs(GlContext& ctx) {
  if (ctx.path->SoftwareRasterPath) return SwPickTriangleProcs(ctx);
  SwPipelineState& pipeline = *ctx.pipeline;
  // False when no face is left to draw, as when both are culled. Triangles then go to the empty
  // procedure, and ChooseTriangleProc is not called, so it does not raise the vertex needs for
  // nothing.
  const bool anyFace = SwSetupPolygonFaces(ctx);
  pipeline.FillTriangle = anyFace ? G1DrawTriangle : nullptr;
  pipeline.TriangleProc = CoreEmptyProc;
  if (anyFace) pipeline.TriangleProc = ChooseTriangleProc(ctx);
  pipeline.RenderTriangle = pipeline.RenderTriangleEntry = pipeline.TriangleProc;
  PickCornerProc(ctx);

  // Puts back the bitmap procedures that the context was initialised with, which are the engine's
  // unless the settings ask for software.
  ctx.commandProcs->BitmapProc = ctx.commandProcs->RasterizeBitmap;
  ctx.commandProcs->ActiveDrawBitmap = ctx.commandProcs->DrawBitmap;
}

}  // namespace zrv::gl
