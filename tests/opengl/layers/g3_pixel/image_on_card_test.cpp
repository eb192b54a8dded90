// glDrawPixels on a third-generation board, drawn by the card, read back by the display driver.
#include <gmock/gmock.h>

#include <windows.h>

#include <GL/glext.h>

#include <vector>

#include "opengl/state/pipeline_state.h"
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

}  // namespace
}  // namespace zrv::test
