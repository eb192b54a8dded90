// Copies between tiled 32-bit surfaces by the 2D engine: the pieces that the card is given, played on a model of
// video memory, against the pixels that the copy must move.
#include <map>

#include <array>

#include "common/numeric.h"
#include "opengl/kernel/device/device_heap.h"
#include "opengl/layers/g2/tiled_copy.h"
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
      ASSERT_TRUE(KifAllocLinearVideoMemory(ctx->drawable->device, block));
    }
  }
  void TearDown() override {
    for (LinearBlock& block : blocks_) {
      if (block.handle != 0) KifFreeSurfaceByHandle(ctx->drawable->device, block);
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

  // Plays the pieces: a pixel, a band of whole tile columns, or a group of four columns of a band, whose 64-byte rows
  // of blocks lie 512 bytes apart.
  std::map<uint32_t, uint32_t> Play(const std::map<uint32_t, uint32_t>& memory) {
    std::map<uint32_t, uint32_t> written;
    std::map<uint32_t, uint32_t> registers;
    const auto move = [&](uint32_t from, uint32_t to, uint32_t bytes) {
      for (uint32_t i = 0; i < bytes; i += 4) written[to + i] = memory.contains(from + i) ? memory.at(from + i) : 0;
    };
    for (const std::vector<uint32_t>& buffer : executed) {
      for (size_t i = 0; i < buffer.size();) {
        const uint32_t header = buffer[i++];
        const uint32_t kind = header >> 30, count = (header >> 16 & 0x3FFF) + 1;
        if (kind == 2) continue;
        if (kind != 0) {
          i += kind == 1 ? 2 : count;
          continue;
        }
        for (uint32_t k = 0; k < count; ++k) {
          const uint32_t index = (header & 0x8000) ? header & 0x1FFF : (header & 0x1FFF) + k;
          const uint32_t value = buffer[i++];
          registers[index] = value;
          if (index != 0x566) continue;
          const uint32_t from = registers[0x56B], to = registers[0x501];
          if (value == 0x00010001) {
            move(from, to, 4);
          } else if (value & 0x100000) {
            EXPECT_EQ(registers[0x56C], 512u);
            for (uint32_t block = 0; block < (value & 0xFFFFF); ++block) move(from + 512 * block, to + 512 * block, 64);
          } else {
            EXPECT_EQ(value & 0x1FFFFF, 1u);
            move(from, to, (value >> 21) * 128);
          }
        }
      }
    }
    return written;
  }

  // True when every pixel of the rectangle arrived where it belongs, and nothing else was written.
  void CopyAndCheck(SurfaceCopyRequest request) {
    std::map<uint32_t, uint32_t> memory;
    const SurfaceDescription& from = request.source;
    const SurfaceDescription& to = request.destination;
    for (int32_t y = from.rect.top; y < from.rect.bottom; ++y) {
      for (int32_t x = from.rect.left; x < from.rect.right; ++x) {
        memory[from.address + ExpectedOffset(from.pitchPixels, x, y)] = x << 16 | y;
      }
    }
    executed.clear();
    ASSERT_TRUE(G2CopyTiledSurface(*ctx->drawable, request));
    const std::map<uint32_t, uint32_t> written = Play(memory);
    const int32_t dx = to.rect.left - from.rect.left, dy = to.rect.top - from.rect.top;
    EXPECT_EQ(written.size(), static_cast<size_t>(from.rect.Width() * from.rect.Height()));
    for (int32_t y = from.rect.top; y < from.rect.bottom; ++y) {
      for (int32_t x = from.rect.left; x < from.rect.right; ++x) {
        const uint32_t at = to.address + ExpectedOffset(to.pitchPixels, x + dx, y + dy);
        ASSERT_TRUE(written.contains(at)) << x << ", " << y;
        ASSERT_EQ(written.at(at), static_cast<uint32_t>(x << 16 | y)) << x << ", " << y;
      }
    }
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
