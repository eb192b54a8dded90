// glReadPixels on a third-generation board, through the display driver and through the engine: what arrives against
// what the buffer holds, and against what the processor's own read gives.
#include <gmock/gmock.h>

#include <windows.h>

#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "opengl/base/driver.h"
#include "opengl/layers/g3/pixel/read_pixels.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/pixel_state.h"
#include "platform/kernel/video_port.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

// Memory of the program's own, which the display driver checks before it writes.
class ClientMemory {
 public:
  // LMEM_FIXED makes LocalAlloc return the pointer itself, so bytes_ needs no LocalLock and goes
  // back to LocalFree as it is. The fill gives each byte a known value, by which a test can tell
  // what a read left alone.
  ClientMemory(size_t bytes, uint8_t fill) : bytes_(static_cast<uint8_t*>(LocalAlloc(LMEM_FIXED, bytes))) {
    std::memset(bytes_, fill, bytes);
  }
  ~ClientMemory() { LocalFree(bytes_); }
  // The destructor frees bytes_, so a copy would free the same block a second time.
  ClientMemory(const ClientMemory&) = delete;
  ClientMemory& operator=(const ClientMemory&) = delete;
  uint8_t* data() { return bytes_; }
  // The size is not kept, so the caller must hold i below the bytes it asked for.
  uint8_t& operator[](size_t i) { return bytes_[i]; }

 private:
  uint8_t* bytes_;
};

class G3ReadPixels : public DriverTest {
 protected:
  // The generation has to be in config before SetUp calls Start().
  G3ReadPixels() { config.adapter.generation = sim::Generation::kG3; }
  void SetUp() override {
    Start();
    ctx = &CreateContext(OpenWindow({0, 0, 64, 48}));
    glReadBuffer(GL_BACK);
    // Lets earlier GL work finish before the processor writes the buffer directly, so that no late
    // drawing lands on the pattern.
    glFinish();
    // The loop below also relies on this, since it finds a pixel by pitch and column alone.
    ASSERT_EQ(Back().tiling, 0u) << "The driver reads linear buffers only";
    for (int y = 0; y < Back().height; ++y) {
      for (int x = 0; x < Back().width; ++x) {
        // Little-endian memory turns this into blue 0x55, green the column, red the row from the
        // top, alpha 0xFF. Column 3 of row 42 is 0xFF2A0355, stored as 55 03 2A FF.
        const uint32_t pixel = 0xFF000000u | static_cast<uint32_t>(y) << 16 | static_cast<uint32_t>(x) << 8 | 0x55;
        std::memcpy(Back().address + y * Back().pitchBytes + x * 4, &pixel, 4);
      }
    }
  }
  DrawableBuffer& Back() { return *ctx->drawable->backLeft; }
  // The pixel at GL's (x, y), whose rows count from the bottom, as BGRA bytes.
  std::array<uint8_t, 4> Expected(int x, int y) {
    // The buffer's rows run from the top, GL's from the bottom: with 48 rows, GL's y of 5 is row
    // 42.
    const int row = Back().height - 1 - y;
    return {0x55, static_cast<uint8_t>(x), static_cast<uint8_t>(row), 0xFF};
  }
  GlContext* ctx = nullptr;
};

TEST_F(G3ReadPixels, TheDriverReadDeliversRowsFromTheBottomInEachFormat) {
  // Eight pixels of four bytes make 32, a multiple of GL's default pack alignment of 4, so the
  // rows lie without padding and the index below is exact.
  ClientMemory bgra(8 * 4 * 4, 0);
  ASSERT_TRUE(G3ReadPixelsDirect(*ctx, 3, 5, 8, 4, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data()));
  for (int row = 0; row < 4; ++row) {
    for (int x = 0; x < 8; ++x) {
      const std::array<uint8_t, 4> got{bgra[(row * 8 + x) * 4], bgra[(row * 8 + x) * 4 + 1],
                                       bgra[(row * 8 + x) * 4 + 2], bgra[(row * 8 + x) * 4 + 3]};
      ASSERT_EQ(got, Expected(3 + x, 5 + row)) << x << ", " << row;
    }
  }
  ClientMemory rgb(2 * 3 + 2, 0);  // A row of two pixels, padded to 8 bytes.
  ASSERT_TRUE(G3ReadPixelsDirect(*ctx, 1, 0, 2, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb.data()));
  const auto first = Expected(1, 0);
  // RGB reverses the order of Expected's first three bytes; the two padding bytes are not looked
  // at.
  EXPECT_THAT(std::vector<uint8_t>(rgb.data(), rgb.data() + 3), ::testing::ElementsAre(first[2], first[1], first[0]));
}

TEST_F(G3ReadPixels, ARectanglePastTheWindowReadsOnlyWhatLiesInside) {
  constexpr uint8_t kUntouched = 0xEE;
  ClientMemory bgra(4 * 4 * 4, kUntouched);
  // Columns 62 to 65 and rows -2 to 1 are asked for, so just columns 62 and 63 of rows 0 and 1
  // exist. They must land where they would in a full read, in the first two columns of the last
  // two rows, not moved up to the start of the memory.
  ASSERT_TRUE(G3ReadPixelsDirect(*ctx, 62, -2, 4, 4, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data()));
  for (int row = 0; row < 4; ++row) {
    for (int x = 0; x < 4; ++x) {
      const uint8_t* got = &bgra[(row * 4 + x) * 4];
      const bool inside = 62 + x < 64 && row >= 2;
      if (inside) {
        EXPECT_EQ(got[1], Expected(62 + x, row - 2)[1]) << x << ", " << row;
        EXPECT_EQ(got[2], Expected(62 + x, row - 2)[2]) << x << ", " << row;
      } else {
        // A pixel written by mistake would show here, since the pattern's blue is 0x55 and not
        // 0xEE.
        EXPECT_EQ(got[0], kUntouched) << x << ", " << row;
      }
    }
  }
}

// The engine's read draws each row into the application's memory; it gives what the display driver's read gives.
TEST_F(G3ReadPixels, TheEngineReadDeliversWhatTheDriverReadDoes) {
  // bytes is the size of one pixel in the format, from which the stride is worked out.
  struct Case {
    GLenum format;
    int x, y, width, height;
    uint32_t bytes;
  };
  // The last case runs off the top right corner: of its 9 by 9 pixels only 4 columns and 3 rows
  // lie in the window, so the two reads must also agree on what they leave out.
  for (const Case c : {Case{GL_BGRA, 3, 5, 8, 4, 4}, Case{GL_RGBA, 0, 0, 64, 48, 4}, Case{GL_RGB, 7, 2, 5, 3, 3},
                       Case{GL_BGR, 60, 45, 9, 9, 3}}) {
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    // Rounds a row up to the pack alignment of 8: five RGB pixels take 15 bytes and a stride of
    // 16. The comparison covers the padding too, as both memories start with the same fill.
    const size_t stride = (c.width * c.bytes + 7) / 8 * 8;
    ClientMemory byDriver(stride * c.height, 0xEE);
    ClientMemory byEngine(stride * c.height, 0xEE);
    ASSERT_TRUE(G3ReadPixelsThroughDriver(*ctx, c.x, c.y, c.width, c.height, c.format, byDriver.data()));
    ASSERT_TRUE(G3ReadPixelsThroughEngine(*ctx, c.x, c.y, c.width, c.height, c.format, byEngine.data()));
    EXPECT_EQ(std::vector<uint8_t>(byEngine.data(), byEngine.data() + stride * c.height),
              std::vector<uint8_t>(byDriver.data(), byDriver.data() + stride * c.height))
        << std::hex << c.format << std::dec << " at " << c.x << ", " << c.y;
  }
}

TEST_F(G3ReadPixels, TransferOperationsGoToTheEngineAndOtherTypesToSoftware) {
  // Large enough for 4 by 4 RGBA pixels as floats, 16 * 16 = 256 bytes, although that read is
  // refused; the byte reads need 64.
  ClientMemory pixels(64 * 4, 0);
  EXPECT_FALSE(G3ReadPixelsDirect(*ctx, 0, 0, 4, 4, GL_RGBA, GL_FLOAT, pixels.data()));
  glPixelTransferf(GL_GREEN_SCALE, 2.0f);
  ASSERT_TRUE(G3ReadPixelsDirect(*ctx, 3, 1, 4, 4, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data()));
  for (int i = 0; i < 16; ++i) {
    const std::array<uint8_t, 4> want = Expected(3 + i % 4, 1 + i / 4);
    // Green holds the column, 3 to 6 here, so doubling gives 6 to 12; the tolerance of 1 allows
    // for rounding in the engine. Red has no scale and must match exactly.
    EXPECT_NEAR(pixels[i * 4 + 1], std::min(255, 2 * want[1]), 1) << i;
    EXPECT_EQ(pixels[i * 4 + 2], want[2]) << i;
  }
  glPixelTransferi(GL_MAP_COLOR, GL_TRUE);
  EXPECT_FALSE(G3ReadPixelsDirect(*ctx, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data()));
  // Turned off again so that the refusal of GL_COLOR_INDEX below cannot come from the maps.
  glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
  EXPECT_FALSE(G3ReadPixelsDirect(*ctx, 0, 0, 4, 4, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, pixels.data()))
      << "No index buffer";
  EXPECT_FALSE(G3ReadPixelsDirect(*ctx, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, nullptr)) << "Unwritable";
}

// The front buffer is the screen, which other windows share: a read that reaches past the window's edges gives the
// program the window's pixels alone and leaves the rest of its memory as it was, as the processor's read does. The
// parameter gives the reads to the engine alone; otherwise the display driver reads what it can.
class G3FrontBufferReads : public DriverTest, public testing::WithParamInterface<bool> {
 protected:
  G3FrontBufferReads() {
    config.adapter.generation = sim::Generation::kG3;
    // The registry value is in place before SetUp calls Start(); the runs named EngineAlone are
    // the ones that get it.
    if (GetParam()) {
      config.registry[sim::View::KeyPathOf(0)]["Capabilities"] = sim::RegistryValue::Dword(kCapsGenericPixelPaths);
    }
  }
  void SetUp() override {
    Start();
    // A 64 by 48 window away from the screen's corner, so that pixels of the screen lie on every
    // side of it.
    ctx = &CreateContext(OpenWindow({100, 50, 164, 98}));
    glReadBuffer(GL_FRONT);
    glFinish();
    // Every pixel of the screen, the window's and its neighbours', tells where it lies.
    const DrawableBuffer& screen = *ctx->drawable->frontLeft;
    // The front buffer must be the screen itself; a private one would hold no neighbouring pixels
    // that a read could wrongly deliver.
    ASSERT_FALSE(screen.isPrivate);
    ASSERT_GT(screen.width, ctx->drawable->originX + ctx->drawable->width);
    for (int y = 0; y < screen.height; ++y) {
      for (int x = 0; x < screen.width; ++x) {
        // Row and column are cut to a byte, and blue carries the high part of their sum, so
        // columns 256 apart on one row still differ: x 300, y 20 gives 0xFF142C01, while x 44
        // gives 0xFF142C00.
        const uint32_t pixel = 0xFF000000u | static_cast<uint32_t>(y & 0xFF) << 16 |
                               static_cast<uint32_t>(x & 0xFF) << 8 | static_cast<uint32_t>(x + y) >> 8;
        std::memcpy(screen.base + ptrdiff_t{y} * screen.pitchBytes + x * 4, &pixel, 4);
      }
    }
    // The layer's function is saved before the counting one replaces it; the other way round,
    // CountedLayerRead would call itself without end. The count starts at zero again because it is
    // static and outlives each test.
    layerRead_ = ctx->layerSurfaces->ReadPixels;
    ctx->layerSurfaces->ReadPixels = CountedLayerRead;
    layerReads_ = 0;
  }
  void TearDown() override {
    // Put back while ctx is still in use, before the base class tears down.
    ctx->layerSurfaces->ReadPixels = layerRead_;
    DriverTest::TearDown();
  }
  // The reads that the layer took, so that the test knows that the card read.
  static bool CountedLayerRead(GlContext& c, int x, int y, int width, int height, GLenum format, GLenum type,
                               void* pixels) {
    const bool taken = layerRead_(c, x, y, width, height, format, type, pixels);
    // Adds 1 for a read that the layer took and 0 for one that it refused.
    layerReads_ += taken;
    return taken;
  }
  GlContext* ctx = nullptr;
  // Static because the slot in layerSurfaces is a plain function pointer: CountedLayerRead has no
  // fixture object to reach.
  static inline bool (*layerRead_)(GlContext&, int, int, int, int, GLenum, GLenum, void*) = nullptr;
  static inline int layerReads_ = 0;
};

TEST_P(G3FrontBufferReads, APastTheWindowReadLeavesWhatLiesOutsideAsTheProcessorsDoes) {
  struct Case {
    GLenum format;
    int x, y, width, height;
    uint32_t bytes;
  };
  constexpr uint8_t kUntouched = 0xEE;
  // The first case fits the window exactly and the others cross its edges: the one at 61, -6
  // passes the bottom, the top and the right, and the 80 pixel wide one both the left and the
  // right.
  for (const Case c :
       {Case{GL_BGRA, 0, 0, 64, 48, 4}, Case{GL_BGRA, 58, 40, 12, 14, 4}, Case{GL_BGRA, -5, -3, 9, 7, 4},
        Case{GL_RGBA, 61, -6, 8, 60, 4}, Case{GL_RGB, 50, 44, 20, 9, 3}, Case{GL_BGR, -7, 30, 80, 3, 3}}) {
    SCOPED_TRACE(testing::Message() << std::hex << c.format << std::dec << " at " << c.x << ", " << c.y << " of "
                                    << c.width << " by " << c.height);
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    const size_t stride = (c.width * c.bytes + 7) / 8 * 8, bytes = stride * c.height;
    ClientMemory byCard(bytes, kUntouched), byProcessor(bytes, kUntouched);
    const int before = layerReads_;
    glReadPixels(c.x, c.y, c.width, c.height, c.format, GL_UNSIGNED_BYTE, byCard.data());
    // Without this, a read that the layer refused could fall to the processor, and the comparison
    // would set the processor's result against itself.
    EXPECT_EQ(layerReads_, before + 1) << "the card read";
    // With the slot empty, glReadPixels is left to the processor; the counting function goes back
    // right after, for the next case.
    ctx->layerSurfaces->ReadPixels = nullptr;
    glReadPixels(c.x, c.y, c.width, c.height, c.format, GL_UNSIGNED_BYTE, byProcessor.data());
    ctx->layerSurfaces->ReadPixels = CountedLayerRead;
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    const std::vector<uint8_t> card(byCard.data(), byCard.data() + bytes);
    EXPECT_EQ(card, std::vector<uint8_t>(byProcessor.data(), byProcessor.data() + bytes));
    // Two untouched memories would compare equal. A pixel that was read does change bytes, as blue
    // is 0 or 1 throughout this window.
    EXPECT_GT(std::ranges::count_if(card, [](uint8_t b) { return b != kUntouched; }), 0) << "nothing was read";
  }
}

// Runs each test with false and then true, and names the runs so that a failure tells which way
// the read went.
INSTANTIATE_TEST_SUITE_P(Roads, G3FrontBufferReads, testing::Bool(),
                         [](const auto& info) { return info.param ? "EngineAlone" : "DriverFirst"; });

}  // namespace
}  // namespace zrv::test
