// Fills of a drawable's buffer through the 3D engine: the pixels they leave, and the state they put back.
#include <bit>
#include <cstring>

#include "opengl/kernel/device/filler_packets.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g2/pixel/buffer_fill.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/layer_surface_slots.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::Each;
using ::testing::ElementsAre;

// Rectangles here are in the buffer's own coordinates: row 0 is the first row in memory, and right
// and bottom are exclusive, so {8, 4, 40, 20} covers 32 x 16 pixels.
class BufferFill : public G2Test {
 protected:
  DrawableBuffer& Back() { return *ctx->drawable->backLeft; }

  void Fill(const Rect& rect, uint32_t value) {
    ctx->layerSurfaces->FillBufferRect(*ctx, Back(), *ctx->drawable, rect, value);
  }

  uint32_t Pixel(int x, int y) {
    uint32_t pixel;
    std::memcpy(&pixel, Back().address + y * Back().pitchBytes + x * sizeof pixel, sizeof pixel);
    return pixel;
  }

  std::vector<uint32_t> Pixels(const Rect& rect) {
    // The fill only goes into the command stream, so the card has to finish before the processor
    // reads the buffer's memory.
    glFinish();
    std::vector<uint32_t> pixels;
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x) pixels.push_back(Pixel(x, y));
    }
    return pixels;
  }
};

TEST_F(BufferFill, FillsTheRectangleAndNothingAroundIt) {
  ASSERT_TRUE(Back().inVideoMemory);
  // A background of another colour first, so that a fill that spills over an edge shows.
  Fill({0, 0, 64, 64}, 0x11223344);
  Fill({8, 4, 40, 20}, 0xFF00FF00);
  EXPECT_THAT(Pixels({8, 4, 40, 20}), Each(0xFF00FF00u));
  // The strips above, below, left and right of the filled rectangle; together with it they tile
  // the whole 64 x 64.
  for (const Rect& beside : {Rect{0, 0, 64, 4}, Rect{0, 20, 64, 64}, Rect{0, 4, 8, 20}, Rect{40, 4, 64, 20}}) {
    EXPECT_THAT(Pixels(beside), Each(0x11223344u));
  }
}

// A fill takes the 3D engine away from the context's state for one draw, and gives it back.
TEST_F(BufferFill, TheEngineReturnsToTheContextsState) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_SCISSOR_TEST);
  // A scissor of one pixel would leave 255 of the 256 pixels unfilled if the fill obeyed it, and
  // the fill's alpha of 0x80 would mix in the old colour if it blended.
  glScissor(0, 0, 1, 1);
  Settle();
  const uint32_t kept[] = {0x70E, 0x70F, 0x710, 0x712, 0x713, 0x714, 0x820, 0x822, 0x82C, 0xBC0};
  std::map<uint32_t, uint32_t> before;
  for (uint32_t index : kept) before[index] = CardRegister(index);
  Fill({0, 0, 16, 16}, 0x80402010);
  EXPECT_THAT(Pixels({0, 0, 16, 16}), Each(0x80402010u));  // Neither blended nor cut by the scissor.
  for (uint32_t index : kept) EXPECT_EQ(CardRegister(index), before[index]) << std::hex << index;
  // The comparison above would also hold if blending had never reached the card, so its enable bit
  // is checked by itself.
  EXPECT_NE(CardRegister(0x70F) & 0x1, 0u) << "blending is on again";
}

TEST_F(BufferFill, ARightEdgeAtTheLimitIsSentJustInsideIt) {
  const uint32_t* start = ctx->cursor->CommandWritePointer;
  Fill({0, 0, 2048, 2}, 0);
  const std::vector<uint32_t> words(start, static_cast<const uint32_t*>(ctx->cursor->CommandWritePointer));
  // Rewinding drops the fill from the stream before anything submits it; the words copied above
  // are what the checks use, and a failed check then leaves nothing behind.
  ctx->cursor->CommandWritePointer = const_cast<uint32_t*>(start);  // The buffer is not that wide.

  const auto rectangle = std::ranges::find(words, 0xC0083500u);
  ASSERT_NE(rectangle, words.end());
  std::vector<float> corners;
  // Skips the packet's header and the one word after it. The eight floats are x and y of the
  // bottom left, bottom right, top left and top right corners.
  for (auto word = rectangle + 2; word != rectangle + 10; ++word) corners.push_back(std::bit_cast<float>(*word));
  EXPECT_THAT(corners, ElementsAre(0, 2, 2047.9f, 2, 0, 0, 2047.9f, 0));
}

TEST_F(BufferFill, AnOpenPrimitiveIsEndedFirst) {
  uint32_t word = 0;
  // The pointer is to a local, so the fill must also clear it, or the layer would keep it after
  // the test.
  Layer().openPrimitive = &word;
  const auto words = Emitted([&] { Fill({0, 0, 4, 4}, 7); });
  EXPECT_THAT(std::vector(words.begin(), words.begin() + 3), ElementsAre(0x821, 0x244, 0x10920));
  EXPECT_EQ(Layer().openPrimitive, nullptr);
  EXPECT_THAT(Pixels({0, 0, 4, 4}), Each(7u));
}

TEST_F(BufferFill, FillsSurviveEveryPositionAtTheEndOfAStream) {
  // Each pass writes a different value, so pixels left by the pass before cannot satisfy the
  // check.
  for (uint32_t room = 0; room < 60; room += 3) {
    PacketWriter out = StreamWriter(*ctx);
    while (ctx->cursor->FreeDwords() > room) out.Put(kFillerWord);
    Fill({0, 0, 8, 8}, room + 1);
    // Checked before Pixels() finishes the stream, so that an overrun stops the test first.
    ASSERT_LE(ctx->cursor->CommandWritePointer, ctx->cursor->CommandBufferLimit);
    ASSERT_THAT(Pixels({0, 0, 8, 8}), Each(room + 1));
  }
}

}  // namespace
}  // namespace zrv::test
