// Surface addressing, the pixel conversion of the processor's copies and the packing of small mip levels.
#include "opengl/layers/g4/surface/address.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <set>

namespace zrv::test {
namespace {

using namespace gl;

// Every pixel of a tiled surface has a place of its own inside the surface's bytes.
TEST(G4Address, TiledPixelsFillTheSurfaceWithoutOverlap) {
  for (uint32_t bytes : {1u, 2u, 4u}) {
    const G4AddressState state = G4InitAddressState(4, static_cast<int32_t>(bytes * 64), 64, 64, 1, 0);
    std::set<uint64_t> used;
    for (uint32_t y = 0; y < 64; ++y) {
      for (uint32_t x = 0; x < 64; ++x) {
        const uint64_t address = G4GetSurfaceAddress(x, y, state);
        EXPECT_EQ(address % bytes, 0u);
        EXPECT_LT(address, 64u * 64 * bytes);
        EXPECT_TRUE(used.insert(address).second) << bytes << " bytes, (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(G4Address, LinearPixelsFollowThePitch) {
  const G4AddressState state = G4InitAddressState(4, 256, 128, 16, 0, 0x2000);
  EXPECT_EQ(G4GetSurfaceAddress(3, 2, state), 0x2000u + (2 * 128 + 3) * 4);
}

TEST(G4Address, PixelsNarrowByAveragingAndWidenByReplicating) {
  const auto convert = [](std::initializer_list<uint8_t> source, uint32_t to) {
    std::array<std::byte, 16> in{};
    std::array<std::byte, 16> out{};
    std::transform(source.begin(), source.end(), in.begin(), [](uint8_t b) { return std::byte{b}; });
    G4ConvertPixel(in.data(), static_cast<uint32_t>(source.size()), out.data(), to);
    std::vector<uint8_t> result;
    for (uint32_t i = 0; i < to; ++i) result.push_back(std::to_integer<uint8_t>(out[i]));
    return result;
  };
  EXPECT_EQ(convert({10, 30}, 1), std::vector<uint8_t>{20});
  EXPECT_EQ(convert({0x5A}, 4), (std::vector<uint8_t>{0x5A, 0x5A, 0x5A, 0x5A}));
  EXPECT_EQ(convert({1, 0x77}, 4), (std::vector<uint8_t>{0x77, 0x77, 0x77, 0x77}));
  EXPECT_EQ(convert({1, 2, 3, 4}, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
  // Pixels of eight and sixteen bytes copy whole between surfaces of one size.
  EXPECT_EQ(convert({1, 2, 3, 4, 5, 6, 7, 8}, 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  const std::vector<uint8_t> wide = convert({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 16);
  EXPECT_EQ(wide.back(), 16);
}

TEST(G4Address, SmallLevelsArePackedIntoTheTail) {
  EXPECT_EQ(G4CountFullMipLevels(0, 256, 256), 4u);
  const auto along = [](uint32_t level) { return G4GetMipTailOffset(level, 0, 256, 256, 0).x; };
  EXPECT_EQ(along(3), 0u);
  EXPECT_EQ(along(4), 16u);
  EXPECT_EQ(along(5), 8u);
  EXPECT_EQ(along(6), 4u);
  // Past the first three, levels step across the tail; the smallest move to the extra offset.
  EXPECT_EQ(G4GetMipTailOffset(7, 0, 256, 256, 0).y, 8u);
  EXPECT_EQ(G4GetMipTailOffset(8, 0, 256, 256, 0).y, 4u);
  const G4MipTailOffset smallest = G4GetMipTailOffset(9, 0, 256, 256, 0x10000);
  EXPECT_EQ(smallest.y, 0u);
  EXPECT_EQ(smallest.extra, (0x10000u >> 9) << 2);
  // A wide texture packs along the other axis.
  EXPECT_EQ(G4GetMipTailOffset(2, 0, 256, 64, 0).y, 16u);
  EXPECT_EQ(G4GetMipTailOffset(2, 0, 256, 64, 0).x, 0u);
}

}  // namespace
}  // namespace zrv::test
