// The rectangle that every third-generation copy is drawn as: the registers it leaves, the texture words of its source
// and the corners of its two triangles.
#include <gmock/gmock.h>

#include <GL/glext.h>

#include <array>
#include <bit>
#include <map>
#include <vector>

#include "opengl/layers/g3/surface/blit.h"
#include "opengl/layers/g3/surface/tiled_address.h"
#include "tests/opengl/layers/g3_pixel/packet_reader.h"

namespace zrv::test {
namespace {

using namespace gl;
using namespace gl::g3;

// Checks rectangle copies by decoding the command words they produce. Copy builds a request
// between two fixed surfaces, a test adjusts its rectangles, flags or formats, and the fixture's
// Emit or EmitSplit writes it into words_ and returns a log of registers and draws. Other tests
// call the helpers for the source texture words, the destination pitch word and the tiled address
// directly. The expected coordinates follow from the surface sizes, so changing those in Copy
// changes the numbers in many tests.
SurfaceDescription Surface(uint32_t address, int32_t width, int32_t height, SurfaceFormat format, uint32_t tiling = 0) {
  // Only 5-6-5 gets two bytes; other formats get four. A test that changes the format afterwards
  // keeps the pitch computed here.
  const int32_t bytes = format == kSurfaceRgb565 ? 2 : 4;
  return {.address = address,
          .width = width,
          .height = height,
          .pitchBytes = width * bytes,
          .pitchPixels = width,
          .format = format,
          .tiling = tiling,
          .rect = {0, 0, width, height},
          .glFormat = GL_BGRA,
          .glType = GL_UNSIGNED_BYTE};
}

// Texture coordinates are fractions of the 256 x 128 source: 128 columns or 64 rows both come out
// as 0.5. The destination is as large as the fixture's window.
BlitRequest Copy(Rect source, Rect destination, uint32_t flags = blit_flags::kSameRowOrder) {
  BlitRequest request{Surface(0x100000, 256, 128, kSurfaceArgb8888), Surface(0x400000, 640, 480, kSurfaceArgb8888),
                      flags};
  request.source.rect = source;
  request.destination.rect = destination;
  return request;
}

class Blit : public ::testing::Test {
 protected:
  PacketLog Emit(const BlitRequest& request) {
    // Refilled on each call, so that words left by an earlier request cannot pass for new output.
    // The log ends at the returned pointer; an emitter that writes nothing returns its start and
    // gives an empty log.
    words_.assign(4096, 0xDEADBEEF);
    uint32_t* end = G3EmitBlit(target_, words_.data(), request);
    return PacketLog({words_.data(), end});
  }
  PacketLog EmitSplit(const BlitRequest& request) {
    // Sixteen times the room of Emit, because one request may become several draws.
    words_.assign(1 << 16, 0xDEADBEEF);
    uint32_t* end = G3EmitBlitSplit(target_, words_.data(), request);
    return PacketLog({words_.data(), end});
  }

  // The window size is what clipped rectangles are cut against; the board word is expected
  // unchanged in register 0x1006.
  BlitTarget target_{.windowWidth = 640, .windowHeight = 480, .boardWord = 0x12};
  std::vector<uint32_t> words_;
};

TEST_F(Blit, ACopyDrawsTwoTrianglesOverTheDestinationWithTheSourceCorners) {
  const PacketLog log = Emit(Copy({0, 0, 128, 64}, {10, 20, 138, 84}));
  ASSERT_EQ(log.Draws().size(), 1u);
  const PacketLog::Draw& draw = log.Draws()[0];
  // The count field holds the words that follow, less one: the control word and 6 x 4 floats make
  // 25, hence 0x18. The control word carries the 6 vertices in its upper half.
  EXPECT_EQ(draw.header, 0xC0183500u);
  EXPECT_EQ(draw.control, 0x00060034u);
  // Vertex 1 is the top left corner and vertex 4 the bottom right; 0 and 5 share the bottom left,
  // 2 and 3 the top right. The later tests pick corners by these indices.
  const std::vector<std::array<float, 4>> corners = {{10, 84, 0, 0.5f},  {10, 20, 0, 0},        {138, 20, 0.5f, 0},
                                                     {138, 20, 0.5f, 0}, {138, 84, 0.5f, 0.5f}, {10, 84, 0, 0.5f}};
  EXPECT_EQ(draw.Vertices<4>(), corners);
  EXPECT_EQ(log.Last(0x1006), 0x12u);
  EXPECT_EQ(log.Last(0x138A), 0x400000u);
  EXPECT_EQ(log.Last(0x138E), 640u | 6u << 21);
  EXPECT_EQ(log.Last(0x138B), 0u) << "One output only";
  EXPECT_EQ(log.Last(0x1150), 0x100000u);
  // Width and height are stored less one, 255 and 127, as is the pitch in 0x1140.
  EXPECT_EQ(log.Last(0x1120), 0x80000000u | 127u << 11 | 255u);
  EXPECT_EQ(log.Last(0x1130), 0x00A60Cu) << "BGRA bytes";
  EXPECT_EQ(log.Last(0x1140), 255u);
  EXPECT_EQ(log.Last(0x11A9), 0x1B01u);
  EXPECT_THAT(log.Run(0x11A9, 4), ::testing::ElementsAre(0x1B01u, 0x1B0Fu, 0x1B0Fu, 0x1B0Fu));
  EXPECT_EQ(log.Last(0x13C5), 1u);
  EXPECT_EQ(log.Last(0x12F6), 0u);
  EXPECT_EQ(log.Count(0x10F4), 0u);
  EXPECT_EQ(log.Last(0x1393), 0xAu);
  EXPECT_EQ(log.Last(0x13C6), 3u);
}

TEST_F(Blit, WithoutSameRowOrderTheSourceIsTurnedUpsideDown) {
  // Rows 0 and 64 of the 128-row source become 128 and 64, so the top edge gets 64 / 128 = 0.5 and
  // the bottom edge 1.0.
  const PacketLog log = Emit(Copy({0, 0, 128, 64}, {0, 0, 128, 64}, 0));
  const auto vertices = log.Draws()[0].Vertices<4>();
  EXPECT_EQ(vertices[1][3], 0.5f) << "The top counts from the source's bottom";
  EXPECT_EQ(vertices[0][3], 1.0f);
}

TEST_F(Blit, ARectangleGivenBackwardsMirrorsTheSource) {
  // Both axes run backwards. The corners are still put in order, so vertex 1 stays at (10, 20),
  // and the source's far corner (0.5, 0.5) moves there instead.
  const PacketLog log = Emit(Copy({0, 0, 128, 64}, {138, 84, 10, 20}));
  const auto vertices = log.Draws()[0].Vertices<4>();
  EXPECT_EQ(vertices[1], (std::array<float, 4>{10, 20, 0.5f, 0.5f}));
  EXPECT_EQ(vertices[4], (std::array<float, 4>{138, 84, 0, 0}));
}

TEST_F(Blit, ARectanglePastTheEdgeIsCutWithItsCoordinatesUnlessUnclipped) {
  // Ten of the 128 columns lie past 640. Each is worth 0.5 / 128, so the right coordinate drops to
  // 0.4609375 and the copy keeps its 1:1 scale; cutting the corner alone would squeeze the
  // picture.
  const PacketLog cut = Emit(Copy({0, 0, 128, 64}, {522, 0, 650, 64}));
  const auto vertices = cut.Draws()[0].Vertices<4>();
  EXPECT_EQ(vertices[2][0], 640.0f);
  EXPECT_FLOAT_EQ(vertices[2][2], 0.5f - 10 * (0.5f / 128));
  const PacketLog uncut = Emit(Copy({0, 0, 128, 64}, {522, 0, 650, 64}, blit_flags::kUnclipped));
  EXPECT_EQ(uncut.Draws()[0].Vertices<4>()[2][0], 650.0f);
  EXPECT_EQ(uncut.Draws()[0].Vertices<4>()[2][2], 0.5f);
}

TEST_F(Blit, NothingIsWrittenForARectangleWhollyOutside) {
  EXPECT_TRUE(Emit(Copy({0, 0, 16, 16}, {641, 0, 700, 16})).Words().empty());
  EXPECT_TRUE(Emit(Copy({0, 0, 16, 16}, {0, -20, 16, -1})).Words().empty());
  EXPECT_FALSE(Emit(Copy({0, 0, 16, 16}, {641, 0, 700, 16}, blit_flags::kUnclipped)).Words().empty());
}

TEST_F(Blit, EveryDrawBufferUpToTheHighestGetsAnOutput) {
  BlitRequest request = Copy({0, 0, 16, 16}, {0, 0, 16, 16}, blit_flags::kAllDrawBuffers);
  // Buffer 2 is the highest one set, so buffer 1 gets an output too although its bit is clear;
  // buffer 3 gets none.
  request.drawBufferMask = 0b0101;
  const PacketLog log = Emit(request);
  EXPECT_THAT(log.Run(0x11A9, 4), ::testing::ElementsAre(0x1B01u, 0x1B01u, 0x1B01u, 0x1B0Fu));
  for (uint32_t n = 0; n < 4; ++n) {
    EXPECT_EQ(log.Last(0x138A + n), n < 3 ? 0x400000u : 0u) << n;
    EXPECT_EQ(log.Count(0x1230 + n), n < 3 ? 1u : 0u) << n;
  }
  // The 2 in this word and the three after it is the three outputs less one.
  EXPECT_EQ(log.Last(0x11B2), 0x1C000000u | 2u << 29);
  EXPECT_EQ(log.Last(0x11F2), 0x01000000u | 2u << 25);
  EXPECT_EQ(log.Last(0x1182), 2u << 6);
  EXPECT_EQ(log.Last(0x1187), 0x400000u | 2u << 6);

  // An empty mask has no highest buffer, and the emitter must return before it writes any state.
  request.drawBufferMask = 0;
  EXPECT_TRUE(Emit(request).Words().empty()) << "No buffer, nothing drawn";
}

TEST_F(Blit, TheDepthPathWritesTheDepthBufferThroughItsOwnRegisters) {
  BlitRequest request = Copy({0, 0, 16, 16}, {0, 0, 16, 16},
                             blit_flags::kDepthDestination | blit_flags::kDepthSource | blit_flags::kSameRowOrder);
  // Macro tiling shows up as bit 16 of the depth pitch word and micro tiling as bit 17, the same
  // places as in the colour pitch word.
  request.destination.tiling = kMacroTiled | kMicroTiled;
  const PacketLog log = Emit(request);
  EXPECT_EQ(log.Last(0x13C8), 0x400000u);
  EXPECT_EQ(log.Last(0x13C9), 640u | 1u << 16 | 1u << 17);
  // The colour address is not written at all, and 0x13C5 and 0x12F6 hold the reverse of their
  // values in a colour copy.
  EXPECT_EQ(log.Count(0x138A), 0u);
  EXPECT_EQ(log.Last(0x13C5), 0u);
  EXPECT_EQ(log.Last(0x12F6), 1u);
  EXPECT_EQ(log.Last(0x11B0), 0u);
  EXPECT_EQ(log.Last(0x11F0), 0x09000000u);
  EXPECT_EQ(log.Last(0x1187), 0x800000u);
  EXPECT_EQ(log.Last(0x11AD), 2u);
  EXPECT_EQ(log.Last(0x1130) & 0x1FFFFF, 0x1Eu) << "Depth read for the depth path";
}

TEST_F(Blit, TheSecondCoordinateSetAddsTwoFloatsToEveryVertex) {
  BlitRequest request =
      Copy({0, 0, 128, 64}, {320, 240, 640, 480}, blit_flags::kDestinationCoordinates | blit_flags::kSameRowOrder);
  const PacketLog log = Emit(request);
  // Six vertices of six floats are 36 words, hence 0x24 in the count field where the plain copy
  // has 0x18.
  EXPECT_EQ(log.Draws()[0].header, 0xC0243500u);
  const auto vertices = log.Draws()[0].Vertices<6>();
  // The second set is the position within the 640 x 480 target: (320, 240) gives 0.5 and 0.5, and
  // the right edge gives 1.0.
  EXPECT_EQ(vertices[1][4], 0.5f);
  EXPECT_EQ(vertices[1][5], 0.5f);
  EXPECT_EQ(vertices[4][4], 1.0f);
  EXPECT_EQ(log.Last(0x0825), 0x24u);
  EXPECT_EQ(log.Last(0x0855), 0x2701u);
  EXPECT_EQ(log.Last(0x1041), 3u);
  EXPECT_EQ(log.Last(0x1130) >> 27, 2u);
}

TEST_F(Blit, TheSourceFormatWordFollowsTypeFormatAndDestination) {
  struct Row {
    GLenum format;
    GLenum type;
    GLenum destination;
    uint32_t flags;
    uint32_t word;
    uint32_t pitch;  // Of a 100-pixel source.
  };
  // The pitch is rounded up to 16 bytes and stored less one: 100 pixels of one byte become 112 and
  // give 111, of two bytes 104 and give 103, while four-byte pixels already fit and give 99.
  for (const Row& row : {
           Row{GL_RGBA, GL_UNSIGNED_BYTE, 0, 0, 0x08860C, 99},
           Row{GL_RGBA, GL_UNSIGNED_BYTE, GL_RGB, 0, 0x00A60C, 99},  // Red and blue exchanged.
           Row{GL_BGRA, GL_UNSIGNED_BYTE, GL_GREEN, 0, 0x04920C, 99},
           Row{GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0, 0, 0x00AA06, 103},
           Row{GL_LUMINANCE, GL_UNSIGNED_BYTE, 0, 0, 0x000A00, 111},
           Row{GL_LUMINANCE_ALPHA, GL_BYTE, 0, 0, 0x000200 + 0x1E0 + 3, 103},
           Row{GL_RGBA, GL_FLOAT, 0, 0, 0x08861D, 99},
           Row{GL_STENCIL_INDEX, GL_BYTE, 0, 0, 0, 111},
           Row{GL_DEPTH_COMPONENT16, GL_UNSIGNED_SHORT, 0, blit_flags::kDepthSource, 0x41003, 103},
           Row{GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 0, blit_flags::kDepthSource, 0x4340C, 99},
           Row{GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 0, blit_flags::kSourceFormatBits, 0x088600 + 0x1E0 + 0xD, 99},
       }) {
    // Zeroed first, so a word that the emitter leaves out reads as 0. Word 5 is the format, word 7
    // the pitch.
    std::array<uint32_t, 8> words{};
    G3EmitBlitSourceTexture(words.data(), 100, 10, 100, row.flags, row.format, row.type, row.destination);
    EXPECT_EQ(words[5], row.word) << std::hex << row.format << " " << row.type;
    EXPECT_EQ(words[7], row.pitch) << std::hex << row.format << " " << row.type;
  }
}

// A 5-6-5 buffer holds red high as the engine writes it; only bytes in RGB order have red and blue exchanged.
TEST_F(Blit, ACopyExchangesRedAndBlueOnlyForAnRgbByteDestination) {
  for (const auto& [type, word] :
       {std::pair{GLenum{GL_UNSIGNED_SHORT_5_6_5}, 0x00AA06u}, {GL_UNSIGNED_BYTE, 0x088A06u}}) {
    BlitRequest request = Copy({0, 0, 64, 64}, {0, 0, 64, 64});
    for (SurfaceDescription* surface : {&request.source, &request.destination}) {
      surface->format = kSurfaceRgb565;
      surface->glFormat = GL_RGB;
      surface->glType = GL_UNSIGNED_SHORT_5_6_5;
    }
    // The source stays 5-6-5 in both rounds, so the destination's type alone decides the word.
    request.destination.glType = type;
    EXPECT_EQ(Emit(request).Last(0x1130), word) << std::hex << type;
  }
}

TEST_F(Blit, TheDestinationPitchWordCarriesTilingAndFormat) {
  struct Row {
    SurfaceFormat format;
    int32_t pitch;
    uint32_t tiling;
    uint32_t word;
  };
  // The tiled rows round the pitch up to 16 bytes: 101 pixels of two or four bytes become 104, and
  // 100 of one byte become 112. The linear one-byte row keeps its 100.
  for (const Row& row : {Row{kSurfaceArgb8888, 100, 0, 100u | 6u << 21},
                         Row{kSurfaceArgb8888, 101, kMicroTiled, 104u | 1u << 17 | 6u << 21},
                         Row{kSurfaceRgb565, 101, kMicroTiled | kMacroTiled, 104u | 1u << 16 | 1u << 17 | 4u << 21},
                         Row{kSurfaceRgb565, 101, kSquareMicro, 104u | 1u << 18 | 4u << 21},
                         Row{kSurfaceIndex8, 100, kMicroTiled, 112u | 1u << 17 | 9u << 21},
                         Row{kSurfaceRgb332, 100, 0, 100u | 0xFu << 21}}) {
    SurfaceDescription surface{.pitchPixels = row.pitch, .format = row.format, .tiling = row.tiling};
    EXPECT_EQ(G3ColorPitchWord(surface), row.word) << row.format << " " << row.pitch;
  }
}

TEST_F(Blit, AnIndexSourceOnSixteenBitsGoesThroughThePaletteLookup) {
  target_.lookupAddress = 0x8000;
  target_.lookupWidth = 256;
  BlitRequest request = Copy({0, 0, 16, 16}, {0, 0, 16, 16},
                             blit_flags::kOwnPixelShader | blit_flags::kPaletteLookup | blit_flags::kSameRowOrder);
  request.source.format = kSurfaceIndex8;
  request.source.glFormat = GL_RED;
  const PacketLog log = Emit(request);
  EXPECT_EQ(log.Last(0x1151), 0x8000u);
  // Laid out like 0x1120, with sizes less one: 255 for the lookup width of 256, and 1 above it for
  // two rows.
  EXPECT_EQ(log.Last(0x1121), 0xFFu | 0x800u);
  EXPECT_EQ(log.Last(0x1041), 3u);
  EXPECT_EQ(log.Last(0x11A9), 0x3901u);
  EXPECT_EQ(log.Last(0x1130) & 0x1FFE00, 0x120800u) << "Indices are read as red";
}

// A large source is cut into sections that start at a tile, each drawn 1:1 at its place.
TEST_F(Blit, ALargeSourceIsDrawnInSectionsThatStartOnATile) {
  // Sections advance by 2045 columns, so the third holds only the last 6 of 4096. The ones at 2045
  // and 4090 are drawn although the window is 640 wide.
  BlitRequest request = Copy({0, 0, 4096, 16}, {0, 0, 4096, 16});
  request.source = Surface(0x200000, 4096, 16, kSurfaceArgb8888, kMicroTiled);
  request.source.rect = {0, 0, 4096, 16};
  const PacketLog log = EmitSplit(request);
  ASSERT_EQ(log.Draws().size(), 3u);
  std::vector<float> lefts;
  for (const auto& draw : log.Draws()) lefts.push_back(draw.Vertices<4>()[1][0]);
  EXPECT_THAT(lefts, ::testing::ElementsAre(0.0f, 2045.0f, 4090.0f));
  // The second starts at column 2045, one pixel into the tile at 2044.
  const std::vector<uint32_t> offsets = log.All(0x1150);
  // A four-byte micro tile is four pixels wide, so column 2045 lies in the tile that starts at 511
  // x 4 = 2044. The low five bits of the register are left out of the comparison; a tile's address
  // is a multiple of 32 here.
  EXPECT_EQ(offsets[1] & ~0x1Fu, G3ComputeTiledAddress(0x200000, 4, 4096, kMicroTiled, 2044, 0));
  const auto second = log.Draws()[1].Vertices<4>();
  // Starting one column early makes this section's texture 2046 wide, so the coordinate has to
  // skip one texel.
  EXPECT_FLOAT_EQ(second[1][2], 1.0f / 2046.0f) << "Its first texel is one in";
}

// Two-byte texels make a tile 8 wide and 2 high, 32 bytes in all, with 8 tiles across. Texel (9,
// 3) is in tile 8 + 1 = 9 at byte 288, on its second row (+16), second texel (+2): 306.
TEST(G3TiledAddress, MicroTilesHoldTwoRowsOfSixteenBytes) {
  // A 16-bit 64 x 32 micro-tiled surface: texel (9, 3).
  EXPECT_EQ(G3ComputeTiledAddress(0x1000, 2, 64, kMicroTiled, 9, 3), 0x1000u + 306u);
  EXPECT_EQ(G3ComputeTiledAddress(0x1000, 4, 64, 0, 9, 3), 0x1000u + (3 * 64 + 9) * 4);
  // Every pixel of a macro-tiled surface has an address of its own.
  std::map<uint32_t, int> seen;
  // 8192 distinct addresses with the highest at 32764 mean that no two pixels collide and none
  // lies past the surface's end.
  for (uint32_t y = 0; y < 64; ++y) {
    for (uint32_t x = 0; x < 128; ++x) ++seen[G3ComputeTiledAddress(0, 4, 128, kMacroTiled | kMicroTiled, x, y)];
  }
  EXPECT_EQ(seen.size(), 128u * 64u);
  EXPECT_EQ(seen.rbegin()->first, 128u * 64u * 4u - 4u);
}

}  // namespace
}  // namespace zrv::test
