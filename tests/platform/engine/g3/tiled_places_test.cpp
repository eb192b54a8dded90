// A tiled pixel's place through the form chosen for its surface's tiling and pixel size is the one that the general
// rule gives, for every tiling the chip knows, every pixel size, and places across several macro tiles.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/adapter/engine/g3/tiling.h"

namespace sim::g3 {
namespace {

TEST(TiledPlaces, EachTilingAndSizeLiesWhereTheGeneralRuleSays) {
  for (uint32_t flags = 0; flags < 8; ++flags) {
    for (const uint32_t bytes : {1u, 2u, 4u, 8u, 16u, 3u}) {
      for (const uint32_t pitchPixels : {64u, 256u, 2048u}) {
        const Surface surface{.pitch = pitchPixels * bytes, .tiling = flags, .bytesPerPixel = bytes};
        const Surface::PixelPlace place = PlaceFunctionOf(flags, bytes);
        ASSERT_NE(place, nullptr);
        for (uint32_t y = 0; y < 130; y += 3) {
          for (uint32_t x = 0; x < 300; x += 7) {
            ASSERT_EQ(place(surface, x, y), PlaceOf(surface, x, y))
                << "tiling " << flags << ", " << bytes << " bytes, pitch " << pitchPixels << ", at " << x << ", " << y;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace sim::g3
