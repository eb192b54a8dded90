// Copies between tiled 32-bit surfaces by the 2D engine: what the card leaves in video memory against the pixels that
// the copy must move.
#include <array>
#include <vector>

#include "common/numeric.h"
#include "opengl/kernel/device/device_heap.h"
#include "opengl/layers/g2/surface/tiled_copy.h"
#include "opengl/state/linear_block.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::IsEmpty;

// The tile layout, from its bits: x's bits 2-0 go to address bits 4, 2 and 8, x's bits 4-3 to 7 and 6; y's bits 3-0 to
// 10, 9, 5 and 3.
uint32_t ExpectedOffset(uint32_t pitchPixels, uint32_t x, uint32_t y) {
  const auto bit = [](uint32_t value, int from, int to) { return (value >> from & 1) << to; };
  const uint32_t inTile = bit(x, 0, 2) | bit(x, 1, 4) | bit(x, 2, 8) | bit(x, 3, 6) | bit(x, 4, 7) | bit(y, 0, 3) |
                          bit(y, 1, 5) | bit(y, 2, 9) | bit(y, 3, 10);
  const uint32_t perRow = pitchPixels / 32;
  uint32_t tile = y / 16 * perRow + x / 32;
  if (perRow % 2 == 0 && (y / 16) % 2 == 1) tile ^= 1;
  return tile * 2048 + inTile;
}

class TiledCopy : public G2Test {
 protected:
  // The card now carries the pieces out, so the surfaces lie in video memory.
  void SetUp() override {
    G2Test::SetUp();
    for (LinearBlock& block : blocks_) {
      block.size = kBlockBytes;
      ASSERT_TRUE(KifAllocLinearVideoMemory(*ctx->drawable->device, block));
    }
  }
  void TearDown() override {
    for (LinearBlock& block : blocks_) {
      if (block.handle != 0) KifFreeSurfaceByHandle(*ctx->drawable->device, block);
    }
    G2Test::TearDown();
  }
  uint32_t Base(int block) const { return AlignUp(blocks_[block].gpuAddress, 2048u); }

  static SurfaceDescription Surface(uint32_t address, int32_t pitchPixels) {
    return {.address = address,
            .width = pitchPixels,
            .height = 128,
            .pitchBytes = pitchPixels * 4,
            .pitchPixels = pitchPixels,
            .format = kSurfaceArgb8888,
            .tiling = kMacroTiled};
  }

  uint32_t* Words(int block) {
    return reinterpret_cast<uint32_t*>(blocks_[block].cpuAddress + (Base(block) - blocks_[block].gpuAddress));
  }

  // The card carries the pieces out on video memory: every pixel of the rectangle arrives where it belongs, and no
  // other word of the destination changes.
  void CopyAndCheck(SurfaceCopyRequest request) {
    const SurfaceDescription& from = request.source;
    const SurfaceDescription& to = request.destination;
    constexpr size_t kWords = (kBlockBytes - 2048) / 4;
    uint32_t* source = Words(0);
    uint32_t* destination = Words(1);
    for (uint32_t i = 0; i < kWords; ++i) {
      source[i] = 0x5A000000 | i;
      destination[i] = 0xC3000000 | i;
    }
    std::vector<uint32_t> expected(destination, destination + kWords);
    const int32_t dx = to.rect.left - from.rect.left, dy = to.rect.top - from.rect.top;
    for (int32_t y = from.rect.top; y < from.rect.bottom; ++y) {
      for (int32_t x = from.rect.left; x < from.rect.right; ++x) {
        expected.at(ExpectedOffset(to.pitchPixels, x + dx, y + dy) / 4) =
            source[ExpectedOffset(from.pitchPixels, x, y) / 4];
      }
    }
    executed.clear();
    ASSERT_TRUE(G2CopyTiledSurface(*ctx->drawable, request));
    glFinish();
    size_t wrong = 0;
    for (uint32_t i = 0; i < kWords; ++i) {
      if (destination[i] == expected[i]) continue;
      if (wrong++ < 4)
        ADD_FAILURE() << "byte " << 4 * i << ": " << std::hex << destination[i] << ", not " << expected[i];
    }
    EXPECT_EQ(wrong, 0u) << "words wrong";
  }

  static constexpr uint32_t kBlockBytes = 0x12000;
  std::array<LinearBlock, 2> blocks_{};

  SurfaceCopyRequest Request(const Rect& from, int32_t dx, int32_t dy) {
    SurfaceCopyRequest request{Surface(Base(0), 128), Surface(Base(1), 96)};
    request.source.rect = from;
    request.destination.rect = from.Moved(dx, dy);
    return request;
  }
};

TEST_F(TiledCopy, TheOffsetsFollowTheTileLayout) {
  for (int32_t pitch : {96, 128}) {
    for (int32_t y = 0; y < 48; ++y) {
      for (int32_t x = 0; x < pitch; ++x) ASSERT_EQ(G2TiledPixelOffset(pitch, x, y), ExpectedOffset(pitch, x, y));
    }
  }
}

// Rectangles whose corners lie at the same place in their tiles go in bands, with partial tiles at both sides, and
// rows above and below that are no whole group of four.
TEST_F(TiledCopy, RectanglesAtTheSamePhaseGoInBands) {
  for (const Rect& from : {Rect{3, 5, 77, 43}, Rect{0, 0, 64, 32}, Rect{9, 2, 30, 13}, Rect{33, 17, 34, 18}}) {
    CopyAndCheck(Request(from, 32, 16));
  }
}

TEST_F(TiledCopy, AnOddShiftGoesPixelByPixel) {
  CopyAndCheck(Request({3, 5, 20, 15}, 1, 0));
  CopyAndCheck(Request({3, 5, 20, 15}, 4, 3));
}

// The caller copies another way, and nothing reaches the card.
TEST_F(TiledCopy, WhatThePiecesCannotFollowIsDeclined) {
  std::vector<SurfaceCopyRequest> declined{Request({0, 0, 8, 8}, 2, 0), Request({0, 0, 8, 8}, 32, 2)};
  declined.push_back(Request({0, 0, 8, 8}, 1, 0));
  declined.back().destination.format = kSurfaceRgb565;
  declined.push_back(Request({0, 0, 8, 8}, 1, 0));
  declined.back().source.address += 1024;
  declined.push_back(Request({0, 0, 8, 8}, 1, 0));
  declined.back().source.tiling = 0;  // A linear surface has no tiles to follow.
  declined.push_back(Request({0, 0, 8, 8}, 1, 0));
  declined.back().source.format = kSurfaceRgb565;
  for (const SurfaceCopyRequest& request : declined) {
    executed.clear();
    EXPECT_FALSE(G2CopyTiledSurface(*ctx->drawable, request));
    glFinish();
    EXPECT_THAT(executed, IsEmpty());
  }
}

// A driver that never has a buffer free is asked a bounded number of times.
TEST_F(TiledCopy, ACommandBufferThatNeverComesEndsTheCopy) {
  const size_t asked = Sent<SubmissionRecord>(ZRV_PKT_QBX_ACQUIRE_BUFFER).size();
  AlwaysAnswer(ZRV_PKT_QBX_ACQUIRE_BUFFER, KIF_STATUS_RETRY);
  EXPECT_FALSE(G2CopyTiledSurface(*ctx->drawable, Request({0, 0, 8, 8}, 1, 0)));
  StopAnswering();
  EXPECT_EQ(Sent<SubmissionRecord>(ZRV_PKT_QBX_ACQUIRE_BUFFER).size() - asked, 100u);
}

// Many pieces fill one buffer and go on in the next.
TEST_F(TiledCopy, ALargeCopyTakesSeveralBuffers) {
  CopyAndCheck(Request({1, 0, 40, 128}, 1, 0));
  EXPECT_GT(executed.size(), 1u);
}

}  // namespace
}  // namespace zrv::test
