// The processor's copy of one of a drawable's surfaces into another.
#include <gtest/gtest.h>

#include <vector>

#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/g4/surface/address.h"
#include "opengl/layers/g4/surface/blits.h"

namespace zrv::test {
namespace {

using namespace gl;

constexpr int kSide = 64;

class G4DrawableCopy : public ::testing::Test {
 protected:
  G4DrawableCopy() {
    Place(*drawable.backLeft, back, 0x100000);
    Place(*drawable.frontLeft, front, 0x200000);
  }

  static void Place(DrawableBuffer& buffer, std::vector<uint32_t>& pixels, uint32_t address) {
    pixels.assign(kSide * kSide, 0);
    buffer.Allocate = [](DrawableBuffer&, Drawable&, int32_t, int32_t, uint32_t) {
      return BufferAllocation::kAllocated;
    };
    buffer.base = buffer.address = reinterpret_cast<std::byte*>(pixels.data());
    buffer.gpuAddress = address;
    buffer.blockBytes = pixels.size() * 4;
  }

  static SurfaceDescription Describe(uint32_t address, uint32_t tiling, Rect rect) {
    return {.address = address,
            .width = kSide,
            .height = kSide,
            .pitchBytes = 4 * kSide,
            .pitchPixels = kSide,
            .format = kSurfaceArgb8888,
            .tiling = tiling,
            .rect = rect};
  }

  static uint32_t Colour(uint32_t x, uint32_t y) { return 0xFF000000 | x << 8 | y; }

  Drawable drawable;
  std::vector<uint32_t> back, front;
};

// The tiled back buffer's rectangle lands where the request puts it in the linear front buffer.
TEST_F(G4DrawableCopy, ATiledRectangleReachesItsPlaceInALinearSurface) {
  const G4AddressState tiled = G4InitAddressState(4, 256, kSide, kSide, 1, 0);
  for (uint32_t y = 0; y < kSide; ++y) {
    for (uint32_t x = 0; x < kSide; ++x) back[G4GetSurfaceAddress(x, y, tiled) / 4] = Colour(x, y);
  }
  const SurfaceCopyRequest request{Describe(0x100000, 1, {8, 4, 40, 20}), Describe(0x200000, 0, {16, 30, 48, 46})};
  ASSERT_TRUE(G4CopyDrawableRect(drawable, request));
  for (uint32_t y = 0; y < kSide; ++y) {
    for (uint32_t x = 0; x < kSide; ++x) {
      const bool inside = x >= 16 && x < 48 && y >= 30 && y < 46;
      ASSERT_EQ(front[y * kSide + x], inside ? Colour(x - 8, y - 26) : 0u) << x << ", " << y;
    }
  }
}

TEST_F(G4DrawableCopy, RequestsItCannotServeAreDeclined) {
  const Rect rect{0, 0, 8, 8};
  // A stretch, a surface outside the drawable, and a format without a pixel size.
  EXPECT_FALSE(G4CopyDrawableRect(drawable, {Describe(0x100000, 0, rect), Describe(0x200000, 0, {0, 0, 16, 16})}));
  EXPECT_FALSE(G4CopyDrawableRect(drawable, {Describe(0x900000, 0, rect), Describe(0x200000, 0, rect)}));
  SurfaceCopyRequest unknown{Describe(0x100000, 0, rect), Describe(0x200000, 0, rect)};
  unknown.source.format = kSurfaceUnknown;
  EXPECT_FALSE(G4CopyDrawableRect(drawable, unknown));
}

}  // namespace
}  // namespace zrv::test
