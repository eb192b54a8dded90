// The clear point of the third generation and the addresses that the software depth and stencil paths reach.
#include <gmock/gmock.h>

#include <bit>
#include <vector>

#include "opengl/base/limits.h"
#include "opengl/kernel/drawable/drawable_buffer.h"
#include "opengl/layers/g3/surface/clear_point.h"
#include "opengl/layers/g3/surface/tiled_address.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/point_state.h"
#include "tests/opengl/layers/g3_pixel/g3_bare_context.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;

using G3ClearPoint = G3BareTest;

// Checks the single large point that fills a clear rectangle, and the address arithmetic for depth
// and stencil pixels. The first test decodes the emitted words: point size, centre, depth, raw
// colour words and the size restored afterwards. The second builds a buffer by hand and compares
// each address with the linear sum or with the tiled address function.
TEST_F(G3ClearPoint, ThePointCoversTheRectangleAndPutsThePointSizeBack) {
  ctx().point->requestedSize = 3.0f;
  const std::array<uint32_t, 4> color{1, 2, 3, 4};
  uint32_t* end = nullptr;
  const PacketLog log = Written([&](uint32_t* p) {
    // The order is top, left, bottom, right: the centre comes out as x = (20 + 120) / 2 = 70 and y
    // = (10 + 50) / 2 = 30.
    end = G3EmitClearPoint(ctx(), p, 10.0f, 20.0f, 50.0f, 120.0f, 0.5f, color);
    return end;
  });
  // The length must match the constant exactly, not merely stay below it.
  EXPECT_EQ(end - words_.data(), kG3ClearPointWords);
  ASSERT_EQ(log.Draws().size(), 1u);
  EXPECT_EQ(log.Draws()[0].header, 0xC0083500u);
  EXPECT_EQ(log.Draws()[0].control, 0x00010031u);
  EXPECT_EQ(log.AtDraw(0, 0x1087), 240u | 600u << 16) << "Half of 40 down and of 100 across, in twelfths";
  EXPECT_THAT(
      std::vector<float>({std::bit_cast<float>(log.Draws()[0].data[0]), std::bit_cast<float>(log.Draws()[0].data[1]),
                          std::bit_cast<float>(log.Draws()[0].data[2]), std::bit_cast<float>(log.Draws()[0].data[3])}),
      ElementsAre(70.0f, 30.0f, 0.5f, 1.0f));
  // The colour is compared as integers, because the four words must arrive bit for bit, whatever
  // type they hold.
  EXPECT_THAT(std::vector<uint32_t>(log.Draws()[0].data.begin() + 4, log.Draws()[0].data.end()),
              ElementsAre(1u, 2u, 3u, 4u));
  // Half of the requested size 3 is 1.5, or 18 twelfths, in both directions. Without this restore,
  // later points would keep the clear's size.
  EXPECT_EQ(log.Last(0x1087), 18u | 18u << 16) << "The context's points again";
}

TEST_F(G3ClearPoint, DepthAddressesCountFromTheDrawableAndTilesFromTheBuffer) {
  EXPECT_EQ(ctx().layerSurfaces->GetDepthAddress, &G3GetDepthAddress);
  EXPECT_EQ(ctx().layerSurfaces->GetStencilAddress, &G3GetDepthAddress);
  std::vector<std::byte> memory(1 << 16);
  DrawableBuffer buffer;
  buffer.bytesPerPixel = 4;
  buffer.pitchPixels = 64;
  buffer.pitchBytes = 256;
  buffer.base = memory.data();
  // The drawable's start is given only as this distance from base, 544 bytes: two rows of 256 and
  // eight pixels of 4.
  buffer.address = memory.data() + 2 * 256 + 8 * 4;  // the drawable starts at (8, 2) of the buffer

  EXPECT_EQ(G3GetDepthAddress(ctx(), buffer, kWindowOrigin + 3, kWindowOrigin + 1), buffer.address + 256 + 12)
      << "Linear";
  // This flag outweighs the tiling: the address is again counted linearly from the drawable.
  buffer.seenLinear = true;
  buffer.tiling = 1;
  EXPECT_EQ(G3GetDepthAddress(ctx(), buffer, kWindowOrigin + 3, kWindowOrigin + 1), buffer.address + 256 + 12)
      << "Seen as linear";
  buffer.seenLinear = false;
  for (const uint32_t tiling : {1u, 2u, 3u}) {
    buffer.tiling = tiling;
    // Tiles are laid out from base, so (3, 1) has to be moved by (8, 2) before the lookup; adding
    // a tiled offset to address would land in the wrong tile.
    EXPECT_EQ(G3GetDepthAddress(ctx(), buffer, kWindowOrigin + 3, kWindowOrigin + 1),
              buffer.base + g3::G3ComputeTiledAddress(0, 4, 64, tiling, 11, 3))
        << "Tiling " << tiling << ": the pixel (11, 3) of the buffer";
  }
}

}  // namespace
}  // namespace zrv::test
