#include "opengl/kernel/drawable/drawable_buffer.h"

#include <bit>

#include "opengl/base/limits.h"
#include "opengl/base/surface_format.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/drawable/buffer_kinds.h"
#include "opengl/kernel/drawable/generations.h"
#include "opengl/kernel/drawable/tiling_class.h"
#include "opengl/state/buffer_record.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kPadColumnBytes = 4;

bool DescribeScreen(DrawableBuffer& buffer, const BlockReply& block) {
  const auto bits = static_cast<int32_t>(ElementBits(block.elementCode));
  if (bits < 8) return false;
  buffer.bitsPerPixel = bits;
  buffer.bytesPerPixel = bits / 8;
  buffer.bytesPerPixelLog2 = std::countr_zero(static_cast<uint32_t>(buffer.bytesPerPixel));
  buffer.width = static_cast<int32_t>(block.width);
  buffer.height = static_cast<int32_t>(block.height);
  const SurfaceFormat format16 = block.flags & block_flags::kRgb565 ? kSurfaceRgb565 : kSurfaceArgb1555;
  buffer.format = bits == 16 ? format16 : kSurfaceArgb8888;
  return true;
}

int32_t LeftPad(const Drawable& drawable, const DrawableBuffer& buffer) {
  const SupersampleState& supersample = drawable.supersample;
  if (buffer.isDepth) return buffer.supersampled ? supersample.depthPad.left : supersample.plainDepthPad.left;
  return HasSamplesSideBySide(drawable, buffer) ? supersample.colorPad.left : 0;
}

}  // namespace

bool KifFillBufferDescriptor(const Drawable& drawable, DrawableBuffer& buffer, const BlockReply& block) {
  if (buffer.isWindow ? !DescribeScreen(buffer, block) : buffer.bytesPerPixel == 0) return false;
  buffer.handle = buffer.isWindow ? 0 : block.handle;
  buffer.inVideoMemory = true;
  buffer.seenLinear = (block.flags & block_flags::kSeenLinear) != 0;
  // While the driver is in the page-flip state, the screen has the back buffer's tiling.
  if (!buffer.isWindow || !drawable.flip.driverEntered)
    buffer.savedTiling = buffer.tiling = TilingClassOf(block.tiling);

  buffer.blockBytes = block.bytes;
  buffer.blockPitchBytes = buffer.pitchBytes = static_cast<int32_t>(block.pitch);
  buffer.pitchPixels = buffer.pitchBytes / buffer.bytesPerPixel / SamplesPerColumn(drawable, buffer);
  buffer.compressedArea = block.compressed;
  buffer.hierarchicalArea = block.hierarchical;

  buffer.base = block.cpuAddress.Get();
  buffer.gpuAddress = block.gpuAddress;
  buffer.blockOffset = 0;
  SetBlockOffset(drawable, buffer, LeftPad(drawable, buffer) * kPadColumnBytes);
  return true;
}

void SetBlockOffset(const Drawable& drawable, DrawableBuffer& buffer, uint32_t offset) {
  if (!buffer.HasMemory()) return;
  buffer.base = buffer.base - buffer.blockOffset + offset;
  if (buffer.inVideoMemory) buffer.gpuAddress = buffer.gpuAddress - buffer.blockOffset + offset;
  buffer.blockOffset = offset;
  KifPlaceBuffer(drawable, buffer);
}

POINT WindowOffsetIn(const Drawable& drawable, const DrawableBuffer& buffer) {
  if (buffer.isPrivate) return {0, 0};
  const bool onOneOfTwo = buffer.isWindow && drawable.monitors == MonitorConfiguration::kSpanning;
  const Rect display = buffer.onSecondDisplay ? drawable.displays[1] : onOneOfTwo ? drawable.displays[0] : Rect{};
  return {drawable.originX - display.left, drawable.originY - display.top};
}

Rect AreaOf(const Drawable& drawable, const DrawableBuffer& buffer) {
  if (!buffer.HasMemory()) return {};
  const POINT offset = WindowOffsetIn(drawable, buffer);
  return Rect{0, 0, buffer.width, buffer.height}.Moved(-offset.x, -offset.y);
}

void KifPlaceBuffer(const Drawable& drawable, DrawableBuffer& buffer) {
  if (!buffer.HasMemory()) return;
  const POINT offset = WindowOffsetIn(drawable, buffer);
  const intptr_t bytes = intptr_t{offset.y} * buffer.pitchBytes + intptr_t{offset.x} * buffer.bytesPerPixel;
  buffer.address = reinterpret_cast<std::byte*>(reinterpret_cast<intptr_t>(buffer.base) + bytes);
}

void KifResizeBufferIfChanged(DrawableBuffer& buffer, Drawable& drawable, int32_t width, int32_t height) {
  if (buffer.HasMemory() && (buffer.width != width || buffer.height != height)) buffer.Free(buffer, drawable);
}

Rect SwBufferArea(const SwBufferRecord& record) {
  if (!record.buffer) return {};
  return AreaOf(*record.context->drawable, *record.buffer).Moved(kWindowOrigin, kWindowOrigin);
}

}  // namespace zrv::gl
