// glDrawPixels on a second-generation board: the card draws the image as a rectangle through unit 0, and each image
// must come out as the processor's own road draws it, under the same state, zoom and fragment tests.
#include <GL/glext.h>

#include <functional>
#include <vector>

#include "opengl/base/driver.h"
#include "opengl/layers/g2/pixel/pixels.h"
#include "opengl/state/layer_surface_slots.h"
#include "platform/adapter/adapter.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

constexpr int kWidth = 6, kHeight = 5;
constexpr int kSecondRoad = 32;  // The processor draws this far to the right of the card.

// Every pixel different, alpha included, in the byte order of `format`.
std::vector<uint8_t> ImageIn(GLenum format, int width = kWidth, int height = kHeight, int padding = 0) {
  std::vector<uint8_t> bytes;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t r = static_cast<uint8_t>(40 * x + 15), g = static_cast<uint8_t>(45 * y + 20),
                    b = static_cast<uint8_t>(((x ^ y) * 31) & 0xFF), a = static_cast<uint8_t>(25 * (x + y) + 10);
      switch (format) {
        case GL_RGBA: bytes.insert(bytes.end(), {r, g, b, a}); break;
        case GL_RGB: bytes.insert(bytes.end(), {r, g, b}); break;
        case GL_BGRA: bytes.insert(bytes.end(), {b, g, r, a}); break;
        case GL_BGR: bytes.insert(bytes.end(), {b, g, r}); break;
        default: bytes.insert(bytes.end(), {a, b, g, r}); break;
      }
    }
    bytes.insert(bytes.end(), padding, 0x77);
  }
  return bytes;
}

class G2DrawPixels : public G2Test {
 protected:
  void SetUp() override {
    G2Test::SetUp();
    Prepare();
  }
  void Prepare() {
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, 64, 0, 64, -1, 1);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glClearColor(0.2f, 0.4f, 0.6f, 0.5f);
    glClearDepth(0.5);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  std::vector<uint32_t> Read(int x, int y, int width, int height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xEEEEEEEE);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  // Answers how many draws the card made of it.
  uint64_t Draw(float x, float y, float z, const std::function<void()>& draw) {
    glFinish();
    const uint64_t before = machine().adapter().drawEngine().GetTotals().draws;
    glRasterPos3f(x, y, z);
    draw();
    glFinish();
    return machine().adapter().drawEngine().GetTotals().draws - before;
  }

  // The card's road at (x, y) in the window's left half, and the processor's at the same place in the right half.
  void ExpectBothRoadsAgree(const std::function<void()>& draw, float x = 4, float y = 6, float z = 0) {
    ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    EXPECT_GT(Draw(x, y, z, draw), 0u) << "the card drew the image";
    const auto layerDraw = std::exchange(ctx->layerSurfaces->DrawPixels, nullptr);
    EXPECT_EQ(Draw(x + kSecondRoad, y, z, draw), 0u) << "the processor drew the second";
    ctx->layerSurfaces->DrawPixels = layerDraw;
    ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    EXPECT_EQ(Read(0, 0, kSecondRoad, 64), Read(kSecondRoad, 0, kSecondRoad, 64));
  }

  static void DrawImage(GLenum format, const std::vector<uint8_t>& image) {
    glDrawPixels(kWidth, kHeight, format, GL_UNSIGNED_BYTE, image.data());
  }
};

TEST_F(G2DrawPixels, EveryByteOrderLandsAsTheProcessorPutsIt) {
  for (const GLenum format : {GL_RGBA, GL_RGB, GL_BGRA, GL_BGR, GL_ABGR_EXT}) {
    SCOPED_TRACE(format);
    const std::vector<uint8_t> image = ImageIn(format);
    ExpectBothRoadsAgree([&] { DrawImage(format, image); });
  }
}

TEST_F(G2DrawPixels, ZoomRepeatsAndDropsWholePixelsInEitherDirection) {
  const std::vector<uint8_t> image = ImageIn(GL_RGBA);
  const std::pair<float, float> zooms[] = {{2, 3}, {3, 1}, {0.5f, 0.5f}, {-2, 1}, {1, -3}, {1.5f, 2.5f}};
  for (const auto& [zx, zy] : zooms) {
    SCOPED_TRACE(testing::Message() << "zoom " << zx << ", " << zy);
    glPixelZoom(zx, zy);
    ExpectBothRoadsAgree([&] { DrawImage(GL_RGBA, image); }, 14, 20);
  }
}

// The unpack state chooses the rows and pixels that are drawn.
TEST_F(G2DrawPixels, TheUnpackStateIsApplied) {
  const std::vector<uint8_t> image = ImageIn(GL_RGB, kWidth + 3, kHeight + 2, 2);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, kWidth + 3);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // Rows of 27 bytes and 2 of padding: 29, then to 32.
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 2);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 1);
  ExpectBothRoadsAgree([&] { glDrawPixels(kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, image.data()); });
}

// The raster position's depth is every fragment's; the tests, blending and masks are those of the state.
TEST_F(G2DrawPixels, TheFragmentTestsAndBlendingApply) {
  const std::vector<uint8_t> image = ImageIn(GL_RGBA);
  struct Case {
    const char* name;
    std::function<void()> set;
    float z;
  };
  const Case cases[] = {
      {"depth test passes", [] { glEnable(GL_DEPTH_TEST); }, 0.5f},
      {"depth test fails", [] { glEnable(GL_DEPTH_TEST); }, -0.5f},
      {"depth written",
       [] {
         glEnable(GL_DEPTH_TEST);
         glDepthFunc(GL_ALWAYS);
       },
       0.8f},
      {"alpha test", [] { glEnable(GL_ALPHA_TEST), glAlphaFunc(GL_GREATER, 0.4f); }, 0},
      {"blending", [] { glEnable(GL_BLEND), glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }, 0},
      {"scissor, across both halves", [] { glEnable(GL_SCISSOR_TEST), glScissor(0, 7, 64, 2); }, 0},
      {"colour mask", [] { glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE); }, 0},
      {"polygon stipple, which images ignore", [] { glEnable(GL_POLYGON_STIPPLE); }, 0},
      {"stencil",
       [] {
         glEnable(GL_STENCIL_TEST);
         glStencilFunc(GL_NEVER, 0, 0xFF);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    c.set();
    ExpectBothRoadsAgree([&] { DrawImage(GL_RGBA, image); }, 4, 6, c.z);
    glPopAttrib();
  }
}

// The front buffer lies in the screen, where the window's place is added to the corners when the stream runs.
TEST_F(G2DrawPixels, AnImageInTheFrontBufferLandsInTheWindow) {
  const std::vector<uint8_t> image = ImageIn(GL_RGBA);
  glDrawBuffer(GL_FRONT);
  glReadBuffer(GL_FRONT);
  glClear(GL_COLOR_BUFFER_BIT);
  ExpectBothRoadsAgree([&] { DrawImage(GL_RGBA, image); }, 7, 9);
}

// The depth that an image wrote hides the processor's second image where it lies behind.
TEST_F(G2DrawPixels, AnImageWritesItsDepth) {
  const std::vector<uint8_t> front = ImageIn(GL_RGBA), back = ImageIn(GL_BGRA);
  glEnable(GL_DEPTH_TEST);
  EXPECT_GT(Draw(4, 6, 0.2f, [&] { DrawImage(GL_RGBA, front); }), 0u);
  const auto layerDraw = std::exchange(ctx->layerSurfaces->DrawPixels, nullptr);
  Draw(4 + kSecondRoad, 6, 0.2f, [&] { DrawImage(GL_RGBA, front); });
  for (const float x : {6.0f, 6.0f + kSecondRoad}) Draw(x, 7, 0.4f, [&] { DrawImage(GL_BGRA, back); });
  ctx->layerSurfaces->DrawPixels = layerDraw;
  EXPECT_EQ(Read(0, 0, kSecondRoad, 64), Read(kSecondRoad, 0, kSecondRoad, 64));
}

// What the card cannot do to an image's fragments is left to the processor.
TEST_F(G2DrawPixels, TexturedFoggedOrTransferredImagesGoToTheProcessor) {
  const std::vector<uint8_t> image = ImageIn(GL_RGBA);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  const uint32_t texel = 0xFF00FF00;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &texel);
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"texturing", [] { glEnable(GL_TEXTURE_2D); }},
      {"fog", [] { glEnable(GL_FOG); }},
      {"a scale", [] { glPixelTransferf(GL_RED_SCALE, 0.5f); }},
      {"a bias", [] { glPixelTransferf(GL_BLUE_BIAS, 0.25f); }},
  };
  for (const auto& [name, set] : cases) {
    SCOPED_TRACE(name);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    set();
    EXPECT_EQ(Draw(4, 6, 0, [&] { DrawImage(GL_RGBA, image); }), 0u);
    glPopAttrib();
  }
  EXPECT_EQ(ctx->layerSurfaces->DrawPixels(*ctx, 0, 4, GL_RGBA, GL_UNSIGNED_BYTE, image.data(), false), false)
      << "an empty image";
  EXPECT_EQ(ctx->layerSurfaces->DrawPixels(*ctx, kWidth, kHeight, GL_RGBA, GL_FLOAT, image.data(), false), false)
      << "a type other than bytes";
  glDeleteTextures(1, &texture);
}

// glCopyPixels goes to the 2D engine when nothing would change the copied fragments, and lands where the processor's
// copy does; under a fragment operation, a texture or a colour mask the processor copies.
TEST_F(G2DrawPixels, PlainCopiesAreEngineCopiesThatLandAsTheProcessorsDo) {
  const std::vector<uint8_t> image = ImageIn(GL_RGBA);
  // Answers whether the card's 2D engine copied.
  const auto copy = [&](float x, bool byLayer) {
    const auto layerCopy = ctx->layerSurfaces->CopyPixels;
    if (!byLayer) ctx->layerSurfaces->CopyPixels = nullptr;
    glFinish();
    executed.clear();
    glRasterPos2f(x, 30);
    glCopyPixels(static_cast<GLint>(x) - 2, 4, kWidth + 2, kHeight + 4, GL_COLOR);
    glFinish();
    ctx->layerSurfaces->CopyPixels = layerCopy;
    return std::ranges::any_of(executed, [](const std::vector<uint32_t>& buffer) {
      return std::ranges::any_of(buffer, [](uint32_t word) { return word >> 30 == 3 && (word >> 8 & 0xFF) == 0x1B; });
    });
  };
  Draw(4, 6, 0, [&] { DrawImage(GL_RGBA, image); });
  Draw(4 + kSecondRoad, 6, 0, [&] { DrawImage(GL_RGBA, image); });
  EXPECT_TRUE(copy(4, true));
  EXPECT_FALSE(copy(4 + kSecondRoad, false));
  ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  EXPECT_EQ(Read(0, 0, kSecondRoad, 64), Read(kSecondRoad, 0, kSecondRoad, 64));
  EXPECT_EQ(Read(4, 30, kWidth + 2, kHeight + 4), Read(2, 4, kWidth + 2, kHeight + 4)) << "a copy of the image";

  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  const uint32_t texel = 0xFF00FF00;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &texel);
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"texturing", [] { glEnable(GL_TEXTURE_2D); }},
      {"a texture on another unit",
       [&] {
         glActiveTextureARB(GL_TEXTURE4_ARB);
         glBindTexture(GL_TEXTURE_2D, texture);
         glEnable(GL_TEXTURE_2D);
       }},
      {"fog", [] { glEnable(GL_FOG); }},
      {"the depth test", [] { glEnable(GL_DEPTH_TEST); }},
      {"the alpha test", [] { glEnable(GL_ALPHA_TEST); }},
      {"a logic operation", [] { glEnable(GL_COLOR_LOGIC_OP), glLogicOp(GL_XOR); }},
      {"a colour mask", [] { glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE); }},
  };
  for (const auto& [name, set] : cases) {
    SCOPED_TRACE(name);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    set();
    EXPECT_FALSE(copy(4, true));
    glPopAttrib();
  }
  glDeleteTextures(1, &texture);
}

// Under the driver's option that gives the pixel paths to the first generation's procedures, the image is copied into
// a surface, which the layer draws as a texture.
class G2DrawPixelsThroughASurface : public G2DrawPixels {
 protected:
  void SetUp() override {
    Start();
    SetSetting(gl::setting::kFastTcl.name, 0);
    savedCapabilities_ = std::exchange(Driver().Capabilities, Driver().Capabilities | kCapsGenericPixelPaths);
    Open();
    Prepare();
  }
  void TearDown() override {
    Driver().Capabilities = savedCapabilities_;
    G2DrawPixels::TearDown();
  }

 private:
  uint32_t savedCapabilities_ = 0;
};

TEST_F(G2DrawPixelsThroughASurface, TheSurfaceIsDrawnWhereTheImageWouldBe) {
  ASSERT_EQ(ctx->layerSurfaces->DrawPixels, &gl::G2DrawPixelsThroughSurface);
  ASSERT_EQ(ctx->layerSurfaces->DrawTexturedRect, &gl::G2DrawTexturedRect);
  const std::vector<uint8_t> image = ImageIn(GL_BGRA);
  ExpectBothRoadsAgree([&] { DrawImage(GL_BGRA, image); });
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
  ExpectBothRoadsAgree([&] { DrawImage(GL_BGRA, image); }, 9, 3, 0.4f);
}

}  // namespace
}  // namespace zrv::test
