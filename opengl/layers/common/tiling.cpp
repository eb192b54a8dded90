#include "opengl/layers/common/tiling.h"

#include "common/bit_field.h"
#include "common/numeric.h"
#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/kernel/drawable/drawable_buffer.h"

namespace zrv::gl {
namespace {

// A depth block is 16 rows of 64 bytes. These are the fields of an address, which four blocks share.
constexpr uint32_t kDepthBlockRows = 16;
constexpr uint32_t kDepthBlockRowBytes = 64;
constexpr uint32_t kBlocksPerPage = 4;
using Column16 = BitField<3, 1>;
using Row16 = BitField<6, 4>;
using Column32 = BitField<4, 2>;
using Row32 = BitField<6, 5>;
using Half = BitField<7, 7>;
using BlockInPage = BitField<9, 8>;
using LowerRows = BitField<10, 10>;
using Bank = BitField<11, 11>;
using Page = BitField<31, 12>;

bool IsLinear(const DrawableBuffer& buffer) { return buffer.tiling == 0 || buffer.seenLinear; }

std::byte* LinearAddress(const DrawableBuffer& buffer, int x, int y) {
  return buffer.address + ptrdiff_t{y} * buffer.pitchBytes + ptrdiff_t{x} * buffer.bytesPerPixel;
}

// Tiles count from the buffer's own first pixel, which in a screen-sized one is not the window's.
struct BufferPosition {
  BufferPosition(const DrawableBuffer& buffer, int x, int y) {
    const ptrdiff_t offset = LinearAddress(buffer, x, y) - buffer.base;
    byte = static_cast<uint32_t>(offset % buffer.pitchBytes);
    row = static_cast<uint32_t>(offset / buffer.pitchBytes);
  }

  uint32_t byte;
  uint32_t row;
};

}  // namespace

size_t TiledDepthOffset(uint32_t bytesPerPixel, uint32_t pitchPixels, uint32_t x, uint32_t y) {
  const uint32_t blockColumns = kDepthBlockRowBytes / bytesPerPixel;
  const uint32_t block = y / kDepthBlockRows * (pitchPixels / blockColumns) + x / blockColumns;
  const uint32_t shared = Page::Encode(block / kBlocksPerPage) | BlockInPage::Encode(block) | LowerRows::Encode(y >> 3);
  if (bytesPerPixel == sizeof(uint16_t)) {
    return shared | Column16::Encode(x) | Row16::Encode(y) | Half::Encode(x >> 3) | Bank::Encode((x ^ y) >> 4);
  }
  return shared | Column32::Encode(x) | Row32::Encode(y) | Half::Encode(x >> 4 ^ y >> 2) |
         Bank::Encode(x >> 3 ^ y >> 4);
}

uint32_t HwTileStatusWords(const DrawableBuffer& depth, bool compressed) {
  constexpr uint32_t kTileRows = 16;
  constexpr uint32_t kPixelsPerBit = 8;
  constexpr uint32_t kBitsPerWord = 32;
  constexpr uint32_t kPixelsPerHalfWord = 64;
  constexpr uint32_t kWordsPerBurst = 4;
  const uint32_t pixels = depth.pitchPixels * AlignUp<uint32_t>(depth.height, kTileRows);
  if (compressed) return DivideRoundingUp(pixels / kPixelsPerBit, kBitsPerWord);
  return AlignUp(DivideRoundingUp(pixels / kPixelsPerHalfWord, 2), kWordsPerBurst);
}

std::byte* G1GetPixelAddress(GlContext&, const DrawableBuffer& buffer, int x, int y) {
  x -= kWindowOrigin;
  y -= kWindowOrigin;
  if (IsLinear(buffer)) return LinearAddress(buffer, x, y);
  const BufferPosition at(buffer, x, y);
  return buffer.base + TileLayout{static_cast<uint32_t>(buffer.pitchBytes), buffer.tiling}.OffsetOf(at.byte, at.row);
}

std::byte* G1SurfaceDepthAddress(Drawable&, const DrawableBuffer& buffer, int x, int y) {
  if (IsLinear(buffer)) return LinearAddress(buffer, x, y);
  const BufferPosition at(buffer, x, y);
  return buffer.base +
         TiledDepthOffset(buffer.bytesPerPixel, buffer.pitchPixels, at.byte / buffer.bytesPerPixel, at.row);
}

std::byte* G1GetDepthAddress(GlContext& ctx, const DrawableBuffer& buffer, int x, int y) {
  return G1SurfaceDepthAddress(*ctx.drawable, buffer, x - kWindowOrigin, y - kWindowOrigin);
}

}  // namespace zrv::gl
