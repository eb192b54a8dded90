// Pixel rectangles, bitmaps and occlusion counts by the engine.
#include "opengl/layers/g1/pixel/pixels.h"
#include "opengl/core/objects/occlusion_query.h"
#include "opengl/core/transform/viewport.h"
#include "opengl/kernel/device/filler_packets.h"
#include "opengl/layers/common/occlusion.h"
#include "opengl/layers/common/occlusion_counts.h"
#include "opengl/layers/common/read_pixels.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g1/pixel/quads.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/feature_state.h"
#include "platform/adapter/engine/draw_engine.h"
#include "tests/opengl/layers/g1_state/g1_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;

class Pixels : public G1Test {
 protected:
  void SetUp() override {
    Start();
    Open();
    Settle();
  }

  // Green tells the column and blue the row: (2, 1) is 0x400201. The constant red of 0x40 differs
  // from the blues in use, so swapped channels show up.
  static constexpr uint32_t ColorAt(int x, int y) { return 0x400000 + 0x100 * x + y; }

  void PaintGrid() {
    for (int i = 0; i < 12 * 4; ++i) Fill(ColorAt(i % 12, i / 12), i % 12, i / 12, 1, 1);
  }

  // Turns GL's bottom-up window position into the screen's top-down one. The rectangle's bottom is
  // exclusive: with the default window (0, 0) is screen pixel (100, 113).
  uint32_t FrontPixel(int x, int y) { return Screen().At(window.left + x, window.bottom - 1 - y); }
};

TEST_F(Pixels, ReadsComeBackBottomRowFirstInEachFormat) {
  PaintGrid();
  for (const GLenum format : {GL_RGB, GL_RGBA, GL_BGRA}) {
    for (const int width : {5, 8}) {
      alignas(16) std::array<uint8_t, 3 * 32> bytes{};
      ASSERT_TRUE(G1ReadPixels(*ctx, 2, 1, width, 3, format, GL_UNSIGNED_BYTE, bytes.data()));
      const int size = format == GL_RGB ? 3 : 4;
      for (int i = 0; i < width * 3; ++i) {
        // Rows start at multiples of 4 bytes, GL's default pack alignment. Five RGB pixels take 15
        // bytes, so the second row begins at byte 16; eight take 24 and need no padding.
        const uint8_t* pixel = &bytes[i / width * AlignUp(width * size, 4) + i % width * size];
        const auto [red, blue] = format == GL_BGRA ? std::pair(pixel[2], pixel[0]) : std::pair(pixel[0], pixel[2]);
        ASSERT_EQ(red << 16 | pixel[1] << 8 | blue, ColorAt(2 + i % width, 1 + i / width)) << format << ' ' << width;
      }
    }
  }
}

TEST_F(Pixels, EveryWayOfReadingGivesTheSamePixels) {
  PaintGrid();
  for (const auto read : {G1ReadPixelsRgba32, G1ReadPixelsPinned, G1ReadPixelsViaBlit, G1ReadPixelsViaSurfaceCopy}) {
    for (const int width : {4, 8}) {
      alignas(16) std::array<uint32_t, 16> pixels{};
      ASSERT_TRUE(read(*ctx, *HwDescribeReadSource(*ctx, {1, 2, width, 2}), GL_BGRA, pixels.data()));
      EXPECT_EQ(pixels[0] & 0xFFFFFF, ColorAt(1, 2));
      // The last of the pixels belongs to column 1 + width - 1 and row 3, so for a width of 8
      // pixels[15] is (8, 3). A wrong pitch or row order would move it.
      EXPECT_EQ(pixels[2 * width - 1] & 0xFFFFFF, ColorAt(width, 3));
    }
  }
}

// The window is 64 wide, so a read of 4 from column 62 goes over its edge. With an alignment of 8,
// three RGBA pixels take 12 bytes and would need padding, while four take 16 and do not. A row
// length is accepted if it equals the width, since the layout is then the same.
TEST_F(Pixels, ReadsThatTheEngineWouldGetWrongAreDeclined) {
  std::array<uint32_t, 64> pixels{};
  const auto reads = [&](int x, int width) {
    return G1ReadPixels(*ctx, x, 0, width, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  };
  EXPECT_FALSE(reads(-1, 4));
  EXPECT_FALSE(reads(62, 4));
  glPixelStorei(GL_PACK_ALIGNMENT, 8);
  EXPECT_FALSE(reads(0, 3));
  EXPECT_TRUE(reads(0, 4));
  EXPECT_FALSE(G1ReadPixels(*ctx, 0, -1, 4, 2, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data()));
  for (const GLenum store : {GL_PACK_SKIP_PIXELS, GL_PACK_SKIP_ROWS, GL_PACK_ROW_LENGTH}) {
    glPixelStorei(store, store == GL_PACK_ROW_LENGTH ? 8 : 1);
    EXPECT_FALSE(reads(0, 4)) << store;
    glPixelStorei(store, 0);
  }
  glPixelStorei(GL_PACK_ROW_LENGTH, 4);
  EXPECT_TRUE(reads(0, 4));
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // A scale on red means that the values in memory must differ from those in the buffer, which a
  // plain copy cannot give.
  glPixelTransferf(GL_RED_SCALE, 0.5f);
  EXPECT_FALSE(reads(0, 4));
}

TEST_F(Pixels, ImagesAreDrawnAndCopiedUprightInEitherBuffer) {
  const uint32_t image[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  for (const GLenum buffer : {GL_BACK, GL_FRONT}) {
    const auto pixel = [&](int x, int y) { return buffer == GL_BACK ? BackPixel(x, y) : FrontPixel(x, y); };
    glDrawBuffer(buffer);
    glReadBuffer(buffer);
    Fill(0, 0, 0, 64, 64);
    CoreWindowPos2(*ctx, 10, 20);
    ASSERT_TRUE(G1DrawPixels(*ctx, 3, 2, GL_BGRA, GL_UNSIGNED_BYTE, image, false));
    // Looks at three corners and at the pixels just outside. The first row of memory, 1 2 3, is
    // the lower one, so 6 is at the upper right, and the 0s show that nothing spilled to the left
    // or above.
    EXPECT_THAT((Words{pixel(9, 20), pixel(10, 20), pixel(12, 20), pixel(12, 21), pixel(12, 22)}),
                ElementsAre(0, 1, 3, 6, 0));

    // Emptied right before the copy, so that entry 0 below comes from the copy and not from
    // drawing the image.
    executed.clear();
    CoreWindowPos2(*ctx, 40, 5);
    glCopyPixels(10, 20, 3, 2, GL_COLOR);
    EXPECT_THAT((Words{pixel(39, 5), pixel(40, 5), pixel(42, 6), pixel(42, 7)}), ElementsAre(0, 1, 6, 0));
    EXPECT_EQ(std::ranges::count(executed.at(0), 0x52CC36FB), 1);
  }
}

// Of the 8 x 8 image at (60, 62) only 4 x 2 pixels fit. The pixels at the left edge check that the
// columns beyond the right one do not come back there.
TEST_F(Pixels, AnImageOverTheEdgeIsClippedToTheWindow) {
  Fill(0, 0, 0, 64, 64);
  CoreWindowPos2(*ctx, 60, 62);
  glDrawPixels(8, 8, GL_BGRA, GL_UNSIGNED_BYTE, Words(64, 7).data());
  EXPECT_THAT((Words{BackPixel(63, 63), BackPixel(0, 62), BackPixel(0, 61)}), ElementsAre(7, 0, 0));
}

TEST_F(Pixels, ABitmapAlignsTheStippleToItselfAndGivesThePatternBack) {
  glDrawBuffer(GL_FRONT);
  glEnable(GL_POLYGON_STIPPLE);
  Settle();
  std::vector<sim::Draw> draws;
  // The callback writes into a local vector, so it is taken off again before the test ends. The
  // glFinish in between makes sure that the draw has been executed by then.
  machine().adapter().drawEngine().Watch([&](const sim::Draw& draw) { draws.push_back(draw); });
  const uint32_t rows[] = {0x80000000, 0x40000000};
  G1DrawImageRect(*ctx, 5, 13, 7, 9, 0.5f, 2, rows);
  glFinish();
  machine().adapter().drawEngine().Watch(nullptr);

  ASSERT_EQ(draws.size(), 1u);
  // The front buffer is addressed in screen coordinates: the window starts at (100, 50), which
  // puts the rectangle's corner (5, 7) at (105, 57).
  EXPECT_THAT(draws[0].vertices[0].position, ElementsAre(105, 57, 0.5f, 1));
  // The offset cancels the screen position modulo the pattern's 32 pixels, so the bitmap's first
  // bit falls on the rectangle's corner: -57 gives 7 and -105 gives 23. Afterwards the card must
  // hold GL's own pattern again, which by default is all ones.
  EXPECT_EQ(draws[0].Register(0x731), (-57u & 31) << 8 | (-105u & 31));
  EXPECT_EQ(CardRegister(0x733), ~0u);
}

TEST_F(Pixels, TheAccumulationBufferReturnsAcrossStreams) {
  Open({200, 100, 400, 300});
  glDrawBuffer(GL_FRONT);
  glClearAccum(0.25f, 1, -1, 0);
  glClear(GL_ACCUM_BUFFER_BIT);
  G1AccumulateRect(*ctx, 0.8f);
  // The clear value times 0.8 is 0.2, 0.8 and -0.8. These become 0x33, 0xCC and, clamped at zero,
  // 0x00. The pixel at column 200 is the first one outside the window.
  EXPECT_THAT((Words{FrontPixel(0, 0), FrontPixel(199, 199), FrontPixel(100, 100)}), ::testing::Each(0x33CC00));
  EXPECT_NE(FrontPixel(200, 0), 0x33CC00u);
}

using Occlusion = Pixels;

TEST_F(Occlusion, AQueryCountsWhatPassesBetweenItsEnds) {
  OcclusionQuery query;
  EXPECT_EQ(HwGetOcclusionQueryState(*ctx, query), 0u);
  // Drawn before the query begins, so its 4096 pixels must be missing from the count.
  G1ClearWithQuad(*ctx, 0);
  HwBeginOcclusionQuery(*ctx, query);
  G1ClearWithQuad(*ctx, 0);
  HwEndOcclusionQuery(*ctx, query);

  // With the card's processing stopped the count cannot arrive, so the query must not claim to be
  // ready. It is asked twice because the first question must not change the answer to the second.
  machine().adapter().commandProcessor().Hold(true);
  EXPECT_FALSE(HwIsOcclusionQueryReady(*ctx, query));
  EXPECT_FALSE(HwIsOcclusionQueryReady(*ctx, query));
  machine().adapter().commandProcessor().Hold(false);
  EXPECT_TRUE(HwIsOcclusionQueryReady(*ctx, query));
  EXPECT_EQ(HwGetOcclusionQueryState(*ctx, query), 64u * 64);

  HwBeginOcclusionQuery(*ctx, query);
  G1ClearWithQuad(*ctx, 0);
  HwEndOcclusionQuery(*ctx, query);
  // The stream with the second count is thrown away, so no result comes from the card. The query
  // must then give 0, and neither wait for it nor repeat the 4096 from before.
  ctx->commands->DiscardNextSubmit = true;
  EXPECT_EQ(HwGetOcclusionQueryState(*ctx, query), 0u);
  HwDeleteOcclusionQuery(*ctx, query);
}

TEST_F(Occlusion, TheTestRemembersAPixelOverMoreStreamsThanItHasSlots) {
  HwBeginOcclusionTest(*ctx);
  HwGetOcclusionTestResult(*ctx);
  EXPECT_EQ(ctx->features->occlusionTestResult, 0u);
  G1ClearWithQuad(*ctx, 0);
  for (int stream = 0; stream < 130; ++stream) {
    // Puts a word into the stream so that each flush has something to send. None of these streams
    // draws, so the 1 at the end can come only from the quad before the loop.
    StreamWriter(*ctx).Put(kFillerWord);
    glFlush();
  }
  HwEndOcclusionTest(*ctx);
  EXPECT_EQ(ctx->features->occlusionTestResult, 1u);
}

// The test's collections start the counter again with every stream, and hand what they hold on to the query.
TEST_F(Occlusion, AQueryInsideTheTestCountsOverMoreStreamsThanTheTestHasSlots) {
  OcclusionQuery query;
  HwBeginOcclusionTest(*ctx);
  HwBeginOcclusionQuery(*ctx, query);
  for (int stream = 0; stream < 130; ++stream) {
    G1ClearWithQuad(*ctx, 0);
    glFlush();
  }
  // This one is not flushed, so the count must join 130 finished streams with the one still open:
  // 131 quads of 64 x 64 pixels.
  G1ClearWithQuad(*ctx, 0);
  HwEndOcclusionQuery(*ctx, query);
  EXPECT_EQ(HwGetOcclusionQueryState(*ctx, query), 131u * 64 * 64);

  // Deleted while a collection still holds part of its count, which is then the test's alone.
  HwGetOcclusionTestResult(*ctx);
  // Forgets the quads counted so far, so that the 1 expected at the end must come from the quad
  // below, whose query is deleted before the test ends.
  ctx->features->occlusionTestResult = 0;
  HwBeginOcclusionQuery(*ctx, query);
  G1ClearWithQuad(*ctx, 0);
  glFlush();
  HwEndOcclusionQuery(*ctx, query);
  HwDeleteOcclusionQuery(*ctx, query);
  HwEndOcclusionTest(*ctx);
  EXPECT_EQ(ctx->features->occlusionTestResult, 1u);
}

}  // namespace
}  // namespace zrv::test
