/*
 * Attaches buffer records to a drawable's buffers and brackets the processor's access to them. A
 * begin applies pending drawable changes under the hardware lock, and the nesting depth in
 * ctx.access decides whether the buffers themselves are revalidated or ended. Each begin needs a
 * matching end with the drawable still set, since both do nothing without one. The remaining
 * functions work out which pixels may be touched, from the scissor box, the clip rectangles and
 * the areas of the buffers in use.
 */
#include "opengl/swrast/buffers/access.h"

#include <algorithm>

#include "opengl/base/call_if_set.h"
#include "opengl/context/context.h"
#include "opengl/core/state/draw_buffers.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/buffer_access.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/state/buffer_access_bits.h"
#include "opengl/state/buffer_record.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/buffer_set_format.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/window_mapping.h"
#include "opengl/swrast/validation.h"

namespace zrv::gl {
namespace {

void CallForBuffers(GlContext& ctx, uint32_t mask, BufferProc DrawableBuffer::*procedure) {
  const auto call = [&](uint32_t bit, const SwBufferRecord& record) {
    // Buffers that are not attached are passed over, even when their bit is set.
    if ((mask & bit) && record.buffer) CallIfSet(record.buffer->*procedure, *record.buffer, *ctx.drawable);
  };
  const SwBufferSet& set = *ctx.buffers;
  call(SW_ACCESS_FRONT_LEFT, set.frontLeft);
  call(SW_ACCESS_BACK_LEFT, set.backLeft);
  call(SW_ACCESS_FRONT_RIGHT, set.frontRight);
  call(SW_ACCESS_BACK_RIGHT, set.backRight);
  // Bits for auxiliary buffers beyond the format's count are ignored.
  for (int32_t index = 0; index < ctx.bufferSetFormat->auxBuffers; ++index)
    call(SW_ACCESS_AUX0 << index, set.aux[index]);
  call(SW_ACCESS_DEPTH, set.depth);
  call(SW_ACCESS_STENCIL, set.stencil);
  call(SW_ACCESS_ACCUM, set.accum);
}

}  // namespace

void SwInitBufferRecord(SwBufferRecord& record) {
  // Assigning the whole record also clears context, buffer and release, but leaves the fields of
  // the derived record alone.
  record = {.attach = SwAttachBufferRecord, .detach = SwDetachBufferRecord};
}

void SwAttachBufferRecord(SwBufferRecord& record, DrawableBuffer& buffer, GlContext& ctx) {
  record.context = &ctx;
  record.buffer = &buffer;
}

void SwDetachBufferRecord(SwBufferRecord& record) {
  record.context = nullptr;
  record.buffer = nullptr;
}

void SwBeginBufferAccess(GlContext& ctx, uint32_t mask) {
  if (!ctx.drawable) return;
  // A thread that cannot have the lock has no end to balance it either: releasing a lock not held does nothing.
  static_cast<void>(KifApplyDrawableChanges(*ctx.drawable, ctx));
  // Only the step from 0 to 1 goes on. The mask of a nested level has no effect, so the outermost
  // one must name each buffer that needs revalidating.
  if (ctx.access->nestingDepth++ != 0) return;
  CallForBuffers(ctx, mask, &DrawableBuffer::Revalidate);
  CallIfSet(ctx.access->AfterBegin, ctx);
}

void SwEndBufferAccess(GlContext& ctx, uint32_t mask) {
  if (!ctx.drawable) return;
  // The hook runs while the depth is still 1, before any buffer's access has ended.
  if (ctx.access->nestingDepth == 1) CallIfSet(ctx.access->BeforeEnd, ctx);
  if (--ctx.access->nestingDepth == 0) CallForBuffers(ctx, mask, &DrawableBuffer::EndCpuAccess);
  // Released at each level, to balance the lock taken in the matching begin, and last, so that the
  // buffers are ended under it.
  KifReleaseHardwareLock();
}

void SwBeginRenderAccess(GlContext& ctx) { SwBeginBufferAccess(ctx, ctx.surfaces->DrawAccessMask); }
void SwEndRenderAccess(GlContext& ctx) { SwEndBufferAccess(ctx, ctx.surfaces->DrawAccessMask); }

void SwResolveDrawBuffers(GlContext& ctx) {
  CoreSelectDrawBuffers(ctx);
  ctx.procs->BeginBufferAccessProc = SwBeginBufferAccess;
  ctx.procs->EndBufferAccessProc = SwEndBufferAccess;
  ctx.procs->BeginDrawBufferAccessProc = SwBeginRenderAccess;
  ctx.procs->EndDrawBufferAccessProc = SwEndRenderAccess;
}

bool SwPixelInClipRects(const GlContext& ctx, int32_t x, int32_t y) {
  // The clip rectangles count from 0 and the pixel from kWindowOrigin, hence the subtraction. An
  // empty list yields false.
  return std::ranges::any_of(ctx.drawable->clipRects.Span(),
                             [=](const Rect& rect) { return rect.Contains(x - kWindowOrigin, y - kWindowOrigin); });
}

Rect SwScissorRect(const GlContext& ctx) {
  const Bounds<int32_t>& box = ctx.mapping->WindowScissorBounds;
  return {box.left, box.top, box.right, box.bottom};
}

Rect SwDrawBounds(const GlContext& ctx) {
  Rect bounds = SwScissorRect(ctx);
  const auto keepTo = [&](const SwBufferRecord& record) { bounds = bounds.Intersection(SwBufferArea(record)); };
  if (ctx.surfaces->DrawSurfaces[0]) keepTo(*ctx.surfaces->DrawSurfaces[0]);
  // Takes the lowest set bit on each turn and then clears it: a mask of 0x5 visits 0x1, then 0x4.
  for (uint32_t buffers = ctx.surfaces->DrawSurfaceMask; buffers != 0; buffers &= buffers - 1) {
    const SwColorBufferRecord& record = CoreColorRecordOf(ctx, buffers & -buffers);
    if (record.buffer) keepTo(record);
  }
  // Depth and stencil narrow the bounds only while their tests are on.
  if (ctx.pipeline->Has(RASTER_DEPTH_TEST)) keepTo(ctx.buffers->depth);
  if (ctx.pipeline->Has(RASTER_STENCIL_TEST)) keepTo(ctx.buffers->stencil);
  return bounds;
}

}  // namespace zrv::gl
