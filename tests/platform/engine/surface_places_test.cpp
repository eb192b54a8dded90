// A pixel's place in a surface taken apart into its row's part and its column's, as the texture units take it for the
// four texels of a linear sample.
#include <gmock/gmock.h>

#include <cstdint>

#include "platform/adapter/engine/surface.h"

namespace sim {
namespace {

TEST(RowAndColumnPlaces, AddUpToThePixelsOffsetInEveryTilingAndPitch) {
  // Pitches of an odd and an even count of macro tiles, of less than one, and of a micro tile's half.
  const uint32_t pitches[] = {16, 32, 96, 256, 512, 768, 1024, 1536, 4096};
  const uint32_t tilings[] = {0, Surface::kMacroTiled, Surface::kMicroTiled,
                              Surface::kMacroTiled | Surface::kMicroTiled, Surface::kSquareMicroTiled};
  uint32_t wrong = 0;
  for (const uint32_t tiling : tilings) {
    for (const uint32_t pitch : pitches) {
      for (const uint32_t bytes : {1u, 2u, 4u, 8u}) {
        const Surface surface{.pitch = pitch, .tiling = tiling, .bytesPerPixel = bytes};
        for (uint32_t y = 0; y < 40; ++y) {
          const PixelPlaces places(surface);
          const PixelPlaces::Row row = places.OfRow(y);
          for (uint32_t x = 0; x < pitch / bytes + 70; ++x) {
            if (places.InRow(x, row) != surface.OffsetOfPixel(x, y)) {
              ADD_FAILURE() << "tiling " << tiling << " pitch " << pitch << " bytes " << bytes << " at " << x << ", "
                            << y;
              if (++wrong > 5) return;
            }
          }
        }
      }
    }
  }
}

TEST(RowAndColumnPlaces, WrapAsThePixelsOffsetDoesFarOutside) {
  for (const uint32_t tiling : {0u, 1u, 2u, 3u}) {
    const Surface surface{.pitch = 2048, .tiling = tiling, .bytesPerPixel = 4};
    for (const uint32_t y : {0x7FFFFu, 0x200001u, 0xFFFFFFFFu}) {
      for (const uint32_t x : {0u, 63u, 0x3FFFFFFFu, 0xFFFFFFF0u}) {
        EXPECT_EQ(PixelPlaces(surface).InRow(x, PixelPlaces(surface).OfRow(y)), surface.OffsetOfPixel(x, y))
            << tiling << " " << x << " " << y;
      }
    }
  }
}

}  // namespace
}  // namespace sim
