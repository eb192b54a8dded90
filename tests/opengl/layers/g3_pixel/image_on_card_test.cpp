// glDrawPixels on a third-generation board, drawn by the card, read back by the display driver.
#include <gmock/gmock.h>

#include <windows.h>

#include <GL/glext.h>

#include <cstring>
#include <vector>

#include "opengl/layers/g3/pixel/draw_pixels_stream.h"
#include "opengl/state/pipeline_state.h"
#include "platform/adapter/adapter.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

class G3ImageOnCard : public DriverTest {
 protected:
  G3ImageOnCard() { config.adapter.generation = sim::Generation::kG3; }
  void SetUp() override {
    Start();
    ctx = &CreateContext(OpenWindow({0, 0, 64, 48}));
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, 64, 0, 48, -1, 1);
    glReadBuffer(GL_BACK);
  }
  std::vector<uint32_t> Read(int x, int y, int width, int height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xEEEEEEEE);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }
  GlContext* ctx = nullptr;
};

TEST_F(G3ImageOnCard, AnImageLandsAtTheRasterPositionRowsFromTheBottom) {
  constexpr int kWidth = 5, kHeight = 3;
  std::vector<uint32_t> image;
  for (int row = 0; row < kHeight; ++row) {
    for (int x = 0; x < kWidth; ++x) image.push_back(0xFF000000u | static_cast<uint32_t>(row) << 8 | (x + 1) * 40u);
  }
  // Nothing else has been drawn: the engine holds no program that a rectangle could borrow.
  const std::vector<uint32_t> around = Read(9, 6, kWidth + 2, kHeight + 2);
  glRasterPos2i(10, 7);
  glDrawPixels(kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
  glFinish();
  EXPECT_EQ(ctx->pipeline->samplesPassed, 0u) << "drawn by the card";

  std::vector<uint32_t> expected = around;
  for (int row = 0; row < kHeight; ++row) {
    for (int x = 0; x < kWidth; ++x) expected[(row + 1) * (kWidth + 2) + x + 1] = image[row * kWidth + x];
  }
  EXPECT_EQ(Read(9, 6, kWidth + 2, kHeight + 2), expected);
}

// Each layout and type of the stream goes in as the engine samples it: three components with alpha one, four-byte
// integers by their upper half, floats as they are, one component as luminance.
TEST_F(G3ImageOnCard, EveryLayoutOfTheStreamReadsBackAsItWasGiven) {
  constexpr int kWidth = 3, kHeight = 2;
  constexpr uint8_t kBytes[kWidth * kHeight][4] = {{10, 20, 30, 40},   {250, 0, 128, 255}, {1, 2, 3, 4},
                                                   {200, 100, 50, 25}, {0, 0, 0, 0},       {77, 88, 99, 111}};
  struct Layout {
    const char* name;
    GLenum format;
    GLenum type;
    bool alphaOne;
    bool luminance;
  };
  const Layout layouts[] = {
      {"RGBA bytes", GL_RGBA, GL_UNSIGNED_BYTE, false, false},
      {"RGB bytes", GL_RGB, GL_UNSIGNED_BYTE, true, false},
      {"BGRA bytes", GL_BGRA, GL_UNSIGNED_BYTE, false, false},
      {"RGBA floats", GL_RGBA, GL_FLOAT, false, false},
      {"RGB unsigned ints", GL_RGB, GL_UNSIGNED_INT, true, false},
      {"luminance bytes", GL_LUMINANCE, GL_UNSIGNED_BYTE, true, true},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    std::vector<std::byte> data;
    std::vector<uint32_t> expected;
    for (const auto& texel : kBytes) {
      const uint8_t r = texel[0], g = texel[1], b = texel[2], a = layout.alphaOne ? 255 : texel[3];
      const uint8_t shown[4] = {layout.luminance ? r : r, layout.luminance ? r : g, layout.luminance ? r : b, a};
      expected.push_back(shown[0] | shown[1] << 8 | shown[2] << 16 | uint32_t{shown[3]} << 24);
      const int components = layout.luminance ? 1 : layout.format == GL_RGB ? 3 : 4;
      for (int c = 0; c < components; ++c) {
        const uint8_t value = layout.format == GL_BGRA && c < 3 ? texel[2 - c] : texel[c];
        if (layout.type == GL_UNSIGNED_BYTE) data.push_back(std::byte{value});
        if (layout.type == GL_FLOAT) {
          const float f = value / 255.0f;
          data.insert(data.end(), reinterpret_cast<const std::byte*>(&f), reinterpret_cast<const std::byte*>(&f + 1));
        }
        if (layout.type == GL_UNSIGNED_INT) {
          const uint32_t u = value * 0x01010101u;
          data.insert(data.end(), reinterpret_cast<const std::byte*>(&u), reinterpret_cast<const std::byte*>(&u + 1));
        }
      }
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glRasterPos2i(20, 10);
    glDrawPixels(kWidth, kHeight, layout.format, layout.type, data.data());
    glFinish();
    EXPECT_EQ(ctx->pipeline->samplesPassed, 0u) << "drawn by the card";
    EXPECT_EQ(Read(20, 10, kWidth, kHeight), expected);
  }
}

// A wide image goes in sections of at most 2048 columns, one strip each; what lies outside the window is cut away.
TEST_F(G3ImageOnCard, AWideImageIsDrawnInSectionsAndCutAtTheWindow) {
  constexpr int kWidth = 3000, kHeight = 2;
  std::vector<uint32_t> image(kWidth * kHeight);
  for (int i = 0; i < kWidth * kHeight; ++i) image[i] = 0xFF000000u | static_cast<uint32_t>(i % kWidth) * 0x010203u;
  std::vector<uint32_t> strips;
  machine().adapter().drawEngine().Watch([&](const sim::Draw& draw) {
    if (draw.vertices.size() == 4) strips.push_back(draw.Register(0x1120));
  });
  // A valid raster position moved off the window's left side.
  glRasterPos2i(0, 30);
  glBitmap(0, 0, 0, 0, -2040, 0, nullptr);
  glDrawPixels(kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
  glFinish();
  machine().adapter().drawEngine().Watch(nullptr);
  // Two sections, 2048 and 952 columns wide.
  ASSERT_EQ(strips.size(), 2u);
  EXPECT_NE(strips[0], strips[1]);
  EXPECT_EQ(ctx->pipeline->samplesPassed, 0u);
  // Columns 2040 .. 2103 of the image fill the window's width: eight from the first section, the rest from the second.
  const std::vector<uint32_t> row = Read(0, 30, 64, 1);
  for (int x = 0; x < 64; ++x) EXPECT_EQ(row[x], image[2040 + x]) << "column " << x;
}

TEST_F(G3ImageOnCard, ColourIndicesAtAZoomAreLeftToTheSoftwarePath) {
  const std::vector<uint8_t> indices(16, 3);
  glPixelZoom(2.0f, 2.0f);
  EXPECT_FALSE(G3DrawPixelsDirect(*ctx, 4, 4, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, indices.data(), false));
  glPixelZoom(1.0f, 1.0f);
  // No visual of the driver holds indices, so the 2D engine's draw is never taken either.
  EXPECT_FALSE(G3DrawPixelsDirect(*ctx, 4, 4, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, indices.data(), false));
  EXPECT_FALSE(G3DrawPixelsDirect(*ctx, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, indices.data(), true));
  glPixelTransferi(GL_MAP_COLOR, GL_TRUE);
  EXPECT_FALSE(G3DrawPixelsDirect(*ctx, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, indices.data(), false));
}

}  // namespace
}  // namespace zrv::test
