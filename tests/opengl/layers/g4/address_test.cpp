// Surface addressing, the pixel conversion of the processor's copies and the packing of small mip levels.
#include "opengl/layers/g4/surface/address.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <string>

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

// Each rule of the card's addressing, broken alone on a state that keeps the rest, gives its own line; the earlier rule
// is the one reported when two are broken.
TEST(G4Address, AStateThatBreaksARuleOfTheCardsAddressingIsNamedByTheFirstItBreaks) {
  const G4AddressState linear = G4InitAddressState(4, 128, 128, 10, 0, 0x4000);
  const G4AddressState tiled = G4InitAddressState(4, 256, 64, 64, 1, 0x8000);
  const G4AddressState packed = G4InitAddressState(4, 128, 64, 64, -1, 0);
  EXPECT_EQ(G4CheckAddressState(&linear), nullptr);
  EXPECT_EQ(G4CheckAddressState(&tiled), nullptr);
  EXPECT_EQ(G4CheckAddressState(&packed), nullptr);
  EXPECT_STREQ(G4CheckAddressState(nullptr), "Address error: NULL pointer to address state");

  struct Case {
    const char* message;
    G4AddressState base;
    std::function<void(G4AddressState&)> change;
  };
  const Case cases[] = {
      {"Address error: pipes must equal 1, 2, or 4", tiled, [](G4AddressState& s) { s.pipes = 3; }},
      {"Address error: Non-positive number of data bytes per tile", tiled,
       [](G4AddressState& s) { s.dataBytesPerTile = 0; }},
      {"Address error: More than 4K data bytes per tile", tiled,
       [](G4AddressState& s) { s.dataBytesPerTile = s.tileBytes = 4160; }},
      {"Address error: Tiledata must be a multiple of 4-bits per pixel", packed,
       [](G4AddressState& s) { s.dataBytesPerTile = s.tileBytes = 48; }},
      {"Address error: More than 8*24 bytes of per-tile data.", packed,
       [](G4AddressState& s) { s.dataBytesPerTile = s.tileBytes = 224; }},
      {"Address error: Tiledata must be a multiple of 4-bits per pixel", tiled,
       [](G4AddressState& s) { s.tileMode = 10, s.dataBytesPerTile = s.tileBytes = 48; }},
      {"Address error: Fewer tile bytes than data bytes per tile", tiled, [](G4AddressState& s) { s.tileBytes = 128; }},
      {"Address error: More than 4K total bytes per tile", tiled, [](G4AddressState& s) { s.tileBytes = 4160; }},
      {"Address error: Negative tileBase location", tiled, [](G4AddressState& s) { s.tileBase = -16; }},
      {"Address error: tileBase too large for data to fit in tile", tiled,
       [](G4AddressState& s) { s.tileBytes = 512, s.tileBase = 257; }},
      {"Address error: surfaceBase must be a multiple of 4K-bytes", tiled,
       [](G4AddressState& s) { s.surfaceBase = 0x8800; }},
      {"Address error: pitch must be a multiple of 32 pixels", tiled, [](G4AddressState& s) { s.pitch = 80; }},
      {"Address error: height must be a multiple of 32", tiled, [](G4AddressState& s) { s.height = 40; }},
      {"Address error: pitch must be multiple of 256 bytes for linear array", linear,
       [](G4AddressState& s) { s.pitch = 100; }},
      // Two rules broken: the pipes come before the pitch.
      {"Address error: pipes must equal 1, 2, or 4", tiled, [](G4AddressState& s) { s.pipes = 8, s.pitch = 80; }},
  };
  for (const Case& c : cases) {
    G4AddressState state = c.base;
    c.change(state);
    const char* message = G4CheckAddressState(&state);
    EXPECT_EQ(std::string(message != nullptr ? message : "(none)"), c.message);
  }
  // A tiled state keeps no linear pitch rule, and a spare tile base that fits is allowed.
  G4AddressState narrow = tiled;
  narrow.pitch = 32;
  narrow.dataBytesPerTile = 128;
  EXPECT_EQ(G4CheckAddressState(&narrow), nullptr);
  G4AddressState spare = tiled;
  spare.tileBytes = 512;
  spare.tileBase = 256;
  EXPECT_EQ(G4CheckAddressState(&spare), nullptr);
}

}  // namespace
}  // namespace zrv::test
