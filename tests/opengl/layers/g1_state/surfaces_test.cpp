// Fills, clears, swaps and flips, and what the patch list does to them.
#include <set>

#include "common/escape.h"
#include "opengl/kernel/device/filler_packets.h"
#include "opengl/layers/common/data_buffer.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/tiling.h"
#include "opengl/layers/g1/pixel/quads.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/layer_surface_slots.h"
#include "platform/win32/win32.h"
#include "tests/opengl/layers/g1_state/g1_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using Surfaces = G1Test;

// Colours are 0xRRGGBB, as Fill takes them and as Screen and BackPixel return them.
constexpr uint32_t kPureRed = 0xFF0000, kPureGreen = 0x00FF00, kPureBlue = 0x0000FF;

TEST_F(Surfaces, AClearAndASwapReachTheWindowAndNothingElse) {
  Open();
  const uint32_t desktop = Screen().At(99, 50);
  Fill(kPureBlue, 0, 0, 64, 64);
  // Fill counts from the bottom left as GL does, the screen from the top. The window covers
  // columns 100 to 163 and rows 50 to 113, so this rectangle lands on columns 101 and 102 and rows
  // 111 to 113. The checks below probe just inside and just outside it.
  Fill(kPureRed, 1, 0, 2, 3);
  Swap();
  const sim::Image screen = Screen();
  EXPECT_EQ(screen.At(100, 50), kPureBlue);
  EXPECT_EQ(screen.At(163, 113), kPureBlue);
  EXPECT_EQ(screen.At(101, 111), kPureRed);
  EXPECT_EQ(screen.At(101, 110), kPureBlue);
  EXPECT_EQ(screen.At(103, 113), kPureBlue);
  EXPECT_EQ(screen.At(99, 50), desktop);
  EXPECT_EQ(screen.At(164, 113), desktop);
}

TEST_F(Surfaces, AFillKeepsMaskedChannels) {
  Open();
  Fill(0x112233, 0, 0, 64, 64);
  glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
  Fill(0xFFFFFF, 0, 0, 64, 64);
  // Green is masked off and keeps 0x22 from the first fill, while red and blue become 0xFF.
  EXPECT_EQ(BackPixel(5, 5), 0xFF22FFu);
}

TEST_F(Surfaces, FrontAndBackClearsBothAndSparesAWindowAbove) {
  Open();
  OpenWindow({150, 40, 200, 70});
  const uint32_t above = Screen().At(160, 60);
  glDrawBuffer(GL_FRONT_AND_BACK);
  Fill(kPureGreen, 0, 0, 64, 64);
  const sim::Image screen = Screen();
  EXPECT_EQ(screen.At(100, 50), kPureGreen);
  EXPECT_EQ(screen.At(163, 113), kPureGreen);
  EXPECT_EQ(screen.At(160, 60), above);
  EXPECT_NE(screen.At(10, 10), kPureGreen);
  // This pixel lies at column 160, row 53 of the screen, under the other window. Clipping applies
  // to the front buffer alone, so the back buffer is filled there too.
  EXPECT_EQ(BackPixel(60, 60), kPureGreen);
}

TEST_F(Surfaces, FrontDrawingIsMovedToTheWindow) {
  Open({3, 40, 67, 140});
  glDrawBuffer(GL_FRONT);
  glEnable(GL_POLYGON_STIPPLE);
  Settle();
  // The window's corner (3, 40) is added to the scissor, whose last pixel is (66, 139). The
  // stipple origin is taken modulo 32 from the left and bottom edges: -3 gives 29 and -140 gives
  // 20. The next register holds -3 and -40 in 12 bits each, 0xFFD and 0xFD8, and the viewport's
  // centre is 3 + 32 = 35.
  EXPECT_EQ(CardRegister(0x9B0), 40u << 16 | 3);
  EXPECT_EQ(CardRegister(0x711), 139u << 16 | 66);
  EXPECT_EQ(CardRegister(0x731), 20u << 8 | 29);
  EXPECT_EQ(CardRegister(0x758), 0x0FD80FFDu);
  EXPECT_EQ(std::bit_cast<float>(CardRegister(0x767)), 35.0f);
}

TEST_F(Surfaces, WhatLiesOffTheScreenIsEmptyAndDoesNotWrap) {
  Open({-30, -30, 34, 34});
  const sim::Image before = Screen();
  glDrawBuffer(GL_FRONT);
  // GL rows 44 to 63 are the window's top 20, at screen rows -30 to -11, and the columns are
  // negative too. Had the coordinates wrapped, red would turn up elsewhere on the screen.
  Fill(kPureRed, 0, 44, 20, 20);
  EXPECT_EQ(Screen().pixels, before.pixels);

  glEnable(GL_SCISSOR_TEST);
  Settle();
  // The empty area is sent with its first corner (1, 1) beyond its last (0, 0), so it holds no
  // pixel. Two zeros would still let pixel (0, 0) through, as the last corner is inclusive.
  EXPECT_EQ(CardRegister(0x9B0), 0x10001u);
  EXPECT_EQ(CardRegister(0x711), 0u);
}

TEST_F(Surfaces, TheSecondPassDrawsIntoTheFrontBuffer) {
  Open();
  glDrawBuffer(GL_FRONT_AND_BACK);
  Settle();
  glClearColor(0, 0, 1, 1);
  // One call has to draw the quad twice, once for each buffer. Pixel (0, 0) is blue in the back
  // buffer but not on the screen, which shows that the second pass was moved to the window's
  // place.
  G1ClearWithQuad(*ctx, GL_COLOR_BUFFER_BIT);
  const sim::Image screen = Screen();
  EXPECT_EQ(screen.At(100, 50), kPureBlue);
  EXPECT_EQ(screen.At(163, 113), kPureBlue);
  EXPECT_NE(screen.At(0, 0), kPureBlue);
  EXPECT_EQ(BackPixel(0, 0), kPureBlue);
}

TEST_F(Surfaces, AFullScreenWindowFlips) {
  const sim::Image desktop = machine().adapter().ScanOut();
  Open({0, 0, static_cast<int>(desktop.width), static_cast<int>(desktop.height)});
  // If the drawable could not flip, Swap would copy, and the address check below would have no
  // meaning.
  ASSERT_TRUE(ctx->drawable->flip.flippable);
  for (const uint32_t color : {kPureRed, kPureGreen, kPureBlue}) {
    // Taken before the swap: afterwards the same memory must be the front buffer, so the buffers
    // changed places and no pixels were copied.
    const uint32_t drawn = ctx->drawable->backLeft->gpuAddress;
    Fill(color, 0, 0, window.Width(), window.Height());
    Swap();
    EXPECT_EQ(Screen().At(7, 9), color);
    EXPECT_EQ(ctx->drawable->frontLeft->gpuAddress, drawn);
  }
}

TEST_F(Surfaces, ProcessorAndEngineAgreeOnATiledBackBuffer) {
  // Lets the driver answer first and then edits its reply, so that a block asked for with macro
  // tiling is reported as having it. Other calls, and replies of another size, pass through
  // unchanged.
  machine().win32().engine().FilterEscapes([](const auto& call, const auto& deliver) {
    const int result = deliver();
    if (call.code != ZRV_ESCAPE_PACKET || call.output.size() != sizeof(BlockReply)) return result;
    const auto request = call.input.subspan(sizeof(EscapePacketHeader));
    if (LoadUnaligned<EscapePacketHeader>(call.input.data()).function == PacketOf(MemoryService::kAllocateBlock) &&
        LoadUnaligned<BlockAllocRequest>(request.data()).tiling == TilingMode::kMacro) {
      auto reply = LoadUnaligned<BlockReply>(call.output.data());
      reply.tiling = TilingMode::kMacro;
      reply.flags &= ~block_flags::kSeenLinear;
      StoreUnaligned(call.output.data(), reply);
    }
    return result;
  });
  Open({100, 50, 228, 114});
  ASSERT_EQ(ctx->drawable->backLeft->tiling, kMacroTiled);
  Fill(kPureBlue, 0, 0, 128, 64);
  Fill(kPureRed, 60, 50, 10, 4);
  Swap();
  const sim::Image screen = Screen();
  // The loops reach two pixels beyond the red rectangle on each side, so that a pixel put in the
  // wrong place in the tiled layout shows up on either side of an edge.
  for (int y = 48; y < 56; ++y) {
    for (int x = 58; x < 72; ++x) {
      const uint32_t expected = x >= 60 && x < 70 && y >= 50 && y < 54 ? kPureRed : kPureBlue;
      ASSERT_EQ(screen.At(100 + x, 113 - y), expected) << x << ", " << y;
      ASSERT_EQ(BackPixel(x, y), expected) << x << ", " << y;
    }
  }
}

TEST(Tiling, AddressesFollowTheHardware) {
  // A pitch of 2560 bytes holds ten tiles of 256 bytes by eight rows. Row 8 begins at tile 11 and
  // not at 10, so odd rows of tiles are not in plain order.
  EXPECT_EQ((TileLayout{640 * 4, kMacroTiled}.OffsetOf(0, 8)), 2048u * 11);
  EXPECT_EQ(TiledDepthOffset(4, 640, 1, 0), 4u);
  EXPECT_EQ(TiledDepthOffset(4, 640, 0, 1), 32u);
  EXPECT_EQ(TiledDepthOffset(4, 640, 16, 0), 0x180u);
  for (const uint32_t bytes : {2, 4}) {
    // The set drops duplicates, so 4096 entries mean that no two pixels share an address, and the
    // greatest offset shows that the area is filled without going past its end.
    std::set<size_t> offsets;
    for (uint32_t i = 0; i < 128 * 32; ++i) offsets.insert(TiledDepthOffset(bytes, 128, i % 128, i / 128));
    EXPECT_EQ(offsets.size(), 128u * 32);
    EXPECT_EQ(*offsets.rbegin(), (128 * 32 - 1) * bytes);
  }
}

TEST_F(Surfaces, DepthAndStencilClearsKeepToTheirMasksAndTheScissor) {
  Open();
  // Rows count from the top here, and the clear may still be queued, hence the glFinish before
  // memory is read.
  const auto stored = [&](int x, int y) {
    glFinish();
    return LoadUnaligned<uint32_t>(
        ctx->layerSurfaces->GetDepthAddress(*ctx, *ctx->drawable->depth, kWindowOrigin + x, kWindowOrigin + y));
  };
  Fill(kPureRed, 0, 0, 64, 64);
  glClearStencil(0x5A);
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  EXPECT_EQ(stored(63, 63), 0x5AFFFFFFu);

  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 8, 8);
  glClearDepth(0);
  glClearStencil(0xFF);
  glStencilMask(0x0F);
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // Stencil is the top byte and depth the rest. The mask 0x0F keeps the upper 5 of 0x5A and sets
  // the lower digit to F, while depth becomes 0. The scissor's 8 rows from the bottom are rows 56
  // to 63, so (8, 56) and (7, 55) are just outside.
  EXPECT_EQ(stored(7, 56), 0x5F000000u);
  EXPECT_EQ(stored(8, 56), 0x5AFFFFFFu);
  EXPECT_EQ(stored(7, 55), 0x5AFFFFFFu);
  EXPECT_EQ(BackPixel(0, 0), kPureRed);
}

TEST_F(Surfaces, TheTileStatusClearsOnlyWhatNoMaskRestricts) {
  Open({0, 0, 320, 240});
  ctx->drawable->depth->hasCompressedArea = true;
  Settle();
  const auto clearsTiles = [&](GLbitfield mask) {
    CoreValidateIfPending(*ctx);
    // Looks for exactly one packet with this header in what the clear emits.
    return std::ranges::count(Emitted([&] { G1Clear(*ctx, mask); }), 0xC0023200) == 1;
  };
  constexpr GLbitfield kBoth = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  EXPECT_TRUE(clearsTiles(GL_DEPTH_BUFFER_BIT));
  EXPECT_TRUE(clearsTiles(kBoth));
  // The same depth clear was accepted two lines above. Since then stencil has been cleared as
  // well, and its bits share a word with depth, so depth can no longer be cleared alone this way.
  EXPECT_FALSE(clearsTiles(GL_DEPTH_BUFFER_BIT));
  glStencilMask(1);
  EXPECT_FALSE(clearsTiles(kBoth));
  glStencilMask(0xFF);
  glDepthMask(GL_FALSE);
  EXPECT_FALSE(clearsTiles(kBoth));
}

TEST_F(Surfaces, FillsSurviveEveryPositionAtTheEndOfAStream) {
  Open();
  Settle();
  // Leaves from 0 to 17 free words before the fill, so its packets meet the end of the stream at
  // each of these points. The colour room + 1 differs each time, so a fill that got lost cannot
  // pass on the previous result.
  for (uint32_t room = 0; room < 18; ++room) {
    PacketWriter out = StreamWriter(*ctx);
    while (ctx->cursor->FreeDwords() > room) out.Put(kFillerWord);
    ctx->layerSurfaces->FillBufferRect(*ctx, *ctx->drawable->backLeft, *ctx->drawable, {0, 0, 64, 64}, room + 1);
    ASSERT_LE(ctx->cursor->CommandWritePointer, ctx->cursor->CommandBufferLimit);
    ASSERT_EQ(BackPixel(1, 1), room + 1);
  }
}

using DataBuffer = G1Test;

TEST_F(DataBuffer, StartsBatchesOnBurstsAndGrowsUpToItsCeiling) {
  Open();
  DataStreamState& data = *Hw(*ctx).data;
  const uint32_t first = HwEnsureCommandBufferSpace(*ctx, 8, 3);
  // Three units end in the middle of a burst, and the next batch has to start on the following
  // boundary, 64 bytes on.
  data.current->write += 3;
  EXPECT_EQ(HwEnsureCommandBufferSpace(*ctx, 8, 3), first + 64);

  const uint32_t generation = data.generation;
  EXPECT_NE(HwEnsureCommandBufferSpace(*ctx, 8, 0x2001), 0u);
  EXPECT_EQ(data.buffer.size, 0xC000u);
  // A larger buffer replaces the old one, and the changed generation tells holders of earlier
  // addresses that these no longer apply.
  EXPECT_NE(data.generation, generation);

  // A request beyond the ceiling returns 0, which callers must check before they use the address.
  EXPECT_EQ(HwEnsureCommandBufferSpace(*ctx, 8, 0x10001), 0u);
  EXPECT_EQ(data.requestedBytes, 0x40000u);
}

TEST_F(DataBuffer, FallsBackToSystemMemoryWhileTheDriverRefuses) {
  Open();
  for (const QbxStatus refusal : {KIF_STATUS_NO_DMA_BUFFER, KIF_STATUS_TOO_MANY_BUFFERS}) {
    // Without the discard a buffer would still be held, and the refusal would not be put to the
    // test.
    HwDiscardCommandBuffer(*ctx);
    AlwaysAnswer(ZRV_PKT_QBX_ACQUIRE_BUFFER, refusal);
    ASSERT_TRUE(HwAllocateCommandBuffer(*ctx));
    EXPECT_EQ(HwEnsureCommandBufferSpace(*ctx, 1, 1), kSystemBufferDeviceAddress);

    StopAnswering();
    // The status code doubles as the colour, so each round draws a different one. Once the driver
    // answers again, the next stream has to leave system memory, which LayerBufferInKernel
    // confirms.
    Fill(refusal & 0xFFFFFF, 0, 0, 64, 64);
    EXPECT_EQ(BackPixel(0, 0), refusal);
    EXPECT_TRUE(ctx->commands->LayerBufferInKernel);
  }
}

}  // namespace
}  // namespace zrv::test
