// glClear: hands each buffer to the cheapest procedure that can clear it.
#include <utility>

#include "opengl/base/call_if_set.h"
#include "opengl/base/current_context.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/core/objects/occlusion_query.h"
#include "opengl/core/state/draw_buffers.h"
#include "opengl/core/state/frame_commands.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/buffer_access_bits.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/depth_state.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/draw_buffer_state.h"
#include "opengl/state/engine_settings.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/layer_hooks.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/object_state.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/stencil_state.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/validation_state.h"

namespace zrv::gl {
namespace {

constexpr GLbitfield kDepthAndStencil = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
constexpr GLbitfield kClearableBuffers = GL_COLOR_BUFFER_BIT | GL_ACCUM_BUFFER_BIT | kDepthAndStencil;

// After a swap the layer would restore the samples of the back buffer, which this clear is about to overwrite.
void DropNeedlessSwapUpdate(GlContext& ctx, GLbitfield mask) {
  const GLenum buffer = ctx.drawBuffers->resolved[0];
  const bool clearsBack = (mask & GL_COLOR_BUFFER_BIT) && (buffer == GL_BACK || buffer == GL_FRONT_AND_BACK);
  if (clearsBack && ctx.drawable->supersample.Interleaved() && ctx.hooks->UpdateSwapState &&
      !ctx.rasterPathSettings->forceSoftware) {
    ctx.dirty->DirtyB.Clear(DirtyBitB::kSwap);
  }
}

// True when one quad can stand in for the separate clears. The mask must ask for colour together
// with depth or stencil, and the drawable must have the full screen, without private depth, page
// flipping or interleaved supersampling.
bool CanClearInOnePass(const GlContext& ctx, GLbitfield mask) {
  if (!ctx.layerSurfaces->ClearWithQuad || !(mask & GL_COLOR_BUFFER_BIT) || !(mask & kDepthAndStencil)) return false;
  const Drawable& drawable = *ctx.drawable;
  const bool ownsScreen = drawable.flip.fullScreen && !drawable.supersample.Interleaved();
  if (drawable.depth->isPrivate || drawable.flip.pageFlipMode || !ownsScreen) return false;

  const GLenum buffer = ctx.drawBuffers->resolved[0];
  // A DrawBufferMask of 1 means that slot 0 is the only one in use. GL_FRONT_AND_BACK fails this
  // test and so goes by way of ClearFrontAndBack.
  return ctx.drawBuffers->DrawBufferMask == 1 &&
         (buffer == GL_FRONT || (buffer == GL_BACK && !ctx.rasterPathSettings->forceSoftware));
}

void ClearColorRecords(GlContext& ctx, GLenum buffer) {
  // Visits the set bits from the lowest up: buffers & -buffers isolates one, and buffers &
  // (buffers - 1) drops it. From binary 0101 the loop takes 0001, then 0100, then stops; an empty
  // set clears nothing.
  for (uint32_t buffers = CoreBuffersOf(ctx, buffer); buffers; buffers &= buffers - 1) {
    SwColorBufferRecord& record = CoreColorRecordOf(ctx, buffers & -buffers);
    CallIfSet(record.ClearBuffer, record);
  }
}

// The clear procedures look at the draw buffer, so each half is made to be the only one for a while.
void ClearHalf(GlContext& ctx, GLenum half, SwColorBufferRecord& record) {
  ctx.drawBuffers->resolved[0] = half;
  ctx.surfaces->DrawSurfaces[0] = ctx.surfaces->ActiveColorBuffer = &record;
  ClearColorRecords(ctx, half);
}

// Clears a draw buffer that stands for both sides as two single ones. The flushes around each
// change keep work queued for one half from meeting the state of the other. The back half goes
// last, which leaves the back surface active, the side that SelectDrawSurfaces also prefers for
// GL_FRONT_AND_BACK.
void ClearFrontAndBack(GlContext& ctx) {
  ctx.procs->FlushContext(ctx);
  ctx.surfaces->DrawFrontAndBack = false;
  ClearHalf(ctx, GL_FRONT, ctx.buffers->frontLeft);
  ctx.procs->FlushContext(ctx);

  // No other window covers any part of a private back buffer.
  uint32_t& rasterFlags = ctx.pipeline->RasterFlags[0];
  // Saved because later drawing needs the same flags again; the front half above was cleared with
  // them untouched.
  const uint32_t savedFlags = rasterFlags;
  if (ctx.drawable->backLeft->isPrivate) rasterFlags &= ~RASTER_CLIP_TO_VISIBLE;
  ClearHalf(ctx, GL_BACK, ctx.buffers->backLeft);
  rasterFlags = savedFlags;
  ctx.procs->FlushContext(ctx);

  ctx.drawBuffers->resolved[0] = GL_FRONT_AND_BACK;
  ctx.surfaces->DrawFrontAndBack = true;
  ctx.procs->FlushContext(ctx);
}

// Answers whether the engine has been flushed for an auxiliary buffer.
bool ClearColor(GlContext& ctx) {
  const bool frontOnly = ctx.drawable->settings.backToFront;
  bool flushed = false;
  for (const GLenum buffer : ctx.drawBuffers->resolved) {
    // GL_AUX0 is the first auxiliary name and lies above GL_FRONT_AND_BACK. The exchange sets the
    // flag as it tests it, so a second auxiliary slot causes no second flush.
    if (buffer >= GL_AUX0 && !std::exchange(flushed, true)) ctx.procs->FlushContext(ctx);

    if (frontOnly && (buffer == GL_BACK || buffer == GL_FRONT_AND_BACK)) {
      ClearColorRecords(ctx, GL_FRONT);
    } else if (buffer == GL_FRONT_AND_BACK) {
      ClearFrontAndBack(ctx);
    } else {
      // A slot of GL_NONE ends here too. It names no buffers, so nothing is cleared for it.
      ClearColorRecords(ctx, buffer);
    }
  }
  return flushed;
}

void ClearDepthAndStencil(GlContext& ctx, GLbitfield mask) {
  // A buffer is wanted only if the mask names it, the pixel format has it and its write mask is
  // not zero, since a clear obeys the write masks.
  const bool depth = (mask & GL_DEPTH_BUFFER_BIT) && ctx.ancillaryFormat->hasDepth && ctx.depth->writeMask;
  const bool stencil = (mask & GL_STENCIL_BUFFER_BIT) && ctx.ancillaryFormat->hasStencil && ctx.stencil->writeMask;
  const uint32_t wanted = (depth ? SW_ACCESS_DEPTH : 0) | (stencil ? SW_ACCESS_STENCIL : 0);
  if (ctx.layerSurfaces->Clear && !ctx.rasterPathSettings->forceSoftware && (wanted & ctx.drawable->validBuffers)) {
    return ctx.layerSurfaces->Clear(ctx, mask);
  }
  if (stencil) CallIfSet(ctx.buffers->stencil.ClearBuffer, ctx.buffers->stencil);
  if (depth) CallIfSet(ctx.buffers->depth.ClearBuffer, ctx.buffers->depth);
}

void ClearBuffers(GlContext& ctx, GLbitfield mask) {
  if (CanClearInOnePass(ctx, mask)) {
    ctx.layerSurfaces->ClearWithQuad(ctx, mask);
    // Colour, depth and stencil are done. Of GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
    // GL_ACCUM_BUFFER_BIT only the accumulation bit stays, so the steps below skip the rest.
    mask &= GL_ACCUM_BUFFER_BIT;
  }
  const bool flushed = (mask & GL_COLOR_BUFFER_BIT) && ClearColor(ctx);
  if ((mask & GL_ACCUM_BUFFER_BIT) && ctx.ancillaryFormat->hasAccum) {
    if (!flushed) ctx.procs->FlushContext(ctx);
    CallIfSet(ctx.buffers->accum.ClearAccumBuffer, ctx.buffers->accum);
  }
  ClearDepthAndStencil(ctx, mask);
}

}  // namespace

void CoreClear(GLbitfield mask) {
  GlContext& ctx = CurrentContext();
  if (mask & GL_ACCUM_BUFFER_BIT) CoreRequireAccumBuffer(ctx);
  if (RefusedInsidePrimitive(ctx)) return;

  if (ctx.validation->BeginMode == BeginState::kNeedsValidation) {
    // Must come before validation, which would otherwise still find the swap bit that this may
    // remove.
    DropNeedlessSwapUpdate(ctx, mask);
    CoreValidateIfPending(ctx);
    // Starts again through the table, so that whichever glClear is installed after validation does
    // the work. This first pass makes none of the checks below.
    return ctx.immediate->glClear(mask);
  }
  if (mask & ~kClearableBuffers) return IcdSetGlError(GL_INVALID_VALUE);
  // In selection and feedback mode a clear has no effect and is no error.
  if (ctx.feedback->RenderMode != GL_RENDER) return;
  CallIfSet(ctx.layerLists->VetchOnClear, ctx);
  ctx.procs->AdvanceListCallCache(ctx);
  if (ctx.engineSettings->NoClearSetting) return;
  // Kept in a variable so that pause and resume stay paired whatever happens between them. Samples
  // drawn by a clear must not count as passed, and a clear done with a quad could add some.
  const bool counting = ctx.objects->activeQuery != 0 || ctx.features->occlusionTestActive;
  if (counting) CorePauseOcclusionCount(ctx);
  ClearBuffers(ctx, mask);
  if (counting) CoreResumeOcclusionCount(ctx);
}

}  // namespace zrv::gl
