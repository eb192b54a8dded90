/*
 * Brackets the processor's use of a drawable's buffers between a begin and an end. A begin takes
 * the hardware lock, applies the changes pending on the context and revalidates the buffers not
 * yet in ctx.access->begun; the end runs their EndCpuAccess, takes their bits out again and
 * releases the lock. The rectangle fill wraps its drawing in the same pair, but leaves alone what
 * its caller has already begun.
 */
#include "opengl/kernel/drawable/buffer_access.h"

#include <algorithm>
#include <utility>

#include "opengl/base/call_if_set.h"
#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/buffers.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/buffer_access_bits.h"
#include "opengl/state/context_handle.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/validation_state.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kColourBits = ~(SW_ACCESS_ACCUM | SW_ACCESS_DEPTH | SW_ACCESS_STENCIL);

// Calls `visit(buffer, bit)` for the buffers of the mask that the drawable has.
template <typename Visitor>
void ForEachBuffer(Drawable& drawable, uint32_t mask, Visitor visit) {
  for (; mask != 0; mask &= mask - 1) {
    const uint32_t bit = mask & -mask;
    if (DrawableBuffer* buffer = BufferForBit(drawable, bit)) visit(*buffer, bit);
  }
}

void CallForBuffers(Drawable& drawable, uint32_t mask, BufferProc DrawableBuffer::*procedure) {
  ForEachBuffer(drawable, mask, [&](DrawableBuffer& buffer, uint32_t bit) {
    (buffer.*procedure)(buffer, drawable);
    // The resolve buffer has no access bit of its own, so it follows the left back buffer.
    if (bit == SW_ACCESS_BACK_LEFT && drawable.supersample.Active())
      (drawable.resolve.*procedure)(drawable.resolve, drawable);
  });
}

uint32_t ColourBitOf(Drawable& drawable, const DrawableBuffer& wanted) {
  // No bit finds the overlay's front buffer, so it goes by the bit of the main front.
  uint32_t found = &wanted == &drawable.overlayFront ? SW_ACCESS_FRONT_LEFT : 0;
  ForEachBuffer(drawable, kColourBits, [&](const DrawableBuffer& buffer, uint32_t bit) {
    if (&buffer == &wanted) found = bit;
  });
  return found;
}

}  // namespace

bool KifApplyDrawableChanges(Drawable&, GlContext& ctx) {
  if (!KifAcquireHardwareLock()) return false;
  std::atomic<uint32_t>& pending = ctx.handle->pendingChanges;
  // The plain read spares an atomic write when nothing is pending. The value that fetch_and
  // returns then decides, so a change is taken once even if two threads see it.
  const auto take = [&](uint32_t change) {
    return (pending & change) != 0 && (pending.fetch_and(~change) & change) != 0;
  };

  // A resize that must wait stays pending for a later call; moves and new bindings do not wait.
  const bool mayResize =
      (pending & kDrawableResizeHeld) == 0 && ctx.validation->BeginMode != BeginState::kInsidePrimitive;
  if (mayResize && take(kDrawableResized)) IcdApplyResize(ctx);
  if (take(kDrawableMoved)) IcdApplyMove(ctx);
  if (take(kDrawableBuffersChanged)) IcdBindDrawableBuffers(ctx);
  return true;
}

// A page flip exchanges the descriptors themselves, so each bit finds the right buffer while the drawable is flipped.
void KifBeginBufferAccess(GlContext& ctx, uint32_t mask) {
  if (ctx.drawable == nullptr || !KifApplyDrawableChanges(*ctx.drawable, ctx)) return;
  const uint32_t fresh = mask & ~ctx.access->begun;
  // The lock stays held here, so this begin needs its end as well.
  if (fresh == 0) return;
  ctx.access->begun |= fresh;
  CallForBuffers(*ctx.drawable, fresh, &DrawableBuffer::Revalidate);
  CallIfSet(ctx.access->AfterBegin, ctx);
}

void KifEndBufferAccess(GlContext& ctx, uint32_t mask) {
  if (ctx.drawable == nullptr) return;
  // Bits that were not begun are ignored, but the lock goes back regardless.
  CallForBuffers(*ctx.drawable, mask & ctx.access->begun, &DrawableBuffer::EndCpuAccess);
  ctx.access->begun &= ~mask;
  KifReleaseHardwareLock();
}

void KifBeginDrawBufferAccess(GlContext& ctx) { KifBeginBufferAccess(ctx, ctx.surfaces->DrawAccessMask); }
void KifEndDrawBufferAccess(GlContext& ctx) { KifEndBufferAccess(ctx, ctx.surfaces->DrawAccessMask); }

void KifFillBufferRect(DrawableBuffer& buffer, Drawable& drawable, uint32_t value, int32_t x, int32_t y, int32_t width,
                       int32_t height) {
  const HardwareLock lock;
  if (!lock) return;
  GlContext& ctx = CurrentContext();
  Rect rect{x, y, x + width, y + height};
  // With x 1900, width 100 and a screen 1920 wide, the right edge drops from 2000 to 1920.
  if (!drawable.supersample.Scaled() && !drawable.IsPbuffer()) rect.right = std::min(rect.right, drawable.screenWidth);

  // Whatever the caller has begun stays begun.
  const uint32_t mask = (ctx.surfaces->DrawAccessMask | ColourBitOf(drawable, buffer)) & ~ctx.access->begun;
  KifBeginBufferAccess(ctx, mask);
  if (!rect.Empty()) ctx.layerSurfaces->FillBufferRect(ctx, buffer, drawable, rect, value);
  KifEndBufferAccess(ctx, mask);
}

}  // namespace zrv::gl
