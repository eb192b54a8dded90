#include "opengl/layers/g3/surface/tiling.h"

#include "opengl/base/limits.h"
#include "opengl/kernel/drawable/drawable_buffer.h"

namespace zrv::gl {

std::byte* G3GetPixelAddress(GlContext&, const DrawableBuffer& buffer, int x, int y) {
  const ptrdiff_t drawableX = x - kWindowOrigin;
  const ptrdiff_t drawableY = y - kWindowOrigin;
  std::byte* linear = buffer.address + drawableY * buffer.pitchBytes + drawableX * buffer.bytesPerPixel;
  if (buffer.tiling == 0 || buffer.seenLinear) return linear;
  // Tiles count from the buffer's own first pixel, which in a screen-sized buffer is not the drawable's. The tiled
  // offset is taken from a base of 0, for the buffer's first pixel starts a tile.
  const ptrdiff_t offset = linear - buffer.base;
  const auto row = static_cast<uint32_t>(offset / buffer.pitchBytes);
  const auto column = static_cast<uint32_t>(offset % buffer.pitchBytes / buffer.bytesPerPixel);
  return buffer.base + g3::G3ComputeTiledAddress(0, static_cast<uint32_t>(buffer.bytesPerPixel),
                                                 static_cast<uint32_t>(buffer.pitchPixels), buffer.tiling, column, row);
}

}  // namespace zrv::gl
