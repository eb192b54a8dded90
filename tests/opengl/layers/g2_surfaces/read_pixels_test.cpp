// glReadPixels on a second-generation board: the engine copies a 32-bit buffer's pixels out, and what it cannot do
// plainly is left to the processor. Either way the program gets the pixels that the buffer holds.
#include <cstring>

#include "opengl/base/driver.h"
#include "opengl/layers/common/read_pixels.h"
#include "opengl/state/layer_surface_slots.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

class G2ReadPixels : public G2Test {
 protected:
  DrawableBuffer& Back() { return *ctx->drawable->backLeft; }

  // Every pixel of the back buffer different; rows count from the top there, and from the bottom for GL.
  void PaintPattern() {
    glFinish();
    for (int y = 0; y < Back().height; ++y) {
      for (int x = 0; x < Back().width; ++x) {
        const uint32_t pixel = 0x80000000u | static_cast<uint32_t>(y) << 16 | static_cast<uint32_t>(x) << 8 | (x ^ y);
        std::memcpy(Back().address + y * Back().pitchBytes + x * 4, &pixel, 4);
      }
    }
  }

  // B, G, R, A in memory.
  std::array<uint8_t, 4> Stored(int x, int glY) {
    std::array<uint8_t, 4> bytes;
    std::memcpy(bytes.data(), Back().address + (Back().height - 1 - glY) * Back().pitchBytes + x * 4, 4);
    return bytes;
  }

  bool EngineCopied() {
    glFinish();
    for (const auto& buffer : executed) {
      for (uint32_t word : buffer) {
        if (word >> 30 == 3 && (word >> 8 & 0xFF) == 0x1B) return true;
      }
    }
    return false;
  }

  struct Case {
    GLenum format;
    int components;
    std::array<int, 4> order;  // Which stored byte each component is.
  };
  static constexpr Case kOrders[] = {{GL_RGBA, 4, {2, 1, 0, 3}}, {GL_BGRA, 4, {0, 1, 2, 3}}, {GL_RGB, 3, {2, 1, 0}}};

  // Reads a rectangle in the case's order, and answers whether the engine copied it.
  bool ReadsWhatIsStored(const Case& each) {
    constexpr int kX = 5, kY = 7, kWidth = 12, kHeight = 9;
    std::vector<uint8_t> read(kWidth * kHeight * 4 + 16, 0xEE);
    executed.clear();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(kX, kY, kWidth, kHeight, each.format, GL_UNSIGNED_BYTE, read.data());
    const bool copied = EngineCopied();
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::array<uint8_t, 4> stored = Stored(kX + x, kY + y);
        for (int c = 0; c < each.components; ++c) {
          EXPECT_EQ(read[(y * kWidth + x) * each.components + c], stored[each.order[c]])
              << each.format << " " << x << ", " << y << " " << c;
        }
      }
    }
    EXPECT_EQ(read[kWidth * kHeight * each.components], 0xEE) << "nothing past the image";
    return copied;
  }
};

TEST_F(G2ReadPixels, TheEngineCopiesEachByteOrder) {
  ASSERT_EQ(Back().format, kSurfaceArgb8888);
  PaintPattern();
  // Straight into the memory, or for GL_RGB through a scratch surface.
  for (const Case& each : kOrders) EXPECT_TRUE(ReadsWhatIsStored(each)) << each.format;
}

// With the driver's options that give the pixel paths to the first generation's procedures, the setting that lets the
// engine write into the application's memory chooses between the two reads; the one that never does leaves GL_RGB to
// the processor.
class FirstGenerationPixelPaths : public G2ReadPixels, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    Start();
    SetSetting(gl::setting::kPinnedReadPixels.name, GetParam() ? 1 : 0);
    savedCapabilities_ = std::exchange(Driver().Capabilities, Driver().Capabilities | kCapsGenericPixelPaths);
    Open();
  }
  void TearDown() override {
    Driver().Capabilities = savedCapabilities_;
    G2ReadPixels::TearDown();
  }

 private:
  uint32_t savedCapabilities_ = 0;
};

TEST_P(FirstGenerationPixelPaths, ChooseTheReadBySetting) {
  const bool pinned = GetParam();
  EXPECT_EQ(ctx->layerSurfaces->ReadPixels, pinned ? &gl::G2ReadPixels : &gl::G2ReadPixelsRgba);
  PaintPattern();
  for (const Case& each : kOrders) {
    EXPECT_EQ(ReadsWhatIsStored(each), pinned || each.format != GL_RGB) << each.format;
  }
}

INSTANTIATE_TEST_SUITE_P(BothSettings, FirstGenerationPixelPaths, ::testing::Bool());

// A read that changes the colours on the way goes through the processor.
TEST_F(G2ReadPixels, ATransferThatChangesColoursIsLeftToTheProcessor) {
  PaintPattern();
  glPixelTransferf(GL_RED_SCALE, 0.5f);
  executed.clear();
  std::array<uint8_t, 4> read{};
  glReadPixels(3, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
  EXPECT_FALSE(EngineCopied());
  const std::array<uint8_t, 4> stored = Stored(3, 4);
  EXPECT_NEAR(read[0], stored[2] / 2.0, 1.0);
  EXPECT_EQ(read[1], stored[1]);
}

}  // namespace
}  // namespace zrv::test
