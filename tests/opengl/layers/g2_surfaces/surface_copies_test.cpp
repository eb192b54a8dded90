// Copies through the 3D engine, which draws the source as a texture, and the 2D engine's blit: the pixels that arrive
// against the pixels that were there, and the state that the engine is left in.
#include <bit>
#include <cstring>

#include "opengl/kernel/device/filler_packets.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g2/surface/surface_copies.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/layer_surface_slots.h"
#include "platform/adapter/engine/draw_engine.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::SizeIs;

class SurfaceCopies : public G2Test {
 protected:
  DrawableBuffer& Back() { return *ctx->drawable->backLeft; }
  uint32_t* PixelAt(int x, int y) {
    return reinterpret_cast<uint32_t*>(Back().address + y * Back().pitchBytes + x * sizeof(uint32_t));
  }
  uint32_t Pixel(int x, int y) {
    uint32_t pixel;
    std::memcpy(&pixel, PixelAt(x, y), sizeof pixel);
    return pixel;
  }

  // Every pixel of the top left 16 x 16 different.
  void PaintPattern() {
    glFinish();
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const uint32_t pixel = 0xFF000000 | y << 16 | x << 8 | (x * y & 0xFF);
        std::memcpy(PixelAt(x, y), &pixel, sizeof pixel);
      }
    }
  }

  // From the top left 16 x 16, whose rows count from the bottom of the buffer, to the square at (32, 32).
  SurfaceCopyRequest CopyRequest(uint32_t flags) {
    SurfaceDescription surface = IcdDescribeBuffer(*ctx->drawable, Back());
    SurfaceCopyRequest request{surface, surface, flags};
    request.source.rect = {0, surface.height - 16, 16, surface.height};
    request.destination.rect = {32, 32, 48, 48};
    return request;
  }

  // Whether the square at (32, 32) holds the pattern, its rows in the order given.
  void ExpectCopied(bool flipped) {
    glFinish();
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        ASSERT_EQ(Pixel(32 + x, 32 + y), Pixel(x, flipped ? 15 - y : y)) << x << ", " << y;
      }
    }
  }
};

TEST_F(SurfaceCopies, ACopyInTheStreamDrawsTheSourceAtItsOwnSize) {
  ASSERT_EQ(Back().format, kSurfaceArgb8888);
  PaintPattern();
  EXPECT_TRUE(ctx->layerSurfaces->EmitSurfaceCopy(*ctx, *ctx->drawable, CopyRequest(0)));
  ExpectCopied(false);
  EXPECT_TRUE(ctx->layerSurfaces->EmitSurfaceCopy(*ctx, *ctx->drawable, CopyRequest(kCopyFlipRows)));
  ExpectCopied(true);
}

TEST_F(SurfaceCopies, AOneShotCopyDrawsTheSame) {
  PaintPattern();
  EXPECT_TRUE(G2CopySurfaceOneShot(*ctx->drawable, CopyRequest(0)));
  ExpectCopied(false);
}

// A driver that never has a buffer free is asked for a second, and the caller then copies another way.
TEST_F(SurfaceCopies, AOneShotCopyGivesUpWhenNoBufferComes) {
  const size_t asked = Sent<SubmissionRecord>(ZRV_PKT_QBX_ACQUIRE_BUFFER).size();
  AlwaysAnswer(ZRV_PKT_QBX_ACQUIRE_BUFFER, KIF_STATUS_RETRY);
  EXPECT_FALSE(G2CopySurfaceOneShot(*ctx->drawable, CopyRequest(0)));
  StopAnswering();
  EXPECT_EQ(Sent<SubmissionRecord>(ZRV_PKT_QBX_ACQUIRE_BUFFER).size() - asked, 1000u);
  EXPECT_TRUE(G2CopySurfaceOneShot(*ctx->drawable, CopyRequest(0)));
}

// A resolve has one unit for each tap of the sample mode's filter, each with its offset, weight and filter, and its
// combiner stage adding to the stage before.
TEST_F(SurfaceCopies, AResolveSamplesOnceForEachTapOfTheFilter) {
  struct Case {
    bool fast;
    int32_t samples;
    std::vector<std::array<float, 4>> taps;  // s and t offsets, the weight's grey level, whether filtered.
  };
  const Case cases[] = {
      {false, 3, {{0, 0.35f, 204, 1}, {-0.25f, 0.75f, 51, 1}}},
      {false, 5, {{1, 1, 153, 1}, {0.5f, 2.5f, 51, 0}, {1.5f, 2.5f, 51, 0}}},
      {true, 3, {{0.5f, 0.5f, 84, 0}, {0.5f, 2.5f, 86, 0}, {0.5f, 1.5f, 84, 0}}},
      {true, 6, {{1, 0.5f, 170, 1}, {1, 2, 86, 1}}},
  };
  std::vector<sim::Draw> draws;
  machine().adapter().drawEngine().Watch([&](const sim::Draw& draw) { draws.push_back(draw); });
  const auto combiners = Layer().shadow.combiner;
  for (const Case& each : cases) {
    SupersampleState& supersample = ctx->drawable->supersample;
    const SupersampleState kept = supersample;
    supersample.mode = each.fast ? 2 : 1;
    supersample.samples = each.samples;
    SurfaceCopyRequest request = CopyRequest(kCopyResolve);
    request.source.rect = {0, 0, 16, 16};
    draws.clear();
    const bool copied = G2CopySurfaceOneShot(*ctx->drawable, request);
    supersample = kept;
    ASSERT_TRUE(copied);
    glFinish();
    ASSERT_THAT(draws, SizeIs(1)) << each.samples;
    const sim::Draw& draw = draws[0];
    ASSERT_THAT(draw.vertices, SizeIs(4));
    for (size_t tap = 0; tap < each.taps.size(); ++tap) {
      const auto& [s, t, grey, filtered] = each.taps[tap];
      EXPECT_EQ(CardRegister(0x71A + 6 * tap), static_cast<uint32_t>(grey) * 0x01010101u) << each.samples << " " << tap;
      EXPECT_EQ(CardRegister(0x715 + 6 * tap) & 3, filtered ? 3u : 0u);
      // The tap's texel times its grey constant, plus what the taps before summed; saturated into register 0.
      const uint32_t colorA = (10 + 2 * tap) | 0x100 | (tap >= 1 ? 0x2800 : 0);
      EXPECT_EQ(CardRegister(0xBC0 + 4 * tap), colorA);
      EXPECT_EQ(CardRegister(0xBC1 + 4 * tap), tap | 0x11000);
      EXPECT_EQ(CardRegister(0x716 + 6 * tap) >> 24 & 7, tap);
      // The far corner is the source's own far corner, moved by the tap's offset.
      EXPECT_THAT(draw.vertices[0].texCoord[tap], ElementsAre(s, t, ::testing::_, ::testing::_));
      EXPECT_THAT(draw.vertices[3].texCoord[tap], ElementsAre(16 + s, 16 + t, ::testing::_, ::testing::_));
    }
    EXPECT_EQ(CardRegister(0x823), each.taps.size() == 3 ? 0x92u : 0x12u);
    EXPECT_EQ(CardRegister(0x70E), each.taps.size() == 3 ? 0x7070u : 0x3030u);
  }
  machine().adapter().drawEngine().Watch(nullptr);
  EXPECT_EQ(Layer().shadow.combiner, combiners) << "no context's state is touched";
}

// The corner's fields have eleven bits: 2048 would be 0.
TEST_F(SurfaceCopies, ADestinationThatEndsAt2048KeepsItsLastColumnAndRow) {
  SurfaceCopyRequest request;
  request.source = {.width = 64, .height = 64, .pitchBytes = 256, .format = kSurfaceArgb8888, .rect = {0, 0, 64, 64}};
  request.destination = {.format = kSurfaceArgb8888, .rect = {1984, 2000, 2048, 2048}};
  std::array<uint32_t, 64> words{};
  G2WriteTexturedCopy(words.data(), request);
  const auto header = std::ranges::find(words, 0x6070Eu);
  EXPECT_EQ(header[4], 2047u << 16 | 2047u);
}

// The texture's sizes are rounded up to powers of two, and the format says when they were not already.
TEST_F(SurfaceCopies, TheTextureFormatGivesTheSizesAndWhetherTheyArePowersOfTwo) {
  const auto formatWord = [](int width, int height, uint32_t flags) {
    SurfaceCopyRequest request{.flags = flags};
    request.source = {.width = width, .height = height, .pitchBytes = 512, .format = kSurfaceArgb8888};
    request.destination = {.format = kSurfaceArgb8888};
    std::array<uint32_t, 64> words{};
    const uint32_t* end = G2WriteTexturedCopy(words.data(), request);
    EXPECT_EQ(end - words.data(), 49);
    const auto header = std::ranges::find(words, 0x20715u);
    return header[2];
  };
  EXPECT_EQ(formatWord(100, 60, 0), 0x67C6u);
  EXPECT_EQ(formatWord(128, 64, 0), 0x6746u);
  EXPECT_EQ(formatWord(128, 64, kCopySourceHasAlpha), 0x6756u);
}

TEST_F(SurfaceCopies, ACopyThatRestoresLeavesTheEngineInTheContextsState) {
  glEnable(GL_TEXTURE_2D);
  glColorMask(1, 1, 0, 1);
  Settle();
  PaintPattern();
  SurfaceCopyRequest request = CopyRequest(kCopyRestoreState);
  request.destination.hasWriteMask = true;
  request.destination.writeMask = ~0u;
  const uint32_t kept[] = {0x70E, 0x70F, 0x713, 0x761, 0x715, 0x716, 0x820, 0x823, 0x9B0, 0x82C, 0xB02};
  Settle();
  std::map<uint32_t, uint32_t> before;
  for (uint32_t index : kept) before[index] = CardRegister(index);
  ctx->layerSurfaces->EmitSurfaceCopy(*ctx, *ctx->drawable, request);
  ExpectCopied(false);
  for (uint32_t index : kept) EXPECT_EQ(CardRegister(index), before[index]) << std::hex << index;
}

TEST_F(SurfaceCopies, ABlitCopiesTheOverlaysIndicesWithTheControlTheyNeed) {
  SurfaceCopyRequest request;
  request.source = {
      .address = 0x100000, .pitchBytes = 256, .format = kSurfaceIndex8, .tiling = 0, .rect = {4, 8, 20, 18}};
  request.destination = {.address = 0x200000,
                         .pitchBytes = 1024,
                         .format = kSurfaceArgb8888,
                         .tiling = kMacroTiled,
                         .rect = {30, 40, 46, 50}};
  std::array<uint32_t, 32> words{};
  const uint32_t* end = G2WriteBlit(words.data(), request);
  EXPECT_THAT(std::span<const uint32_t>(words.data(), end),
              ElementsAre(0xD0B, 0xF, 0x5C8, 0x30000, 0x51B, 0x5ACC16FB, 0x1056B, 0x100000, 256, 0x5C1, 0, 0x10501,
                          0x200000, 1024, 0x5C0, 1, 0xC0021B00, 4 << 16 | 8, 30 << 16 | 40, 16 << 16 | 10));

  request.destination.hasWriteMask = true;
  request.destination.writeMask = 0x00FFFFFF;
  request.destination.format = kSurfaceRgb565;
  end = G2WriteBlit(words.data(), request);
  EXPECT_THAT(std::span<const uint32_t>(words.data(), 8),
              ElementsAre(0xD0B, 0xF, 0x5C8, 0x30000, 0x5B3, 0x00FFFFFF, 0x51B, 0x1ACC14FB));
  request.source.format = kSurfaceArgb8888;
  G2WriteBlit(words.data(), request);
  EXPECT_EQ(words[7], 0u);  // Only the overlay's indices are converted.
}

// The room for a blit is made before it, with a write mask too.
TEST_F(SurfaceCopies, ABlitInTheStreamNeverPassesTheLimit) {
  SurfaceCopyRequest request = CopyRequest(0);
  request.source.format = kSurfaceIndex8;
  request.destination.hasWriteMask = true;
  for (uint32_t room = 18; room < 24; ++room) {
    PacketWriter out = StreamWriter(*ctx);
    while (ctx->cursor->FreeDwords() > room) out.Put(kFillerWord);
    const uint32_t* start = ctx->cursor->CommandWritePointer;
    G2BlitSurfaceInStream(*ctx, request);
    uint32_t*& write = ctx->cursor->CommandWritePointer;
    ASSERT_LE(write, ctx->cursor->CommandBufferLimit);
    EXPECT_EQ(write[-22], 0xD0Bu);
    if (room >= 22) {
      EXPECT_EQ(write, start + 22);
    }
    write -= 22;  // The engine cannot convert indices.
  }
}

}  // namespace
}  // namespace zrv::test
