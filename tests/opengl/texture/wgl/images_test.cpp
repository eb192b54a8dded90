// Textures and pixel rectangles as an application meets them.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gmock/gmock.h>

#include <array>
#include <vector>

#include "common/numeric.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using Rgb = std::array<uint8_t, 3>;
using Pixels = std::vector<Rgb>;

constexpr Rgb kOrange{200, 100, 50}, kBlack{}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};

// A test picks its settings, then calls Begin, which opens the window; only then may the drawing
// and reading helpers run. It has to end without a pending GL error.
class Images : public WglTest {
 protected:
  void TearDown() override {
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    WglTest::TearDown();
  }

  void Begin(const PIXELFORMATDESCRIPTOR& format = UsualPixelFormat()) {
    Start({}, format);
    // An Rgb is three bytes, so under the default alignment of 4 GL would expect padding after
    // each one-pixel row that DrawColumn sends and misread the rest.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  }

  static void Define(GLenum internalFormat, int size, Rgb color) {
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 Pixels(size * size, color).data());
  }
  // The count has to cover the whole image, as glGetTexImage writes every texel of level 0 however
  // short the vector is.
  static Pixels Texels(int count) {
    Pixels texels(count);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    return texels;
  }
  static Pixels Read(int x, int y, int width, int height) {
    Pixels pixels(width * height);
    glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }
  // At the initial raster position, the lower left corner.
  static void DrawColumn(const Pixels& pixels) {
    glDrawPixels(1, static_cast<int>(pixels.size()), GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  }
};

TEST_F(Images, WithoutTheTextureOptimisationFiveBitsAreKeptOfAByte) {
  Set(gl::setting::kTextureOpt, 0);
  Begin();
  Define(GL_RGB5, 4, kOrange);
  // 200 is held as 25 of 31 and comes back as 206, 50 as 6 of 31 and comes back as 49; green's 101
  // is 25 of 63.
  EXPECT_THAT(Texels(4 * 4), Each(Rgb{206, 101, 49}));
}

TEST_F(Images, ByDefaultAFlatImageIsCompressedUntilItIsUpdated) {
  Begin();
  Define(GL_RGB, 64, kOrange);
  GLint bytes = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE_ARB, &bytes);
  ASSERT_EQ(bytes, 2048);
  std::vector<uint32_t> blocks(bytes / sizeof(uint32_t));
  ext.glGetCompressedTexImageARB(GL_TEXTURE_2D, 0, blocks.data());
  // A 64 by 64 image is 256 blocks of 8 bytes. Both end colours of a flat block are 0xC326, that
  // is 24 << 11 | 25 << 5 | 6.
  EXPECT_EQ(blocks[0], 0xC326C326);

  glNewList(1, GL_COMPILE);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 1, 0, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, &kBlue);
  glEndList();
  glCallList(1);
  // The other texels keep the loss of compression, 24 of 31 giving 198, while the new one is
  // exact.
  Pixels expected(64 * 64, {198, 101, 49});
  expected[1] = kBlue;
  EXPECT_EQ(Texels(64 * 64), expected);
}

// The read drawable is the shorter of the two, so a row counted from the wrong edge shows.
TEST_F(Images, EveryKindOfReadComesFromTheReadDrawable) {
  PIXELFORMATDESCRIPTOR format = UsualPixelFormat();
  format.cAccumBits = 64;
  Begin(format);
  const auto clear = [](double depth, int stencil) {
    glClearDepth(depth);
    glClearStencil(stencil);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  };
  clear(1, 0);
  TestWindow source({200, 30, 32, 16});
  ASSERT_TRUE(source.SetFormat(format));
  ASSERT_TRUE(wglMakeCurrent(source.dc(), context()));
  clear(0.25, 7);
  glViewport(0, 0, 32, 16);
  glRasterPos2i(-1, -1);
  DrawColumn({kRed, kGreen});

  // From here draws go to the first window and reads come from source, whose depth .25 and stencil
  // 7 differ from the 1 and 0 cleared in the first.
  ASSERT_TRUE(ext.wglMakeContextCurrentARB(dc(), source.dc(), context()));
  EXPECT_THAT(Read(0, 0, 1, 3), ElementsAre(kRed, kGreen, kBlack));
  float depth = 0;
  uint8_t stencil = 0;
  glReadPixels(31, 15, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  glReadPixels(31, 15, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
  EXPECT_NEAR(depth, 0.25, 1e-4);
  EXPECT_EQ(stencil, 7);

  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 0, 0, 1, 2, 0);
  EXPECT_THAT(Texels(2), ElementsAre(kRed, kGreen));
  glAccum(GL_LOAD, 1);
  glRasterPos2i(-1, -1);
  // Puts source's green pixel in the corner of the first window; the later GL_RETURN replaces it
  // with the red that GL_LOAD took from source.
  glCopyPixels(0, 1, 1, 1, GL_COLOR);

  ASSERT_TRUE(wglMakeCurrent(dc(), context()));
  EXPECT_THAT(Read(0, 0, 1, 2), ElementsAre(kGreen, kBlack));
  glAccum(GL_RETURN, 2);
  EXPECT_THAT(Read(0, 0, 1, 3), ElementsAre(kRed, kGreen, kBlack));
}

TEST_F(Images, AReadDrawableThatGrowsIsReadAtItsNewSize) {
  Begin();
  TestWindow source({200, 30, 16, 16});
  ASSERT_TRUE(source.SetFormat());
  ASSERT_TRUE(ext.wglMakeContextCurrentARB(dc(), source.dc(), context()));
  // Growing after it was bound puts pixel (31, 31) outside the old size; a read that skipped it
  // would leave red at 2.
  source.Move({200, 30, 32, 32});
  // Whatever the new buffer holds, it is at most 1.
  float red = 2;
  glReadPixels(31, 31, 1, 1, GL_RED, GL_FLOAT, &red);
  EXPECT_LE(red, 1);
}

TEST_F(Images, APixelOfASupersampledWindowIsDrawnCopiedAndReadWhole) {
  Set(gl::setting::kFullSceneAaScale, 4);
  Begin();
  glClear(GL_COLOR_BUFFER_BIT);
  glRasterPos2i(-1, -1);
  DrawColumn({kRed, kGreen});
  glRasterPos2i(0, 0);
  glCopyPixels(0, 0, 1, 2, GL_COLOR);
  // Reading two columns shows that a drawn pixel stays one pixel wide: its right-hand neighbours
  // are still black.
  EXPECT_THAT(Read(0, 0, 2, 2), ElementsAre(kRed, kBlack, kGreen, kBlack));
  EXPECT_THAT(Read(32, 32, 2, 2), ElementsAre(kRed, kBlack, kGreen, kBlack));
}

TEST_F(Images, RectanglesAreReportedInFeedbackMode) {
  Begin();
  std::array<float, 6> buffer{};
  glFeedbackBuffer(buffer.size(), GL_2D, buffer.data());
  glRenderMode(GL_FEEDBACK);
  glRasterPos2i(0, 0);
  DrawColumn({kRed});
  glCopyPixels(0, 0, 1, 1, GL_COLOR);
  // Each rectangle writes three floats, its token and the raster position 32, 32, which makes six.
  EXPECT_EQ(glRenderMode(GL_RENDER), 6);
  EXPECT_THAT(buffer, ElementsAre(GL_DRAW_PIXEL_TOKEN, 32, 32, GL_COPY_PIXEL_TOKEN, 32, 32));
}

}  // namespace
}  // namespace zrv::test
