#include "opengl/layers/g3/surface/clear_point.h"

#include <bit>

#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/kernel/drawable/drawable_buffer.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/packets.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/surface/tiled_address.h"
#include "opengl/state/point_state.h"

namespace zrv::gl {

namespace {

constexpr uint32_t kPointWords = 8;  // position, then colour
constexpr float kSubPixelScale = 12.0f;

// The point-size register as the context's points have it: half the size, across and down, on the sub-pixel grid.
uint32_t PointSizeWord(const GlContext& ctx) {
  const auto half = static_cast<uint32_t>(ctx.point->requestedSize * kSubPixelScale * 0.5f);
  return g3::point::Low::Encode(half) | g3::point::High::Encode(half);
}

}  // namespace

uint32_t* G3EmitClearPoint(GlContext& ctx, uint32_t* position, float ymin, float xmin, float ymax, float xmax,
                           float depth, const std::array<uint32_t, 4>& color) {
  PacketWriter out(position);
  const auto half = [](float extent) { return static_cast<uint32_t>(kSubPixelScale * extent / 2); };
  out.Write(g3::point::kSize, g3::point::Low::Encode(half(ymax - ymin)) | g3::point::High::Encode(half(xmax - xmin)));
  out.Put(g3::rectangle::DrawPacketHeader(1 + kPointWords), g3::rectangle::kOnePoint);
  uint32_t* vertex = out.Position();
  out.Put((xmin + xmax) / 2, (ymin + ymax) / 2, depth, 1.0f, color);
  // The point lies where the viewport puts the context's draws.
  if (HwIsWindowRelative(ctx)) Hw(ctx).patches->Add(PatchKind::kWindowVertex, vertex);
  out.Write(g3::point::kSize, PointSizeWord(ctx));
  return position;
}

std::byte* G3GetDepthAddress(GlContext&, const DrawableBuffer& buffer, int x, int y) {
  const ptrdiff_t dx = x - kWindowOrigin;
  const ptrdiff_t dy = y - kWindowOrigin;
  std::byte* linear = buffer.address + dy * buffer.pitchBytes + dx * buffer.bytesPerPixel;
  if (buffer.tiling == 0 || buffer.seenLinear || buffer.pitchBytes <= 0 || buffer.bytesPerPixel <= 0) return linear;
  // Tiles count from the buffer's own first pixel, which in a screen-sized buffer is not the drawable's.
  const ptrdiff_t offset = linear - buffer.base;
  const auto row = static_cast<uint32_t>(offset / buffer.pitchBytes);
  const auto column = static_cast<uint32_t>(offset % buffer.pitchBytes / buffer.bytesPerPixel);
  return buffer.base + g3::G3ComputeTiledAddress(0, static_cast<uint32_t>(buffer.bytesPerPixel),
                                                 static_cast<uint32_t>(buffer.pitchPixels), buffer.tiling, column, row);
}

}  // namespace zrv::gl
