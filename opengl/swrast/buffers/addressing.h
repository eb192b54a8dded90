// Finding pixels in memory. Only the layer knows how a tiled buffer is laid out; a row of a linear one is stepped,
// and its rows lie pitchBytes apart.
#pragma once

#include "common/scope_guard.h"
#include "opengl/context/context.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/drawable_buffer.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/span.h"
#include "opengl/swrast/buffers/access.h"

namespace zrv::gl {

inline bool HasLinearRows(const DrawableBuffer& buffer) {
  return (buffer.tiling == 0 || buffer.seenLinear) && !buffer.supersampled;
}

// Null outside the buffer's memory.
inline std::byte* FindPixel(const SwBufferRecord& record, PixelAddressProc LayerSurfaceSlots::*slot, int32_t x,
                            int32_t y) {
  if (!SwBufferArea(record).Contains(x, y)) return nullptr;
  return (record.context->layerSurfaces->*slot)(*record.context, *record.buffer, x, y);
}

// Calls `visit` with a function from the index of a fragment of the span to the address of its pixel.
template <typename Visitor>
auto WithSpanAddresses(const SwBufferRecord& record, PixelAddressProc LayerSurfaceSlots::*slot, const SwSpan& span,
                       Visitor visit) {
  GlContext& ctx = *record.context;
  const DrawableBuffer& buffer = *record.buffer;
  const PixelAddressProc addressOf = ctx.layerSurfaces->*slot;
  if (span.isRow && HasLinearRows(buffer)) {
    return visit([first = addressOf(ctx, buffer, span.x, span.y),
                  stride = ptrdiff_t{buffer.bytesPerPixel}](int32_t index) { return first + index * stride; });
  }
  return visit([&](int32_t index) {
    const auto [x, y] = span.PixelAt(index);
    return addressOf(ctx, buffer, x, y);
  });
}

// Calls `visit(address, x, y)` for every pixel of a rectangle that lies inside the buffer.
template <typename Visitor>
void ForEachPixel(const SwBufferRecord& record, PixelAddressProc LayerSurfaceSlots::*slot, const Rect& rect,
                  Visitor visit) {
  GlContext& ctx = *record.context;
  const DrawableBuffer& buffer = *record.buffer;
  const PixelAddressProc addressOf = ctx.layerSurfaces->*slot;
  const ptrdiff_t stride = buffer.bytesPerPixel;
  const auto [left, top, right, bottom] = rect;

  for (int32_t y = top; y < bottom; ++y) {
    if (HasLinearRows(buffer)) {
      std::byte* first = addressOf(ctx, buffer, left, y);
      for (int32_t x = left; x < right; ++x) visit(first + (x - left) * stride, x, y);
    } else {
      for (int32_t x = left; x < right; ++x) visit(addressOf(ctx, buffer, x, y), x, y);
    }
  }
}

// A clear by the processor: calls `clear(rect)` for the parts of the scissor box that the window owns in the buffer.
template <typename Visitor>
void ClearOwnedRects(const SwBufferRecord& record, uint32_t accessMask, Visitor clear) {
  GlContext& ctx = *record.context;
  ctx.procs->FlushForCpuAccess(ctx);
  ctx.procs->BeginBufferAccessProc(ctx, accessMask);
  const ScopeGuard endAccess([&] { ctx.procs->EndBufferAccessProc(ctx, accessMask); });

  const Rect bounds = SwScissorRect(ctx).Intersection(SwBufferArea(record));
  if (bounds.Empty()) return;
  if (record.buffer->isPrivate) return clear(bounds);
  for (const Rect& visible : ctx.drawable->clipRects) {
    const Rect rect = bounds.Intersection(visible.Moved(kWindowOrigin, kWindowOrigin));
    if (!rect.Empty()) clear(rect);
  }
}

}  // namespace zrv::gl
