// Where the third generation's software paths find a pixel of a linear, micro-tiled or macro-tiled surface.
#include <gmock/gmock.h>

#include <array>
#include <vector>

#include "opengl/base/limits.h"
#include "opengl/kernel/drawable/drawable_buffer.h"
#include "opengl/layers/g3/surface/tiling.h"
#include "tests/support/gl_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using namespace gl::g3;

// From a base that starts a macro tile, so that the offset is the address less the base.
size_t Offset(uint32_t bytes, uint32_t pitch, uint32_t flags, uint32_t x, uint32_t y) {
  constexpr uint32_t kBase = 0x40000;
  return G3ComputeTiledAddress(kBase, bytes, pitch, flags, x, y) - kBase;
}

TEST(G3Tiling, PlacesSamplePixelsWhereTheChipReadsThem) {
  struct Row {
    uint32_t bytes, pitch, flags, x, y;
    size_t offset;
  };
  for (const Row& row : {
           Row{2, 64, kG3MicroTiled, 9, 3, 306},
           Row{2, 64, kG3MicroTiled | kG3SquareTiled, 9, 3, 306},  // square tiles count only without micro tiles
           Row{4, 64, 0, 9, 3, (3 * 64 + 9) * 4},
           Row{2, 64, kG3SquareTiled, 5, 6, (1 * 16 + 1) * 32 + ((2 << 3) | (1 << 1))},
           Row{1, 64, kG3MicroTiled, 10, 5, (1 * 8 + 1) * 32 + ((1 << 3) | 2)},
           Row{16, 8, 0, 3, 2, 2 * 8 * 16 + 3 * 16},
       }) {
    EXPECT_EQ(Offset(row.bytes, row.pitch, row.flags, row.x, row.y), row.offset)
        << row.bytes << " bytes, flags " << row.flags << " at " << row.x << ", " << row.y;
  }
}

TEST(G3Tiling, MacroAndMicroTiledPixelsFourApartDifferInTheUnitOfTheirGroup) {
  const size_t first = Offset(4, 256, kG3MacroTiled | kG3MicroTiled, 0, 0);
  const size_t next = Offset(4, 256, kG3MacroTiled | kG3MicroTiled, 4, 0);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(next, size_t{1} << 5);
}

// Every layout is a one-to-one map of a surface onto memory of the same size, whole tiles at a time.
TEST(G3Tiling, EveryLayoutGivesEachPixelOfASurfaceItsOwnBytes) {
  struct Layout {
    uint32_t bytes, flags;
  };
  constexpr uint32_t kMacro = kG3MacroTiled;
  for (const Layout layout : {Layout{1, 0},
                              {2, 0},
                              {4, 0},
                              {8, 0},
                              {16, 0},
                              {1, kG3MicroTiled},
                              {2, kG3MicroTiled},
                              {4, kG3MicroTiled},
                              {8, kG3MicroTiled},
                              {2, kG3SquareTiled},
                              {1, kMacro},
                              {2, kMacro},
                              {4, kMacro},
                              {8, kMacro},
                              {16, kMacro},
                              {1, kMacro | kG3MicroTiled},
                              {2, kMacro | kG3MicroTiled},
                              {4, kMacro | kG3MicroTiled},
                              {8, kMacro | kG3MicroTiled},
                              {2, kMacro | kG3SquareTiled}}) {
    const uint32_t pitch = 512 / layout.bytes;  // whole macro tiles across
    const uint32_t height = 64;
    std::vector<uint8_t> used(pitch * height * layout.bytes);
    bool overlap = false;
    size_t outside = 0;
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < pitch; ++x) {
        const size_t at = Offset(layout.bytes, pitch, layout.flags, x, y);
        if (at % layout.bytes != 0 || at + layout.bytes > used.size()) {
          ++outside;
          continue;
        }
        for (size_t b = at; b < at + layout.bytes; ++b) overlap |= std::exchange(used[b], uint8_t{1}) != 0;
      }
    }
    EXPECT_EQ(outside, 0u) << layout.bytes << " bytes, flags " << layout.flags;
    EXPECT_FALSE(overlap) << layout.bytes << " bytes, flags " << layout.flags;
  }
}

// A drawable that lies inside a screen-sized buffer: its tiles count from the buffer's first pixel.
class G3PixelAddress : public GlTest {};

TEST_F(G3PixelAddress, PixelsOfAWindowAreAddressedInTheTilesOfItsBuffer) {
  std::vector<std::byte> memory(256 * 64 * 2);
  DrawableBuffer buffer;
  buffer.bytesPerPixel = 2;
  buffer.pitchPixels = 256;
  buffer.pitchBytes = 512;
  buffer.base = memory.data();
  buffer.address = buffer.base + 32 * buffer.pitchBytes + 64 * buffer.bytesPerPixel;
  buffer.tiling = kG3MicroTiled;
  const auto at = [&](int x, int y) { return G3GetPixelAddress(ctx(), buffer, kWindowOrigin + x, kWindowOrigin + y); };
  EXPECT_EQ(at(1, 1), buffer.base + G3ComputeTiledAddress(0, 2, 256, kG3MicroTiled, 65, 33));
  buffer.seenLinear = true;
  EXPECT_EQ(at(1, 1), buffer.address + buffer.pitchBytes + 2) << "the processor sees it as linear";
}

}  // namespace
}  // namespace zrv::test
