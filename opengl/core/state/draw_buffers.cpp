/*
 * Turns draw-buffer names into surfaces in two stages. An entry point first resolves the requested
 * names against the pixel format into a DrawBufferState, built aside so that a refused request
 * leaves the stored one as it was, then flushes, stores it and marks state dirty. Later
 * CoreSelectDrawBuffers reads the resolved names and fills SurfaceSelection with records and
 * access masks. Both stages work on sets of SW_ACCESS bits: a name gives a set, which is cut down
 * to the buffers that exist. The requested names are kept beside the resolved ones, so that a
 * restore can ask for them again.
 */
#include "opengl/core/state/draw_buffers.h"

#include <algorithm>
#include <bit>
#include <span>
#include <utility>

#include "opengl/base/current_context.h"
#include "opengl/base/draw_buffer_counts.h"
#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/core/state/entries.h"
#include "opengl/core/state/fragment_ops.h"
#include "opengl/kernel/drawable/buffer_access.h"
#include "opengl/kernel/drawable/buffers.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/buffer_access_bits.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/buffer_set_format.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/draw_buffer_state.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/surface_selection.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kFront = SW_ACCESS_FRONT_LEFT | SW_ACCESS_FRONT_RIGHT;
constexpr uint32_t kBack = SW_ACCESS_BACK_LEFT | SW_ACCESS_BACK_RIGHT;
constexpr uint32_t kLeft = SW_ACCESS_FRONT_LEFT | SW_ACCESS_BACK_LEFT;
constexpr uint32_t kRight = SW_ACCESS_FRONT_RIGHT | SW_ACCESS_BACK_RIGHT;

// The buffers that an enumerant names on a pixel format that has them all.
uint32_t NamedBuffers(GLenum mode) {
  switch (mode) {
    case GL_FRONT_LEFT: return kFront & kLeft;
    case GL_FRONT_RIGHT: return kFront & kRight;
    case GL_BACK_LEFT: return kBack & kLeft;
    case GL_BACK_RIGHT: return kBack & kRight;
    case GL_FRONT: return kFront;
    case GL_BACK: return kBack;
    case GL_LEFT: return kLeft;
    case GL_RIGHT: return kRight;
    case GL_FRONT_AND_BACK: return kFront | kBack;
    // The subtraction is unsigned, so a name below GL_AUX0, such as GL_NONE, wraps to a huge
    // number and gives no buffers. GL_AUX0 + 1 gives SW_ACCESS_AUX0 << 1.
    default: return mode - GL_AUX0 < kAuxBufferSlots ? SW_ACCESS_AUX0 << (mode - GL_AUX0) : 0;
  }
}

uint32_t ExistingBuffers(const BufferSetFormat& format) {
  const uint32_t main = (format.doubleBuffered ? kFront | kBack : kFront) & (format.stereo ? kLeft | kRight : kLeft);
  // For two auxiliary buffers LowBits gives 3, and the product sets SW_ACCESS_AUX0 and the bit
  // above it.
  return main | LowBits(format.auxBuffers) * SW_ACCESS_AUX0;
}

// The same eyes, in the front buffer only.
GLenum FrontCounterpart(GLenum mode) {
  // GL_BACK names both eyes and gives GL_FRONT; GL_BACK_RIGHT gives GL_FRONT_RIGHT, and GL_LEFT
  // gives GL_FRONT_LEFT.
  const uint32_t named = NamedBuffers(mode);
  if (!(named & kRight)) return GL_FRONT_LEFT;
  return named & kLeft ? GL_FRONT : GL_FRONT_RIGHT;
}

// Without a right eye, left and both are the same.
GLenum MonoCounterpart(GLenum mode) {
  // GL_BACK_LEFT gives GL_BACK, while GL_LEFT lies on both sides and gives GL_FRONT_AND_BACK.
  const uint32_t named = NamedBuffers(mode);
  if (!(named & kBack)) return GL_FRONT;
  return named & kFront ? GL_FRONT_AND_BACK : GL_BACK;
}

std::optional<DrawBufferState> ResolveAll(const GlContext& ctx, std::span<const GLenum> modes) {
  DrawBufferState state;
  for (size_t i = 0; i < modes.size(); ++i) {
    const auto resolved = CoreResolveDrawBuffer(ctx, modes[i]);
    if (!resolved) return std::nullopt;
    state.requested[i] = modes[i];
    state.resolved[i] = *resolved;
    // GL_NONE is a valid request that leaves the bit of its slot clear.
    SetBits(state.DrawBufferMask, 1u << i, *resolved != GL_NONE);
  }
  return state;
}

void StoreDrawBuffers(GlContext& ctx, const DrawBufferState& state) {
  *ctx.drawBuffers = state;
  CoreStoreColorMask(ctx, ctx.colorBuffer->savedColorMask);

  Flags<RasterFeature>& features = ctx.features->RasterFeatureWord;
  // The old field goes first, because the |= below can add bits but not remove them.
  features.Clear(RasterFeature::kDrawBuffers);
  features |= Flags<RasterFeature>::FromWord(state.DrawBufferMask << kRasterFeatureDrawBufferShift);
}

bool NamesFrontLeft(GLenum mode) { return (NamedBuffers(mode) & SW_ACCESS_FRONT_LEFT) != 0; }

void SwitchDrawBuffers(GlContext& ctx, const DrawBufferState& state) {
  if (ctx.drawable) {
    // Drawing that is already queued belongs to the old buffers, so it is sent off before the
    // selection changes.
    ctx.procs->FlushContext(ctx);
    if (std::ranges::any_of(state.requested, NamesFrontLeft)) KifAllocBackBuffer(*ctx.drawable);
  }
  // Worked out before StoreDrawBuffers overwrites the old mask. The colour mask is marked only
  // when drawing had no target before or has none now.
  const bool maskChanges = !ctx.drawBuffers->DrawBufferMask || !state.DrawBufferMask;
  StoreDrawBuffers(ctx, state);
  if (maskChanges) CoreMarkDirty(ctx, DirtyBitB::kColorMask);
  CoreMarkDirty(ctx, DirtyBitA::kGeneral, DirtyBitB::kBufferSelection, DirtyBitA::kDrawBuffer,
                DirtyBitB::kRenderTarget);
}

// False when the pixel format has no such buffer.
bool SetSingleDrawBuffer(GlContext& ctx, GLenum mode) {
  // A mask of 1 shows that slot 0 alone is in use; without that test a longer list starting with
  // the same name would pass for the single buffer.
  if (mode == ctx.drawBuffers->requested[0] && ctx.drawBuffers->DrawBufferMask == 1) return true;
  if (ctx.drawable && ctx.layerValidation->SetDrawBufferFrontAndBack &&
      ctx.layerValidation->SetDrawBufferFrontAndBack(ctx, mode))
    return true;

  const auto state = ResolveAll(ctx, {&mode, 1});
  if (!state) return false;
  SwitchDrawBuffers(ctx, *state);
  CoreMarkDirty(ctx, DirtyBitB::kMultisample);
  return true;
}

bool SetSeveralDrawBuffers(GlContext& ctx, std::span<const GLenum> modes) {
  const auto state = ResolveAll(ctx, modes);
  if (state && state->requested != ctx.drawBuffers->requested) SwitchDrawBuffers(ctx, *state);
  return state.has_value();
}

void CoreDrawBuffer(GLenum mode) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (!SetSingleDrawBuffer(ctx, mode)) IcdSetGlError(GL_INVALID_OPERATION);
}

void CoreDrawBuffersZRV(GLsizei count, const GLenum* buffers) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (count <= 0 || std::cmp_greater(count, ctx.drawBufferCounts->maxDrawBuffers))
    return IcdSetGlError(GL_INVALID_OPERATION);

  const std::span modes(buffers, count);
  // Each slot may name one buffer only. GL_BACK counts two, even on a format without stereo, and
  // is refused; GL_BACK_LEFT counts one. An unknown name counts none and fails later, in
  // ResolveAll.
  const auto namesSeveral = [](GLenum mode) { return std::popcount(NamedBuffers(mode)) > 1; };
  if (std::ranges::any_of(modes, namesSeveral) || !SetSeveralDrawBuffers(ctx, modes)) {
    IcdSetGlError(GL_INVALID_OPERATION);
  }
}

// The surface that is written first, of the several that a draw buffer may stand for.
uint32_t MainBufferOf(GLenum resolved, uint32_t buffers) {
  // With both sides present, GL_FRONT_AND_BACK keeps the back buffers only. The lowest bit left is
  // the answer, or 0 for an empty set.
  if ((resolved == GL_FRONT_AND_BACK || resolved == GL_RIGHT) && (buffers & kBack)) buffers &= kBack;
  return buffers & -buffers;
}

uint32_t AccessibleBuffers(GlContext& ctx, uint32_t buffers) {
  uint32_t accessible = 0;
  for (; buffers; buffers &= buffers - 1) {
    const uint32_t bit = buffers & -buffers;
    const DrawableBuffer* buffer = CoreColorRecordOf(ctx, bit).buffer;
    if (buffer && buffer->Revalidate && buffer->EndCpuAccess) accessible |= bit;
  }
  return accessible;
}

void SelectDrawSurfaces(GlContext& ctx) {
  SurfaceSelection& surfaces = *ctx.surfaces;
  surfaces.DrawFrontAndBack = false;
  surfaces.DrawSurfaceMask = surfaces.DrawAccessMask = 0;

  for (size_t i = 0; i < kDrawBufferSlots; ++i) {
    const GLenum resolved = ctx.drawBuffers->resolved[i];
    const uint32_t buffers = CoreBuffersOf(ctx, resolved);
    const uint32_t accessible = AccessibleBuffers(ctx, buffers);
    const uint32_t main = MainBufferOf(resolved, buffers);

    surfaces.DrawSurfaces[i] = main ? &CoreColorRecordOf(ctx, main) : nullptr;
    surfaces.DrawAccessSurfaces[i] = main & accessible ? surfaces.DrawSurfaces[i] : nullptr;
    surfaces.DrawSurfaceMask |= buffers;
    surfaces.DrawAccessMask |= accessible;
    surfaces.DrawFrontAndBack |= resolved == GL_FRONT_AND_BACK && (buffers & kBack);
  }
  // With no buffer in slot 0 the earlier record stays active, so this pointer is not set to null
  // here.
  if (surfaces.DrawSurfaces[0]) surfaces.ActiveColorBuffer = surfaces.DrawSurfaces[0];
  if (ctx.ancillaryFormat->hasDepth) surfaces.DrawAccessMask |= SW_ACCESS_DEPTH;
  if (ctx.ancillaryFormat->hasStencil) surfaces.DrawAccessMask |= SW_ACCESS_STENCIL;
}

void SelectReadSurface(GlContext& ctx) {
  const uint32_t named = NamedBuffers(ctx.pixel->read.effectiveReadBuffer);
  ctx.surfaces->ReadSurfaceBit = named & -named;
  // Without a named buffer there is no bit to look up, and the default case of CoreColorRecordOf
  // would index past the auxiliary records. The earlier surface stays.
  if (named) ctx.surfaces->ReadSurface = &CoreColorRecordOf(ctx, ctx.surfaces->ReadSurfaceBit);
}

// The draw-buffer pair visits only the buffers of DrawAccessMask, so one pair serves every selection.
void InstallAccessProcs(CoreProcSlots& procs) {
  procs.BeginBufferAccessProc = KifBeginBufferAccess;
  procs.EndBufferAccessProc = KifEndBufferAccess;
  procs.BeginDrawBufferAccessProc = KifBeginDrawBufferAccess;
  procs.EndDrawBufferAccessProc = KifEndDrawBufferAccess;
}

}  // namespace

std::optional<GLenum> CoreResolveDrawBuffer(const GlContext& ctx, GLenum mode) {
  if (mode == GL_NONE) return GL_NONE;
  // The name is tested as asked, before any mapping: GL_BACK on a single-buffered format is
  // refused, not turned into GL_FRONT. GL_FRONT_AND_BACK on that format passes, since one of its
  // buffers exists, and becomes GL_FRONT when there is no stereo.
  if (!CoreBuffersOf(ctx, mode)) return std::nullopt;
  if (mode >= GL_AUX0) return mode;

  const bool backToFront = ctx.drawable && ctx.drawable->settings.backToFront;
  if (backToFront || !ctx.bufferSetFormat->doubleBuffered) mode = FrontCounterpart(mode);
  return ctx.bufferSetFormat->stereo ? mode : MonoCounterpart(mode);
}

void CoreInitDrawBuffers(GlContext& ctx) {
  const GLenum mode = ctx.bufferSetFormat->doubleBuffered ? GL_BACK : GL_FRONT;
  // The result can be used unchecked, as the chosen mode exists on its format. Nothing is flushed
  // or marked dirty here.
  StoreDrawBuffers(ctx, *ResolveAll(ctx, {&mode, 1}));
}

void CoreRestoreDrawBuffers(GlContext& ctx, const DrawBufferState& saved) {
  // A mask of 0 or 1 means that at most slot 0 is in use, so a saved GL_NONE goes this way too. A
  // refusal is ignored, and the current selection stands.
  if (saved.DrawBufferMask <= 1) {
    SetSingleDrawBuffer(ctx, saved.requested[0]);
  } else {
    SetSeveralDrawBuffers(ctx, saved.requested);
  }
}

uint32_t CoreBuffersOf(const GlContext& ctx, GLenum resolved) {
  return NamedBuffers(resolved) & ExistingBuffers(*ctx.bufferSetFormat);
}

SwColorBufferRecord& CoreColorRecordOf(GlContext& ctx, uint32_t buffer) {
  return const_cast<SwColorBufferRecord&>(CoreColorRecordOf(std::as_const(ctx), buffer));
}

const SwColorBufferRecord& CoreColorRecordOf(const GlContext& ctx, uint32_t buffer) {
  switch (buffer) {
    case SW_ACCESS_FRONT_LEFT: return ctx.buffers->frontLeft;
    case SW_ACCESS_FRONT_RIGHT: return ctx.buffers->frontRight;
    case SW_ACCESS_BACK_LEFT: return ctx.buffers->backLeft;
    case SW_ACCESS_BACK_RIGHT: return ctx.buffers->backRight;
    // The argument must be a single bit. SW_ACCESS_AUX0 << 2 divides to 4, whose two trailing
    // zeros pick aux[2].
    default: return ctx.buffers->aux[std::countr_zero(buffer / SW_ACCESS_AUX0)];
  }
}

void CoreSelectDrawBuffers(GlContext& ctx) {
  SelectDrawSurfaces(ctx);
  SelectReadSurface(ctx);
  InstallAccessProcs(*ctx.procs);
}

void InstallDrawBufferEntries(DispatchTable& table) {
  table.glDrawBuffer = CoreDrawBuffer;
  table.glDrawBuffersZRV = CoreDrawBuffersZRV;
}

}  // namespace zrv::gl
