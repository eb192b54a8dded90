/*
 * Turns the viewport, depth range, scissor box and window raster position into the scales, centres
 * and bounds of the window mapping. The GL entry points refuse calls inside a primitive and check
 * their arguments, then store the state and apply it; the Core functions do no such checks. On a
 * supersampled drawable the viewport and the scissor box are stored in samples, not pixels. A
 * viewport cut to the engine's range also changes the projection, so the combined matrices are
 * then rebuilt before the viewport is applied.
 */
#include "opengl/core/transform/viewport.h"

#include <algorithm>
#include <utility>

#include "common/numeric.h"
#include "opengl/base/call_if_set.h"
#include "opengl/base/current_context.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/base/vertex_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/part_marks.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/core/transform/color.h"
#include "opengl/core/transform/entries.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/core/vertex/current_reads.h"
#include "opengl/kernel/drawable/buffers.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dirty_bit_c.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/raster_position.h"
#include "opengl/state/scissor_state.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/vertex_path_settings.h"
#include "opengl/state/viewport_correction.h"
#include "opengl/state/viewport_state.h"
#include "opengl/state/window_mapping.h"

namespace zrv::gl {
namespace {

// The size of the drawable in the units of the viewport and the scissor box.
SIZE RenderSize(const Drawable& drawable) {
  if (!drawable.supersample.Scaled()) return {drawable.width, drawable.height};
  return KifScaleToSupersample(drawable, drawable.width, drawable.height);
}

// The device y, before the bias, of window y. It is its own inverse.
float FlipY(const GlContext& ctx, float y) {
  // With a render height of 480, y = 10 becomes 470 less the epsilon, and a second flip brings
  // back 10.
  if (!ctx.drawable->yInverted) return y;
  return (static_cast<float>(RenderSize(*ctx.drawable).cy) - ctx.limits->viewportEpsilon) - y;
}

// An application may put a corner anywhere that an integer reaches.
int32_t Saturated(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// A viewport that ends within a pixel of the engine's last coordinate is made to end exactly there.
float HalfExtent(const GlContext& ctx, int32_t start, int32_t size) {
  const float limit = ctx.limits->MaxWindowCoordinate;
  // Added in 64 bits, since start + size can exceed an int32_t. With a limit of 4095.5, a viewport
  // from 0 of size 4096 ends within a pixel of it, and its half extent becomes 2047.75 instead of
  // 2048.
  const float end = static_cast<float>(int64_t{start} + size);
  const bool snaps = !ctx.drawable->supersample.Scaled() && end > limit - 1.0f && end < limit + 1.0f;
  return (snaps ? limit - static_cast<float>(start) : static_cast<float>(size)) / 2.0f;
}

void UpdateViewportBounds(GlContext& ctx) {
  const WindowRect& viewport = ctx.viewport->Viewport;
  // The sums stay in 64 bits and are saturated only at the end, so a corner near the limits of an
  // integer cannot wrap round to the other side.
  const int64_t left = int64_t{kWindowOrigin} + viewport.x;
  const int64_t bottom = int64_t{kWindowOrigin} + RenderSize(*ctx.drawable).cy - viewport.y;
  const Bounds<int32_t> bounds{Saturated(left), Saturated(bottom - viewport.height), Saturated(left + viewport.width),
                               Saturated(bottom)};
  ctx.mapping->WindowViewportBounds = bounds;
  ctx.mapping->viewportBoundsFloat = {static_cast<float>(bounds.left), static_cast<float>(bounds.top),
                                      static_cast<float>(bounds.right), static_cast<float>(bounds.bottom)};
}

WindowRect ScaleToSamples(const WindowRect& rect, SupersampleScale scale) {
  const auto scaled = [](int32_t value, float factor) { return SaturatingCast<int32_t>(value * double{factor}); };
  return {scaled(rect.x, scale.x), scaled(rect.y, scale.y), scaled(rect.width, scale.x), scaled(rect.height, scale.y)};
}

// Supersampling can push the viewport beyond what the engine addresses. It is then cut, and the projection is widened
// so that what remains shows the same part of the picture.
void CutToEngineRange(GlContext& ctx, WindowRect& rect) {
  const float limit = ctx.limits->MaxWindowCoordinate;
  const float width = static_cast<float>(rect.width), height = static_cast<float>(rect.height);
  const float excess = static_cast<float>(rect.x) + width - limit;
  // Cuts only when part of the viewport remains: an excess as large as the width would leave
  // nothing, and 1 / kept would have no meaning.
  const bool cutsRight = excess > 0.0f && excess < width;
  const bool cutsBottom =
      rect.y < 0 && rect.y > -rect.height && RenderSize(*ctx.drawable).cy == static_cast<int32_t>(limit);
  if (!cutsRight && !cutsBottom) return;

  MatrixRecord correction{.type = MATRIX_TYPE_GENERAL};
  if (cutsRight) {
    // With a limit of 4096, a viewport from 0 of width 8192 keeps half. The matrix then maps x to
    // 2x + w, so the left half, -1 to 0, fills the whole of -1 to 1.
    const float kept = 1.0f - excess / width;
    rect.width = static_cast<int32_t>(width - excess);
    correction.At(kX, kX) = 1.0f / kept;
    correction.At(kX, kW) = (1.0f - kept) / kept;
  }
  if (cutsBottom) {
    // A y of -100 with height 400 loses a quarter: the height becomes 300 and y maps to 1.333y -
    // 0.333w. The old lower edge of the visible part, -0.5, lands on -1, while 1 stays at 1.
    const float lost = static_cast<float>(-rect.y) / height;
    rect.height += std::exchange(rect.y, 0);
    correction.At(kY, kY) = 1.0f / (1.0f - lost);
    correction.At(kY, kW) = -lost / (1.0f - lost);
  }
  ctx.viewportCorrection->SupersampleCorrection = correction;
  ctx.viewportCorrection->supersampleCorrected = true;
}

void StoreViewport(GlContext& ctx, WindowRect rect) {
  rect.width = std::min(rect.width, kMaxViewportSize);
  rect.height = std::min(rect.height, kMaxViewportSize);

  // Cleared first, because CutToEngineRange sets the flag only when it cuts. The old value is kept
  // because dropping a correction also requires the matrices to be multiplied out again.
  const bool wasCorrected = std::exchange(ctx.viewportCorrection->supersampleCorrected, false);
  if (const SupersampleState& supersample = ctx.drawable->supersample; supersample.Scaled()) {
    // The size limit above applies to pixels; the scaling to samples follows it.
    rect = ScaleToSamples(rect, supersample.scale);
    CutToEngineRange(ctx, rect);
  }
  if (wasCorrected || ctx.viewportCorrection->supersampleCorrected) CoreApplyProjectionCorrection(ctx);

  // Stored before ApplyViewport, so that the procedure finds the new rectangle.
  ctx.viewport->Viewport = rect;
  ctx.procs->ApplyViewport(ctx);
}

void CoreViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (width < 0 || height < 0) return IcdSetGlError(GL_INVALID_VALUE);

  // A viewport that is stored in samples cannot be compared with one that is given in pixels.
  const WindowRect rect{x, y, width, height};
  const bool storedInPixels = !ctx.drawable->supersample.Scaled() && !ctx.viewportCorrection->supersampleCorrected;
  // An oversized viewport is stored with its size clamped, so it does not count as repeated and
  // goes through StoreViewport each time.
  const bool repeated = ctx.vertexPathSettings->FastTclEnabled && storedInPixels && rect == ctx.viewport->Viewport;
  if (!repeated) StoreViewport(ctx, rect);
  // Marked for a repeated viewport as well.
  CoreMarkDirty(ctx, DirtyBitA::kDrawBuffer);
}

void CoreDepthRange(GLclampd nearValue, GLclampd farValue) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  CoreSetDepthRange(ctx, nearValue, farValue);
  CoreMarkDirty(ctx, DirtyBitA::kGeneral);
}

void CoreScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (width < 0 || height < 0) return IcdSetGlError(GL_INVALID_VALUE);

  WindowRect box{x, y, width, height};
  if (const Drawable& drawable = *ctx.drawable; drawable.supersample.Scaled()) {
    const auto toSamples = [&](POINT point) {
      return KifMapToSupersampleCoords(drawable, point, SupersampleDirection::kTo, drawable.supersample.scale);
    };
    // The size is mapped like a point, so corner and size are both in samples, the unit in which
    // CoreUpdateWindowClip intersects the box with the drawable.
    const POINT corner = toSamples({x, y}), size = toSamples({width, height});
    box = {corner.x, corner.y, size.x, size.y};
  }
  // An unchanged box costs neither a dirty bit nor a new window clip.
  if (StoreIfChanged(ctx.scissor->ScissorBox, box)) CoreApplyScissor(ctx);
}

}  // namespace

// Resets the viewport and the scissor box to the whole drawable and the raster position to window
// (0, 0). The window mapping is not recomputed here: that takes CoreUpdateViewport and
// CoreApplyScissor.
void CoreFitToDrawable(GlContext& ctx) {
  const auto [width, height] = RenderSize(*ctx.drawable);
  ctx.viewport->Viewport = ctx.scissor->ScissorBox = {0, 0, width, height};
  const Vec2& bias = ctx.limits->viewportBias;
  ctx.raster->RasterVertex.win = {bias[kX], FlipY(ctx, 0.0f) + bias[kY], 0.0f};
}

void CoreUpdateViewport(GlContext& ctx) {
  const WindowRect& viewport = ctx.viewport->Viewport;
  const Vec2& bias = ctx.limits->viewportBias;
  WindowMapping& mapping = *ctx.mapping;

  const float halfWidth = HalfExtent(ctx, viewport.x, viewport.width);
  const float halfHeight = HalfExtent(ctx, viewport.y, viewport.height);
  mapping.ViewportScale[kX] = halfWidth;
  // An inverted drawable counts y downwards, so the scale is negative and the centre is flipped
  // along with it. For a viewport of height 480 from 0 on a drawable that high, the scale is -240
  // and the centre 240 less the epsilon, plus the bias.
  mapping.ViewportScale[kY] = ctx.drawable->yInverted ? -halfHeight : halfHeight;
  mapping.ViewportCentre[kX] = static_cast<float>(viewport.x) + halfWidth + bias[kX];
  mapping.ViewportCentre[kY] = FlipY(ctx, static_cast<float>(viewport.y) + halfHeight) + bias[kY];
  for (size_t axis : {kX, kY}) {
    // The same centre, measured from the layer's origin. It has to be derived again whenever the
    // centre or that origin changes.
    mapping.ViewportCentreRelative[axis] = mapping.ViewportCentre[axis] - mapping.layerOrigin[axis];
  }

  UpdateViewportBounds(ctx);
  // Only the type and procedures of unit 0 are derived again; the elements of its combined matrix
  // do not depend on this mapping.
  CoreDeriveCombinedType(ctx, 0);
  CoreMarkFragmentProgramParameters(ctx);
}

// Run when a supersample correction appears, changes or goes away. Each unit's combined matrix
// contains the correction, so each is multiplied out again, and what else derives from the
// projection, its inverse and the user clip planes, is marked stale.
void CoreApplyProjectionCorrection(GlContext& ctx) {
  for (uint32_t unit = 0; unit < ctx.vertexUnitCounts->MaxVertexUnits; ++unit) CoreUpdateCombinedMatrix(ctx, unit);
  ctx.transform->Projection().inverseDirty = true;
  CoreMarkClipPlanes(ctx, LowBits(kMaxClipPlanes));
  CoreMarkDirty(ctx, DirtyBitA::kTransform, DirtyBitC::kModelview, DirtyBitC::kProjection);
}

void CoreSetDepthRange(GlContext& ctx, double nearValue, double farValue) {
  // The clamped values are both stored and used below, so the state and the mapping agree.
  nearValue = ctx.viewport->DepthRangeNear = ClampToUnit(nearValue);
  farValue = ctx.viewport->DepthRangeFar = ClampToUnit(farValue);
  // The drawable can still be null here. The flag is only ever set in this function, so a later
  // depth range does not clear it.
  if (ctx.drawable && nearValue == 1.0 && farValue == 1.0) ctx.drawable->DepthRangeOneSeen = true;

  const double halfMaximum = ctx.limits->depthMaximum / 2.0;
  // Depth is centre + z * scale for z from -1 to 1, which gives near and far times depthMaximum at
  // the ends. A range of 0.25 to 0.75 with a maximum of 65535 has scale 16383.75 and centre
  // 32767.5. A near above far makes the scale negative and reverses the depths.
  ctx.mapping->ViewportScale[kZ] = static_cast<float>(halfMaximum * (farValue - nearValue));
  ctx.mapping->ViewportCentre[kZ] = static_cast<float>(halfMaximum * (farValue + nearValue));

  CoreMarkDirty(ctx, DirtyBitA::kDrawBuffer, DirtyBitB::kDepth);
  CoreMarkFragmentProgramParameters(ctx);
}

void CoreReapplyDepthRange(GlContext& ctx) {
  // The stored pair is already clamped, so this changes only what depends on the current
  // depthMaximum and drawable.
  CoreSetDepthRange(ctx, ctx.viewport->DepthRangeNear, ctx.viewport->DepthRangeFar);
}

void CoreApplyScissor(GlContext& ctx) {
  CoreMarkDirty(ctx, DirtyBitB::kScissor);
  // The clip needs the size of a drawable. Without one, the dirty bit is all that records the
  // change.
  if (!ctx.drawable) return;
  ctx.procs->UpdateWindowClip(ctx);
  ctx.procs->ApplyScissorViewport(ctx);
}

void CoreUpdateWindowClip(GlContext& ctx) {
  Drawable& drawable = *ctx.drawable;
  const auto [width, height] = RenderSize(drawable);
  Rect clip{0, 0, width, height};

  if (ctx.fragmentEnables->Has(FragmentEnable::kScissorTest)) {
    const WindowRect& box = ctx.scissor->ScissorBox;
    // A box may reach beyond the range of an integer, so its far edges are added in 64 bits and
    // saturated. A box outside the drawable becomes the empty rectangle at 0.
    clip = clip.Intersection(
        {box.x, box.y, Saturated(int64_t{box.x} + box.width), Saturated(int64_t{box.y} + box.height)});
    if (clip.Empty()) clip = {};
  }
  // Top and bottom change places in the flip: at height 480, a box from y 10 to 110 becomes 370 to
  // 470. This must come before the move by kWindowOrigin, as it counts from the drawable's own
  // edge.
  if (drawable.yInverted) clip = {clip.left, height - clip.bottom, clip.right, height - clip.top};

  CallIfSet(drawable.UpdateClipRegion, drawable);
  clip = clip.Moved(kWindowOrigin, kWindowOrigin);
  ctx.mapping->WindowScissorBounds = {clip.left, clip.top, clip.right, clip.bottom};
}

void CoreWindowPos2(GlContext& ctx, float x, float y) { CoreWindowPos3(ctx, x, y, 0.0f); }

void CoreWindowPos3(GlContext& ctx, float x, float y, float z) {
  // Brings the current attributes up to date before CoreTakeWindowPosAttributes copies them into
  // the raster vertex.
  CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
  const WindowMapping& mapping = *ctx.mapping;
  SwVertex& raster = ctx.raster->RasterVertex;

  // Here z is a fraction of the depth range, clamped to 0 to 1 and spread to -1 to 1, as the
  // mapping expects. With a range of 0.25 to 0.75, z = 1 lands on 0.75 of the depth maximum.
  const float normalizedZ = 2.0f * ClampToUnit(z) - 1.0f;
  raster.win = {x + ctx.limits->viewportBias[kX], FlipY(ctx, y) + ctx.limits->viewportBias[kY],
                mapping.ViewportCentre[kZ] + normalizedZ * mapping.ViewportScale[kZ]};
  // The position skips the matrices and the clipping, so w is 1 and the raster position is valid
  // wherever it lies.
  raster.clip[kW] = raster.invW = 1.0f;

  CoreTakeWindowPosAttributes(ctx, raster);
  raster.colorSet = kFrontFace;
  ctx.raster->RasterPositionValid = true;
}

float CoreWindowToGlX(const GlContext& ctx, float x) { return x - ctx.limits->viewportBias[kX]; }

// Undoes the y mapping of CoreWindowPos3 in reverse order: the bias, added last there, comes off
// first, and the second flip cancels the first.
float CoreWindowToGlY(const GlContext& ctx, float y) { return FlipY(ctx, y - ctx.limits->viewportBias[kY]); }

void InstallViewportEntries(DispatchTable& table) {
  table.glViewport = CoreViewport;
  table.glDepthRange = CoreDepthRange;
  table.glScissor = CoreScissor;
}

}  // namespace zrv::gl
