// The processor's copy of one of a drawable's surfaces into another.
#include <gtest/gtest.h>

#include <vector>

#include "opengl/base/surface_description.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/g4/surface/address.h"
#include "opengl/layers/g4/surface/processor_copy.h"

namespace zrv::test {
namespace {

using namespace gl;

// A 32-bit surface of this side has rows of 4 * 64 = 256 bytes and takes 16384 bytes, so the
// buffers at 0x100000 and 0x200000 do not overlap.
constexpr int kSide = 64;

// Backs the drawable's two colour buffers with plain vectors: a test writes pixels into one, asks
// for the copy and reads the other. A request names a surface by its GPU address, which has to
// match one placed by the constructor.
class G4DrawableCopy : public ::testing::Test {
 protected:
  G4DrawableCopy() {
    Place(*drawable.backLeft, back, 0x100000);
    Place(*drawable.frontLeft, front, 0x200000);
  }

  static void Place(DrawableBuffer& buffer, std::vector<uint32_t>& pixels, uint32_t address) {
    pixels.assign(kSide * kSide, 0);
    // Reports success and leaves the buffer alone, so the pointers set below stay in place.
    buffer.Allocate = [](DrawableBuffer&, Drawable&, int32_t, int32_t, uint32_t) {
      return BufferAllocation::kAllocated;
    };
    // Taken once the vector has its size; growing the vector later would leave these pointers
    // dangling.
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

  // Differs for every pixel of a surface, so a misplaced one shows: (40, 20) gives 0xFF002814. The
  // full alpha keeps it apart from the zeros of an untouched surface.
  static uint32_t Colour(uint32_t x, uint32_t y) { return 0xFF000000 | x << 8 | y; }

  Drawable drawable;
  std::vector<uint32_t> back, front;
};

// The tiled back buffer's rectangle lands where the request puts it in the linear front buffer.
TEST_F(G4DrawableCopy, ATiledRectangleReachesItsPlaceInALinearSurface) {
  const G4AddressState tiled = G4InitAddressState(4, 256, kSide, kSide, 1, 0);
  for (uint32_t y = 0; y < kSide; ++y) {
    // The address is a byte offset, hence the division by 4 for an index into 32-bit words.
    for (uint32_t x = 0; x < kSide; ++x) back[G4GetSurfaceAddress(x, y, tiled) / 4] = Colour(x, y);
  }
  // Both rectangles are 32 by 16, as left, top, right and bottom; pixels move 8 to the right and
  // 26 down.
  const SurfaceCopyRequest request{Describe(0x100000, 1, {8, 4, 40, 20}), Describe(0x200000, 0, {16, 30, 48, 46})};
  ASSERT_TRUE(G4CopyDrawableRect(drawable, request));
  for (uint32_t y = 0; y < kSide; ++y) {
    for (uint32_t x = 0; x < kSide; ++x) {
      const bool inside = x >= 16 && x < 48 && y >= 30 && y < 46;
      ASSERT_EQ(front[y * kSide + x], inside ? Colour(x - 8, y - 26) : 0u) << x << ", " << y;
    }
  }
}

// A 32-bit back buffer shown on a 16-bit screen, and back: each channel keeps its value to the narrower one's step, and
// a layout without alpha gives full alpha.
TEST_F(G4DrawableCopy, PixelsOfAnotherColourLayoutKeepTheirChannels) {
  const Rect rect{0, 0, kSide, 4};
  // 37 and 91 are odd, so over the 256 pixels red and green each take every value from 0 to 255
  // once.
  for (uint32_t i = 0; i < kSide * 4; ++i) back[i] = 0x80000000u | (i * 37 % 256) << 16 | (i * 91 % 256) << 8 | i;
  SurfaceCopyRequest narrowing{Describe(0x100000, 0, rect), Describe(0x200000, 0, rect)};
  narrowing.destination.format = kSurfaceRgb565;
  narrowing.destination.pitchBytes = 2 * kSide;
  ASSERT_TRUE(G4CopyDrawableRect(drawable, narrowing));
  const auto* shown = reinterpret_cast<const uint16_t*>(front.data());
  const auto near = [](uint32_t a, uint32_t b, uint32_t step) {
    // Additions, because an unsigned difference could wrap. A step of 255 / 31 = 8 allows 5 either
    // way, one of 255 / 63 = 4 allows 3.
    return a + step / 2 + 1 >= b && b + step / 2 + 1 >= a;
  };
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < kSide; ++x) {
      const uint32_t in = back[y * kSide + x], out = shown[y * kSide + x];
      EXPECT_TRUE(near(in >> 16 & 0xFF, (out >> 11) * 255 / 31, 255 / 31)) << x << ", " << y;
      EXPECT_TRUE(near(in >> 8 & 0xFF, (out >> 5 & 0x3F) * 255 / 63, 255 / 63)) << x << ", " << y;
      EXPECT_TRUE(near(in & 0xFF, (out & 0x1F) * 255 / 31, 255 / 31)) << x << ", " << y;
    }
  }

  // The size is unchanged, so the storage that the drawable points to stays where it is.
  back.assign(back.size(), 0);
  SurfaceCopyRequest widening{Describe(0x200000, 0, rect), Describe(0x100000, 0, rect)};
  widening.source.format = kSurfaceRgb565;
  widening.source.pitchBytes = 2 * kSide;
  auto* screen = reinterpret_cast<uint16_t*>(front.data());
  screen[0] = 0xFFFF, screen[1] = 0xF800, screen[2] = 0x07E0, screen[3] = 0x001F, screen[4] = 0;
  ASSERT_TRUE(G4CopyDrawableRect(drawable, widening));
  EXPECT_EQ((std::vector<uint32_t>{back.begin(), back.begin() + 5}),
            (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000}));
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
