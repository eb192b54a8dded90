// The accumulation buffer's copies: a source beyond the texture limit is copied in tiles, each with the accumulation
// buffer as its second texture, re-based where the buffer is wider than the engine addresses.
#include <gmock/gmock.h>

#include <GL/glext.h>

#include <algorithm>
#include <vector>

#include "opengl/layers/g3/pixel/accum.h"
#include "opengl/layers/g3/surface/blit.h"
#include "opengl/layers/g3/surface/tiled_address.h"
#include "tests/opengl/layers/g3_pixel/packet_reader.h"

namespace zrv::test {
namespace {

using namespace gl;
using namespace gl::g3;

// Emits accumulation copies into a word buffer and reads the packets back as a list of pieces,
// which the tests compare with tiles worked out by hand. Surface builds a tightly packed surface
// whose rectangle covers it whole; a test then narrows the rectangles, and Pieces emits the
// request and reduces each draw to its corners and two texture addresses. No pixels are compared,
// only what the command words say.
SurfaceDescription Surface(uint32_t address, int32_t width, int32_t height, SurfaceFormat format, int32_t bytes) {
  return {.address = address,
          .width = width,
          .height = height,
          .pitchBytes = width * bytes,
          .pitchPixels = width,
          .format = format,
          .rect = {0, 0, width, height},
          .glFormat = GL_BGRA,
          .glType = static_cast<GLenum>(bytes == 8 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE)};
}

struct Piece {
  Rect destination;  // The quad's corners.
  uint32_t sourceAddress;
  uint32_t accumAddress;
  friend bool operator==(const Piece&, const Piece&) = default;
};

std::vector<Piece> Pieces(const BlitRequest& request) {
  // The 64 spare words keep a small overrun inside the vector, so that the size check below can
  // report it.
  std::vector<uint32_t> words(G3AccumBlitWords(request) + 64, 0xDEADBEEF);
  const BlitTarget target{.windowWidth = 3000, .windowHeight = 200};
  uint32_t* end = G3EmitAccumBlit(target, words.data(), request);
  EXPECT_LE(end - words.data(), static_cast<ptrdiff_t>(G3AccumBlitWords(request)));
  const PacketLog log({words.data(), end});
  EXPECT_FALSE(log.Malformed());
  std::vector<Piece> pieces;
  for (size_t n = 0; n < log.Draws().size(); ++n) {
    // The limits start reversed, so the first vertex replaces all four of them.
    Rect corners{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    for (const std::array<float, 6>& v : log.Draws()[n].Vertices<6>()) {
      corners = {std::min(corners.left, static_cast<int32_t>(v[0])), std::min(corners.top, static_cast<int32_t>(v[1])),
                 std::max(corners.right, static_cast<int32_t>(v[0])),
                 std::max(corners.bottom, static_cast<int32_t>(v[1]))};
    }
    // Both addresses are read per draw, because a later tile may re-base either texture.
    pieces.push_back({corners, log.AtDraw(n, 0x1150), log.AtDraw(n, 0x1151)});
  }
  return pieces;
}

// The larger colour surface, 3000 x 200 x 4 bytes, ends at 0x349F00, well below kAccum, so an
// address shows which surface it belongs to.
constexpr uint32_t kColour = 0x100000, kAccum = 0x2000000;

TEST(AccumBlit, ASmallSourceIsOneCopyWithTheAccumulationBufferAsUnitOne) {
  const BlitRequest request{Surface(kColour, 640, 480, kSurfaceArgb8888, 4),
                            Surface(kAccum, 640, 480, kSurfaceArgb16, 8), 0xD14, 1};
  BlitRequest scissored = request;
  // The rectangle starts at (10, 20), yet both addresses stay at the surface's start: the offset
  // is left to the coordinates.
  scissored.source.rect = scissored.destination.rect = {10, 20, 110, 70};
  EXPECT_THAT(Pieces(scissored), ::testing::ElementsAre(Piece{{10, 20, 110, 70}, kColour, kAccum}));
}

TEST(AccumBlit, AWideSourceIsCopiedInTilesAndTheWideBufferReBasedPastItsLimit) {
  BlitRequest request{Surface(kColour, 3000, 200, kSurfaceArgb8888, 4), Surface(kAccum, 3000, 200, kSurfaceArgb16, 8),
                      0xD14, 1};
  // The cuts fall at multiples of 1024 columns of the surface, not of the rectangle, so the first
  // tile is 1024 - 100 = 924 wide and the last 2900 - 2048 = 852.
  request.source.rect = request.destination.rect = {100, 10, 2900, 150};
  const uint32_t column2 = G3ComputeTiledAddress(kColour, 4, 3000, 0, 2048, 0);
  // Eight bytes per pixel put column 2048 at kAccum + 0x4000. Row 0 is used although the rectangle
  // starts at row 10, since the re-basing is horizontal only.
  const uint32_t accum2 = G3ComputeTiledAddress(kAccum, 8, 3000, 0, 2048, 0);
  EXPECT_THAT(
      Pieces(request),
      ::testing::ElementsAre(Piece{{100, 10, 1024, 150}, kColour, kAccum},
                             Piece{{1024, 10, 2048, 150}, G3ComputeTiledAddress(kColour, 4, 3000, 0, 1024, 0), kAccum},
                             // Past 2048 the accumulation buffer starts at x = 2048.
                             Piece{{0, 10, 852, 150}, column2, accum2}));
}

}  // namespace
}  // namespace zrv::test
