// The registers that say where the second generation draws: its buffers, the viewport and the scissor.
#include <algorithm>
#include <cmath>

#include "opengl/base/implementation_limits.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/g2/state/hooks.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/engine_settings.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/window_mapping.h"

namespace zrv::gl {
namespace {

using namespace g2;

constexpr int32_t kMaxSurfaceSize = 2048;

// The engine's z runs from 0 to 1, and its x and y start at the window's corner.
void UpdateViewport(GlContext& ctx) {
  G2State& state = G2(ctx);
  const WindowMapping& mapping = *ctx.mapping;
  const float zUnit = ctx.limits->inverseDepthMaximum;
  Viewport& viewport = state.shadow.viewport;
  viewport = {
      .xScale = mapping.ViewportScale[kX],
      .xOffset = mapping.ViewportCentreRelative[kX],
      .yScale = mapping.ViewportScale[kY],
      .yOffset = mapping.ViewportCentreRelative[kY],
      .zScale = mapping.ViewportScale[kZ] * zUnit,
      .zOffset = mapping.ViewportCentre[kZ] * zUnit,
  };
  if (state.pointExpansion == 0) return;
  const auto reciprocal = [](float scale) { return scale == 0 ? 0.0f : 1.0f / (2 * scale); };
  const float x = reciprocal(viewport.xScale);
  const float y = reciprocal(viewport.yScale);
  state.viewportReciprocals = {x, y, std::sqrt(x * x + y * y)};
}

uint32_t DepthFormatCode(int32_t bits) { return bits == 24 ? 2 : bits == 32 ? 4 : 0; }

void UpdateDepthSurface(GlContext& ctx, const DrawableBuffer& depth) {
  using namespace depth_control;
  RegisterShadow& shadow = G2(ctx).shadow;
  shadow.depthAddress = depth.gpuAddress;
  shadow.depthPitch = (shadow.depthPitch & ~depth_pitch::kPitch) | (depth.pitchPixels & depth_pitch::kPitch);
  shadow.depthClearValue = depth.fastClearState;
  shadow.depthTileStatus = depth.compressedArea.offset;
  shadow.depthCache = depth.hierarchicalArea.offset;
  Format::Set(shadow.depthControl, DepthFormatCode(depth.bitsPerPixel));
  Compress::Set(shadow.depthControl, false);
  Decompress::Set(shadow.depthControl, false);
  if (ctx.rasterPathSettings->forceSoftware || !depth.hasCompressedArea) return;
  if (ctx.engineSettings->alwaysCompressDepth) {
    Compress::Set(shadow.depthControl, depth.bitsPerPixel > 16);
    Decompress::Set(shadow.depthControl, true);
  } else if (ctx.engineSettings->depthDecompression) {
    Decompress::Set(shadow.depthControl, true);
  }
}

// The depth buffer is private while the colour buffer is the screen: the engine must be told the window's offset.
bool DepthNeedsOffset(const GlContext& ctx, const DrawableBuffer& color, const DrawableBuffer* depth) {
  const auto& flags = ctx.drawable->adapter->parameterFlags;
  return !color.isPrivate && depth != nullptr && depth->isPrivate && flags[0] && !flags[1];
}

}  // namespace

void G2UpdateDrawSurface(GlContext& ctx) {
  G2State& state = G2(ctx);
  RegisterShadow& shadow = state.shadow;
  const DrawableBuffer& color = HwColorBuffer(ctx);
  const DrawableBuffer* depth = HwDepthBuffer(ctx);

  render_control::DepthOffsetReset::Set(shadow.renderControl, DepthNeedsOffset(ctx, color, depth));
  UpdateViewport(ctx);
  shadow.colorAddress = (color.gpuAddress & ~kColorAddressKeptBits) | (shadow.colorAddress & kColorAddressKeptBits);
  uint32_t layout = (shadow.colorLayout & ~color_layout::kPitch) | (color.pitchPixels & color_layout::kPitch);
  color_layout::Tiling::Set(layout, color.tiling & color_layout::Tiling::kMax);
  color_layout::Unused::Set(layout, 0);
  shadow.colorLayout = layout;
  render_control::ColorFormat::Set(shadow.renderControl, static_cast<uint32_t>(color.format));
  if (depth) UpdateDepthSurface(ctx, *depth);
  state.drawSurfaceSet = true;
  state.colorCompressible = color.hasCompressedArea;
  ctx.commands->DrawSurfaceValid = true;
}

// An empty box lets nothing through; its corners must not wrap around the 11-bit fields.
void G2UpdateScissor(GlContext& ctx) {
  G2State& state = G2(ctx);
  RegisterShadow& shadow = state.shadow;
  const DrawableBuffer& color = HwColorBuffer(ctx);
  const Rect reachable{0, 0, std::min(color.width, kMaxSurfaceSize), std::min(color.height, kMaxSurfaceSize)};
  const Rect box = HwScissorRect(ctx).Intersection(reachable);
  const bool empty = box.Empty() || ctx.engineSettings->emptyScissor;
  const Rect corners = empty ? kEmptyScissor : Rect{box.left, box.top, box.right - 1, box.bottom - 1};
  shadow.scissorFirst = scissor_point::X::Encode(corners.left) | scissor_point::Y::Encode(corners.top);
  shadow.scissorLast = scissor_point::X::Encode(corners.right) | scissor_point::Y::Encode(corners.bottom);
  const bool softwareScissor = ctx.engineSettings->softwareScissor;
  // A private buffer ends where the drawable does, and a wide point, a wide line or a viewport larger than the
  // drawable reaches past it: only the scissor keeps the engine inside, so it is always on.
  raster_b::Scissor::Set(shadow.rasterB, true);
  if (softwareScissor) {
    // The processor clips, so the engine's box keeps only the high bits of each corner, and starts after its end.
    using scissor_point::kHighBits, scissor_point::kPastEnd;
    shadow.scissorFirst = (shadow.scissorFirst & (kHighBits | kPastEnd)) | kPastEnd;
    shadow.scissorLast &= kHighBits;
  }
  state.dirty[0] |= dirty0::kScissor | dirty0::kRasterB;
}

void G2UpdateRenderTarget(GlContext& ctx) {
  if (const HardwareLock lock; lock) G2UpdateDrawSurface(ctx);
  G2(ctx).dirty[0] |= dirty0::kSurfaces | dirty0::kViewport;
  G2UpdateScissor(ctx);
}

}  // namespace zrv::gl
