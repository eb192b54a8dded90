/*
 * Bitmaps are drawn through glBitmap and read back as pictures, then the same bits go to a layer's
 * image slot in blocks and are put together again for comparison. Both routes start at the current
 * raster position, which must be set first.
 */
#include "opengl/swrast/bitmap/bitmap.h"
#include "opengl/state/layer_surface_slots.h"

#include "opengl/core/transform/viewport.h"
#include "opengl/state/raster_position.h"
#include "tests/opengl/swrast/raster/raster_fixture.h"

namespace zrv::test {
namespace {

TEST_F(SoftwareRaster, BitmapsAreUnpackedPlacedClippedAndMoveTheRasterPosition) {
  const GLubyte bits[]{0xC0, 0xFF, 0x01, 0x00};
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl::CoreWindowPos2(ctx(), 2, 2);
  glBitmap(9, 2, 3, 1, 1, 2, bits);
  glPixelStorei(GL_UNPACK_LSB_FIRST, GL_TRUE);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 5);
  // The first bitmap moved the position to (3, 4). Read from the lowest bit after skipping five,
  // the bytes give 0, 1, 1, 1, lighting x = 4 to 6.
  glBitmap(4, 1, 0, 0, 0, 0, bits);
  EXPECT_EQ(Reds({0, 0, 9, 5}), (Picture{"....###..", ".........", "......#..", "#......#.", "........."}));

  glClear(GL_COLOR_BUFFER_BIT);
  glBitmap(4, 1, 1e30f, -1e30f, 0, 0, bits);
  ctx().raster->RasterPositionValid = false;
  glBitmap(4, 1, 0, 0, 0, 0, bits);
  EXPECT_EQ(LitPixels(), 0);
}

TEST_F(SoftwareRaster, TheBlocksForTheEngineMakeUpTheSameBitmap) {
  constexpr int kSide = 40;
  // Static, so the lambda can reach them without a capture; hence the reset below.
  static std::vector<int> drawn;
  static int blocks;
  Start(UsualFormat(), 48, 48);
  drawn.assign(48 * 48, 0);
  blocks = 0;
  ctx().layerSurfaces->DrawImageRect = [](gl::GlContext&, float left, float right, float top, float bottom, float,
                                          int rowCount, const uint32_t* rows) {
    ++blocks;
    ASSERT_EQ(bottom - top, rowCount);
    for (int row = 0; row < rowCount; ++row) {
      for (int x = 0; x < right - left; ++x) {
        // The leftmost pixel is the highest bit, and rows run downwards while `drawn` starts at
        // the bottom.
        drawn.at((47 - static_cast<int>(top) - row) * 48 + static_cast<int>(left) + x) = rows[row] << x >> 31 ? 255 : 0;
      }
    }
  };
  // The last row has no padding after it.
  std::vector<GLubyte> bits(8 * (kSide - 1) + 5);
  std::ranges::generate(bits, [seed = 1u]() mutable { return static_cast<GLubyte>((seed = seed * 69069 + 1) >> 16); });
  glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_TRUE);
  gl::CoreWindowPos2(ctx(), 5, 6);
  glBitmap(kSide, kSide, 2, 1, 0, 0, bits.data());

  gl::SwRasterizeBitmapTiled(ctx(), kSide, kSide, 2, 1, 0, 0, bits.data());
  // Each row is one 32-bit word, so 40 splits into 32 and 8 both ways.
  EXPECT_EQ(blocks, 4);
  EXPECT_GT(LitPixels(), 500);
  EXPECT_EQ(drawn, AllReds());
}

}  // namespace
}  // namespace zrv::test
