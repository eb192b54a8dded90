/*
 * Updates texture levels through sub-image, copy and compressed uploads, then compares what the
 * levels hold with values worked out by the tests. A test defines its levels, changes part of one
 * or a piece of state, and looks at the result through the fixture's Read or straight through the
 * level's image pointer. Pixel store, transfer and matrix settings live in the context and stay in
 * force for later steps of a test, which is why the loops put them back before the next round.
 */
#include <climits>
#include <cstring>
#include <functional>
#include <vector>

#include "common/numeric.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/sw_texture_state.h"
#include "opengl/state/texture_settings.h"
#include "opengl/state/unit_textures.h"
#include "opengl/texture/image/subimage.h"
#include "opengl/texture/texel/sampler.h"
#include "tests/opengl/texture/objects/texture_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::Each;
using ::testing::ElementsAre;

using TextureUpdates = TextureTest;

// Level 0 holds colour and level 1 depth, so one table can offer both a missing level and formats
// that do not fit the level they name. Errors are checked row by row, the levels once at the end,
// after everything has been tried.
TEST_F(TextureUpdates, ARefusedUpdateLeavesTheLevelAsItWas) {
  Fill(0, GL_RGBA8, 4, kOpaqueRed);
  glTexImage2D(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT, 2, 2, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  ctx().ancillaryFormat->hasDepth = false;
  const Texels blue(16, kOpaqueBlue);
  // With 32-bit ints, x = INT_MAX - 1 and width 4 add up to INT_MAX + 3, which wraps to
  // -2147483646 and would pass a plain comparison with the level's width of 4. The last row has a
  // width of zero, which is a valid request that changes nothing.
  const struct {
    GLenum error;
    GLint level, x, y;
    GLsizei width, height;
    GLenum format = GL_RGBA;
  } cases[] = {
      // Ends that lie past the level only when the sum wraps.
      {GL_INVALID_VALUE, 0, 1, 0, INT_MAX, 1},
      {GL_INVALID_VALUE, 0, INT_MAX - 1, 0, 4, 1},
      {GL_INVALID_VALUE, 0, 0, 2, 1, INT_MAX},
      {GL_INVALID_OPERATION, 2, 0, 0, 1, 1},
      {GL_INVALID_OPERATION, 1, 0, 0, 1, 1},
      {GL_INVALID_OPERATION, 0, 0, 0, 1, 1, GL_DEPTH_COMPONENT},
      {GL_NO_ERROR, 0, 0, 0, 0, 1},
  };
  for (const auto& row : cases) {
    glTexSubImage2D(GL_TEXTURE_2D, row.level, row.x, row.y, row.width, row.height, row.format, GL_UNSIGNED_BYTE,
                    blue.data());
    // GL keeps the first error until it is fetched, so it is taken after each row; otherwise a
    // later row would report an earlier one's. The printed number is the row's index in the table.
    EXPECT_EQ(TakeError(), row.error) << &row - cases;
  }
  // Nothing to read the depths from.
  glCopyTexSubImage2D(GL_TEXTURE_2D, 1, 0, 0, 0, 0, 1, 1);
  EXPECT_EQ(TakeError(), GL_INVALID_OPERATION);
  glCopyTexImage2D(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT, 0, 0, 2, 2, 0);
  EXPECT_EQ(TakeError(), GL_INVALID_OPERATION);
  EXPECT_THAT(Read(), Each(kOpaqueRed));
  EXPECT_EQ(Level(1).baseFormat, GL_DEPTH_COMPONENT);
}

// An image in the level's own format and type is copied as it is only while the transfer and the unpack state leave
// it alone: each change below, made after such an upload, has to reach the next one, and so does its undoing.
TEST_F(TextureUpdates, EveryChangeOfTheTransferOrTheUnpackStateReachesTheNextUpdate) {
  using Bytes = std::vector<uint8_t>;
  const Bytes given{200, 10, 100, 255, 40, 80, 120, 160};
  const GLfloat swapRedAndGreen[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const GLfloat fullRed[2] = {1, 1};
  const auto inColorMatrix = [](auto change) {
    glMatrixMode(GL_COLOR);
    change();
    glMatrixMode(GL_MODELVIEW);
  };
  const auto nothing = [] {};
  // Each change follows an upload under the state that `prepare` leaves, which is the identity.
  const struct {
    const char* name;
    // The two popped rows hide a state under the identity: blue scale 0 is pushed and 1 set on
    // top, so the first upload is a plain copy, and the pop then brings 0 back without a
    // glPixelTransferf call. Noting changes in the setters alone would miss it.
    std::function<void()> prepare, change, undo;
    // The level's bytes after the change. Results are clamped: an alpha of 160 with a bias of -1
    // falls below zero and is stored as 0, while a red scale of 0.5 turns 200 and 40 into 100 and
    // 20.
    Bytes stored;
  } cases[] = {
      {"red scale",
       nothing,
       [] { glPixelTransferf(GL_RED_SCALE, 0.5f); },
       [] { glPixelTransferf(GL_RED_SCALE, 1); },
       {100, 10, 100, 255, 20, 80, 120, 160}},
      {"alpha bias",
       nothing,
       [] { glPixelTransferf(GL_ALPHA_BIAS, -1); },
       [] { glPixelTransferf(GL_ALPHA_BIAS, 0); },
       {200, 10, 100, 0, 40, 80, 120, 0}},
      {"colour map",
       nothing,
       [&] { glPixelMapfv(GL_PIXEL_MAP_R_TO_R, 2, fullRed), glPixelTransferi(GL_MAP_COLOR, 1); },
       [] { glPixelTransferi(GL_MAP_COLOR, 0); },
       {255, 0, 0, 0, 255, 0, 0, 0}},  // the other maps hold one 0
      {"loaded colour matrix",
       nothing,
       [&] { inColorMatrix([&] { glLoadMatrixf(swapRedAndGreen); }); },
       [&] { inColorMatrix(glLoadIdentity); },
       {10, 200, 100, 255, 80, 40, 120, 160}},
      {"popped colour matrix",
       [&] { inColorMatrix([] { glScalef(1, 1, 0.5f), glPushMatrix(), glLoadIdentity(); }); },
       [&] { inColorMatrix(glPopMatrix); },
       [&] { inColorMatrix(glLoadIdentity); },
       {200, 10, 50, 255, 40, 80, 60, 160}},
      {"post-matrix scale",
       nothing,
       [] { glPixelTransferf(GL_POST_COLOR_MATRIX_GREEN_SCALE, 0); },
       [] { glPixelTransferf(GL_POST_COLOR_MATRIX_GREEN_SCALE, 1); },
       {200, 0, 100, 255, 40, 0, 120, 160}},
      {"popped attributes",
       [] { glPixelTransferf(GL_BLUE_SCALE, 0), glPushAttrib(GL_PIXEL_MODE_BIT), glPixelTransferf(GL_BLUE_SCALE, 1); },
       glPopAttrib,
       [] { glPixelTransferf(GL_BLUE_SCALE, 1); },
       {200, 10, 0, 255, 40, 80, 0, 160}},
      {"skipped pixel",
       nothing,
       [] { glPixelStorei(GL_UNPACK_SKIP_PIXELS, 1); },
       [] { glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0); },
       {40, 80, 120, 160, 0, 0, 0, 0}},
  };
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  const auto upload = [&] {
    Bytes padded = given;
    // With one pixel skipped, the two texels are read from bytes 4 to 11, past the 8 given ones.
    // The zeros added here keep that read inside the buffer and become the second texel.
    padded.resize(16);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE, padded.data());
    // Taken from the level's memory because glGetTexImage would pass the texels through the
    // transfer state again and hide which side applied it.
    const std::byte* image = Level().image;
    return Bytes(reinterpret_cast<const uint8_t*>(image), reinterpret_cast<const uint8_t*>(image) + given.size());
  };
  for (const auto& row : cases) {
    row.prepare();
    EXPECT_EQ(upload(), given) << row.name;
    row.change();
    EXPECT_EQ(upload(), row.stored) << row.name;
    row.undo();
    EXPECT_EQ(upload(), given) << row.name;
  }

  // Depths: the transfer's own scale, and bytes swapped in the client's words.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, 2, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
  const std::vector<uint16_t> depths{0x1234, 0x8000};
  const auto uploadDepths = [&] {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 1, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, depths.data());
    const auto* image = reinterpret_cast<const uint16_t*>(Level().image);
    return std::vector<uint16_t>(image, image + depths.size());
  };
  EXPECT_EQ(uploadDepths(), depths);
  glPixelStorei(GL_UNPACK_SWAP_BYTES, 1);
  EXPECT_THAT(uploadDepths(), ElementsAre(0x3412, 0x0080));
  glPixelStorei(GL_UNPACK_SWAP_BYTES, 0);
  EXPECT_EQ(uploadDepths(), depths);
  glPixelTransferf(GL_DEPTH_SCALE, 0);
  EXPECT_THAT(uploadDepths(), ElementsAre(0, 0));
  glPixelTransferf(GL_DEPTH_SCALE, 1);
  EXPECT_EQ(uploadDepths(), depths);
}

// Client rows with or without padding, into rows of the level that are or are not whole, slices and borders, in the
// level's own order, the other one and without alpha: each texel lands where the region puts it and nowhere else.
TEST_F(TextureUpdates, AnUpdateInTheLevelsOwnFormatLandsInItsRegion) {
  const struct {
    GLenum target;
    int width, height, depth, border;
    gl::TextureRegion region;  // counted from the first texel inside the border
    // Client rows are rounded up to the alignment: 3 RGBA texels take 12 bytes, which stay 12 at
    // an alignment of 4 and grow to 16 at 8. A rowLength of 0 means that rows are as long as the
    // region is wide.
    int alignment, rowLength = 0;
  } cases[] = {
      {GL_TEXTURE_2D, 8, 4, 1, 0, {2, 1, 0, 3, 2, 1}, 4},
      {GL_TEXTURE_2D, 8, 4, 1, 0, {2, 1, 0, 3, 2, 1}, 8},  // padded client rows
      {GL_TEXTURE_2D, 8, 4, 1, 0, {0, 0, 0, 8, 4, 1}, 4, 8},
      {GL_TEXTURE_2D, 4, 4, 1, 1, {-1, -1, 0, 6, 1, 1}, 1},
      {GL_TEXTURE_3D, 4, 4, 4, 0, {1, 1, 1, 2, 2, 2}, 1},
      {GL_TEXTURE_1D, 4, 1, 1, 1, {-1, 0, 0, 6, 1, 1}, 4},
  };
  const struct {
    GLenum format;
    std::array<int, 4> byteOf;  // of each of red, green, blue and alpha; -1 where the client has none
  } clients[] = {{GL_RGBA, {0, 1, 2, 3}}, {GL_BGRA, {2, 1, 0, 3}}, {GL_RGB, {0, 1, 2, -1}}};
  for (const auto& [format, byteOf] : clients) {
    for (const auto& row : cases) {
      // The table's sizes leave the border out, while the stored image counts it on both sides: a
      // width of 4 with a border of 1 gives 6 texels. A line has its border along x alone, and a
      // 2D image gains no border slices.
      const int b = row.border, outer = row.width + 2 * b;
      const int rows = row.target == GL_TEXTURE_1D ? 1 : row.height + 2 * b;
      const int slices = row.target == GL_TEXTURE_3D ? row.depth + 2 * b : 1;
      Texels before(outer * rows * slices);
      // Red numbers the texels, and the largest level here has 64, so old reds stay below the 100
      // and up that the update writes. A texel that was moved or wrongly overwritten can thus be
      // told apart.
      for (size_t i = 0; i < before.size(); ++i) before[i] = {uint8_t(i), 1, 2, 3};
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      if (row.target == GL_TEXTURE_1D)
        glTexImage1D(row.target, 0, GL_RGBA8, outer, b, GL_RGBA, GL_UNSIGNED_BYTE, before.data());
      if (row.target == GL_TEXTURE_2D) {
        glTexImage2D(row.target, 0, GL_RGBA8, outer, rows, b, GL_RGBA, GL_UNSIGNED_BYTE, before.data());
      }
      if (row.target == GL_TEXTURE_3D) {
        glTexImage3DEXT(row.target, 0, GL_RGBA8, outer, rows, slices, b, GL_RGBA, GL_UNSIGNED_BYTE, before.data());
      }

      const gl::TextureRegion& region = row.region;
      const int rowTexels = row.rowLength ? row.rowLength : region.width;
      const int texelBytes = format == GL_RGB ? 3 : 4;
      const int rowBytes = AlignUp(texelBytes * rowTexels, row.alignment);
      std::vector<uint8_t> client(rowBytes * region.height * region.depth, 0xEE);
      Texels expected = before;
      for (int z = 0; z < region.depth; ++z) {
        for (int y = 0; y < region.height; ++y) {
          for (int x = 0; x < region.width; ++x) {
            // A client without alpha must yield 255 there; the others carry the row's index, so a
            // lost or misplaced alpha is seen.
            const Rgba8 texel{uint8_t(100 + x), uint8_t(y), uint8_t(z), uint8_t(format == GL_RGB ? 255 : &row - cases)};
            for (size_t channel = 0; channel < texel.size(); ++channel) {
              if (byteOf[channel] >= 0)
                client[(z * region.height + y) * rowBytes + texelBytes * x + byteOf[channel]] = texel[channel];
            }
            // Index of the region's first texel in the stored image. In the 3D row, {1, 1, 1} in a
            // 4 by 4 by 4 level gives 1 + 4 * (1 + 4 * 1) = 21; in the bordered 2D row, {-1, -1}
            // gives 0, the corner of the border. The border is added along y and z only where the
            // image has more than one row or slice.
            const int stored =
                region.x + b + outer * (region.y + (rows > 1 ? b : 0) + rows * (region.z + (slices > 1 ? b : 0)));
            expected[stored + x + outer * (y + rows * z)] = texel;
          }
        }
      }
      glPixelStorei(GL_UNPACK_ALIGNMENT, row.alignment);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, row.rowLength);
      if (row.target == GL_TEXTURE_1D)
        glTexSubImage1D(row.target, 0, region.x, region.width, format, GL_UNSIGNED_BYTE, client.data());
      if (row.target == GL_TEXTURE_2D) {
        glTexSubImage2D(row.target, 0, region.x, region.y, region.width, region.height, format, GL_UNSIGNED_BYTE,
                        client.data());
      }
      if (row.target == GL_TEXTURE_3D) {
        glTexSubImage3DEXT(row.target, 0, region.x, region.y, region.z, region.width, region.height, region.depth,
                           format, GL_UNSIGNED_BYTE, client.data());
      }
      // The next round defines its level from tightly packed data, and a row length of 8 would
      // make rows of another width be read with the wrong stride.
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      EXPECT_EQ(Read(0, row.target), expected) << std::hex << format << " " << &row - cases;
    }
  }
}

TEST_F(TextureUpdates, CompressedLevelsOfEveryShapeTakeUpdates) {
  const std::array<uint8_t, 8> whiteBlock{0xFF, 0xFF, 0xFF, 0xFF};
  const std::array<uint8_t, 16> dxt5Block{};

  // A level that asks for DXT1 with alpha takes blocks of its own format, and no others.
  Fill(0, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8, kOpaqueRed);
  Fill(3, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 1, kOpaqueRed);
  // Compressed updates go by blocks of 4 by 4 texels, so x = 4 is a legal start in an 8 by 8
  // level. Level 3 is 1 by 1: the smaller region passes there because it covers the whole level,
  // and it still takes a full 8-byte block.
  glCompressedTexSubImage2DARB(GL_TEXTURE_2D, 0, 4, 0, 4, 4, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8, whiteBlock.data());
  glCompressedTexSubImage2DARB(GL_TEXTURE_2D, 3, 0, 0, 1, 1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8, whiteBlock.data());
  EXPECT_EQ(TakeError(), GL_NO_ERROR);
  glCompressedTexSubImage2DARB(GL_TEXTURE_2D, 0, 2, 0, 4, 4, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8, whiteBlock.data());
  EXPECT_EQ(TakeError(), GL_INVALID_OPERATION);
  glCompressedTexSubImage2DARB(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16, dxt5Block.data());
  EXPECT_EQ(TakeError(), GL_INVALID_OPERATION);
  const Texels texels = Read();
  // In row 0, texel 3 ends the untouched block and texel 4 begins the replaced one. Texel 60 is
  // column 4 of row 7, in the block on the other side of the replaced one's lower edge.
  EXPECT_THAT((Texels{texels[3], texels[4], texels[60]}),
              ElementsAre(kOpaqueRed, Rgba8{255, 255, 255, 255}, kOpaqueRed));
  EXPECT_THAT(Read(3), ElementsAre(Rgba8{255, 255, 255, 255}));

  // Sizes that are no whole number of blocks, a border, and a line.
  ctx().limits->maxRectangleTextureSize = 8;
  Define(0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 5, 3, Texels(15, kOpaqueRed), GL_TEXTURE_RECTANGLE);
  // Starts at y = 2, inside a block, and is refused. The next update is 4 by 3: its height is no
  // multiple of 4 but reaches the level's edge, so it is taken.
  glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 4, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &kOpaqueBlue);
  EXPECT_EQ(TakeError(), GL_INVALID_OPERATION);
  glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, 4, 3, GL_RGBA, GL_UNSIGNED_BYTE, Texels(12, kOpaqueBlue).data());
  Texels rectangle(15, kOpaqueBlue);
  for (const int i : {4, 9, 14}) rectangle[i] = kOpaqueRed;
  EXPECT_EQ(Read(0, GL_TEXTURE_RECTANGLE), rectangle);

  glTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 6, 6, 1, GL_RGBA, GL_UNSIGNED_BYTE,
               Texels(36, kOpaqueRed).data());
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, Texels(16, kOpaqueBlue).data());
  const Texels bordered = Read();
  // Offset 0 is the first texel inside the border, so the update covers columns and rows 1 to 4 of
  // the 6 by 6 image. Texel (4, 4) is its last one, and (5, 5) is a corner of the border, which
  // keeps its red.
  EXPECT_EQ(bordered[6 * 4 + 4], kOpaqueBlue);
  EXPECT_EQ(bordered[6 * 5 + 5], kOpaqueRed);

  glTexImage1D(GL_TEXTURE_1D, 0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               Texels(8, kOpaqueRed).data());
  // Offset 1 and width 2 match no block edge, yet the line takes them, and texels 0 and 3 beside
  // them keep their colour.
  glTexSubImage1D(GL_TEXTURE_1D, 0, 1, 2, GL_RGBA, GL_UNSIGNED_BYTE, Texels(2, kOpaqueBlue).data());
  EXPECT_THAT(Read(0, GL_TEXTURE_1D), ElementsAre(kOpaqueRed, kOpaqueBlue, kOpaqueBlue, kOpaqueRed, kOpaqueRed,
                                                  kOpaqueRed, kOpaqueRed, kOpaqueRed));
}

TEST_F(TextureUpdates, CompressedReadBackFollowsTheFaceItNames) {
  const std::array<uint8_t, 8> block{0x00, 0xF8, 0x00, 0xF8};
  glCompressedTexImage2DARB(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 4, 4, 0, 8,
                            block.data());
  // This face is uncompressed, so a read-back that looked at the wrong face would give an error
  // instead of the block.
  Fill(0, GL_RGBA8, 4, kOpaqueBlue, GL_TEXTURE_CUBE_MAP_POSITIVE_X);
  std::array<uint8_t, 8> back{};
  glGetCompressedTexImageARB(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, back.data());
  EXPECT_EQ(TakeError(), GL_NO_ERROR);
  EXPECT_EQ(back, block);
  glGetCompressedTexImageARB(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, back.data());
  EXPECT_EQ(TakeError(), GL_INVALID_OPERATION);
}

TEST_F(TextureUpdates, ABorderedLineIsUpdatedWhereItIsSampled) {
  glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA8, 6, 1, GL_RGBA, GL_UNSIGNED_BYTE, WithReds({1, 2, 3, 4, 5, 6}).data());
  // Offset -1 addresses the left border texel: 9 replaces the border and 8 the first inner texel,
  // which the fetch below finds at coordinate 0.
  glTexSubImage1D(GL_TEXTURE_1D, 0, -1, 2, GL_RGBA, GL_UNSIGNED_BYTE, WithReds({9, 8}).data());
  EXPECT_THAT(Reds(Read(0, GL_TEXTURE_1D)), ElementsAre(9, 8, 3, 4, 5, 6));
  Color texel{};
  Level(0, GL_TEXTURE_1D).fetchProc(Level(0, GL_TEXTURE_1D), Bound(GL_TEXTURE_1D), 0, 0, 0, texel);
  EXPECT_FLOAT_EQ(texel[kRed], 8.0f / 255);
}

TEST_F(TextureUpdates, PaddedRowsReachTheEncoderAsTheirTexels) {
  ctx().textureSettings->autoCompressRgb = -1;
  std::vector<uint8_t> padded(8 * 24, 0);
  std::vector<uint8_t> tight;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const std::array<uint8_t, 3> texel{uint8_t(200 - 8 * y), uint8_t(100 + 4 * x), 50};
      std::ranges::copy(texel, padded.begin() + y * 24 + x * 3);
      tight.insert(tight.end(), texel.begin(), texel.end());
    }
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 8, 8, 0, GL_RGB, GL_UNSIGNED_BYTE, tight.data());
  ASSERT_TRUE(Level().compressed);
  // Copied, because Level() follows the bound texture and another one is bound before the
  // comparison.
  const std::vector<std::byte> fromTight(Level().image, Level().image + Level().imageBytes);

  glBindTexture(GL_TEXTURE_2D, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 8, 8, 0, GL_RGB, GL_UNSIGNED_BYTE, padded.data());
  ASSERT_TRUE(Level().compressed);
  EXPECT_EQ(std::vector(Level().image, Level().image + Level().imageBytes), fromTight);
}

TEST_F(TextureUpdates, GeneratedLevelsKeepTheFormatTheApplicationAskedFor) {
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
  Fill(0, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 8, kOpaqueRed);
  Bound().prepareProc(ctx(), Bound());
  for (int level = 1; level <= 3; ++level) {
    EXPECT_EQ(Level(level).texelCode, TEXEL_DXT5);
    EXPECT_THAT(Read(level), Each(kOpaqueRed));
  }

  // Levels that cannot be sampled are left alone, and so is whatever samples them.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, 4, 4, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
               std::vector<float>(16, 0.5f).data());
  Bound().prepareProc(ctx(), Bound());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DU8DV8_ZRV, 4, 4, 0, GL_DUDV_ZRV, GL_BYTE, std::vector<int8_t>(32, 3).data());
  Bound().prepareProc(ctx(), Bound());
  EXPECT_EQ(Level(1).texelCode, Level(0).texelCode);
  ctx().unitTextures->unitTexture[0] = &Bound();
  TexPickSampler(ctx(), 0);
  const TextureSampler& sampler = ctx().swTexture->samplers[0];
  Color fragment{0.25f, 0.5f, 0.75f, 1.0f};
  // TexApplyProc works on the fragment in place, so the comparison needs a copy from before the
  // call.
  const Color before = fragment;
  sampler.TexApplyProc(sampler, fragment, {0.5f, 0.5f, 0.0f, 4.0f}, nullptr);
  EXPECT_EQ(fragment, before);
}

}  // namespace
}  // namespace zrv::test
