// The registers that say where the first generation draws: its buffers, the viewport and the scissor.
#include <algorithm>

#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/base/surface_format.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/engine_registers.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/g1/state.h"
#include "opengl/layers/g1/state/hooks.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/engine_settings.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/submission_settings.h"
#include "opengl/state/window_mapping.h"

namespace zrv::gl {
namespace {

using namespace g1;

// The engine's z runs from 0 to 1, and its x and y start at the window's corner.
void UpdateViewport(GlContext& ctx) {
  const WindowMapping& mapping = *ctx.mapping;
  const float zUnit = ctx.limits->inverseDepthMaximum;
  G1(ctx).shadow.viewport = {
      .xScale = mapping.ViewportScale[kX],
      .xOffset = mapping.ViewportCentreRelative[kX],
      .yScale = mapping.ViewportScale[kY],
      .yOffset = mapping.ViewportCentreRelative[kY],
      .zScale = mapping.ViewportScale[kZ] * zUnit,
      .zOffset = mapping.ViewportCentre[kZ] * zUnit,
  };
}

// With double-data-rate memory, compressing a narrow depth buffer costs more than it saves.
bool CompressionPays(const GlContext& ctx, const DrawableBuffer& color) {
  const int32_t bits = ctx.ancillaryFormat->depthBits;
  return ctx.engineSettings->alwaysCompressDepth || !ctx.drawable->adapter->wideMemory || bits == 24 ||
         (bits > 16 && color.format == kSurfaceArgb8888);
}

void UpdateDepthSurface(GlContext& ctx, const DrawableBuffer& depth, const DrawableBuffer& color) {
  using namespace depth_control;
  RegisterShadow& shadow = G1(ctx).shadow;
  render_surface::SetAddress(shadow.depthAddress, depth.gpuAddress);
  render_surface::SetLayout(shadow.depthLayout, depth.pitchPixels, depth.tiling);
  shadow.depthClearValue = depth.fastClearState;
  shadow.depthTileStatus = depth.compressedArea.offset;

  const bool localBuffers = ctx.submissionSettings->localBuffers;
  const bool hasTileStatus = depth.hasCompressedArea && !ctx.rasterPathSettings->forceSoftware;
  Format::Set(shadow.depthControl, DepthFormatOf(depth.bitsPerPixel));
  Compress::Set(shadow.depthControl, hasTileStatus && localBuffers && CompressionPays(ctx, color));
  Decompress::Set(shadow.depthControl, hasTileStatus && (localBuffers || ctx.engineSettings->depthDecompression));
}

// Whether the colour buffer of either pass lies at the window's origin, and the depth buffer at its own.
bool DepthNeedsOffset(const GlContext& ctx, const DrawableBuffer* depth) {
  const bool frontIsShared = HwRepeatsPass(ctx) && HwIsWindowRelative(*ctx.drawable, *ctx.drawable->frontLeft);
  return depth && depth->isPrivate && (HwIsWindowRelative(ctx) || frontIsShared);
}

}  // namespace

void G1UpdateDrawSurface(GlContext& ctx) {
  RegisterShadow& shadow = G1(ctx).shadow;
  const DrawableBuffer& color = HwColorBuffer(ctx);
  const DrawableBuffer* depth = HwDepthBuffer(ctx);

  color_control::Format::Set(shadow.colorControl, color.format);
  color_control::NarrowColor::Set(shadow.colorControl, color.bytesPerPixel < static_cast<int32_t>(sizeof(uint32_t)));
  color_control::OffsetDepth::Set(shadow.colorControl, DepthNeedsOffset(ctx, depth));
  render_surface::SetAddress(shadow.colorAddress, color.gpuAddress);
  shadow.colorLayout = render_surface::Layout(color.pitchPixels, color.tiling);
  if (depth) UpdateDepthSurface(ctx, *depth, color);
  UpdateViewport(ctx);
  ctx.commands->DrawSurfaceValid = true;
}

void G1UpdateDrawBuffer(GlContext& ctx) {
  UpdateViewport(ctx);
  G1(ctx).dirty |= RegisterGroup::kViewport;
  G1UpdateScissor(ctx);
}

void G1UpdateScissor(GlContext& ctx) {
  RegisterShadow& shadow = G1(ctx).shadow;
  const DrawableBuffer& color = HwColorBuffer(ctx);
  const Rect reachable{0, 0, std::min(color.width, kMaxViewportSize), std::min(color.height, kMaxViewportSize)};
  const Rect box = HwScissorRect(ctx).Intersection(reachable);
  const bool empty = box.Empty() || ctx.engineSettings->emptyScissor;
  const Rect corners = empty ? kEmptyScissor : Rect{box.left, box.top, box.right - 1, box.bottom - 1};

  shadow.scissorFirst = ScissorPoint::Encode(corners.left, corners.top);
  shadow.scissorLast = ScissorPoint::Encode(corners.right, corners.bottom);
  // A viewport may reach beyond the buffer, and a clipped edge may land a rounding past it: only the scissor keeps
  // drawing inside the buffer, so it is always on.
  enables::Scissor::Set(shadow.enables, true);
  G1(ctx).dirty |= RegisterGroup::kScissor;
}

// The viewport goes out again because whether it is patched depends on the target.
void G1UpdateRenderTarget(GlContext& ctx) {
  if (const HardwareLock lock; lock) G1UpdateDrawSurface(ctx);
  G1(ctx).dirty |= {RegisterGroup::kSurfaces, RegisterGroup::kViewport};
  G1UpdateScissor(ctx);
}

}  // namespace zrv::gl
