// Mipmaps as GL holds them after GLU built them, read back level by level, and images that GLU scaled.
#include <GL/glext.h>
#include <GL/glu.h>
#include <gmock/gmock.h>

#include <array>
#include <cstring>
#include <vector>

#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using Texel = std::array<uint8_t, 4>;

// Drives GLU's mipmap building and image scaling against a live GL context and compares the
// results with texels worked out by hand. The mipmap tests build into whatever texture is bound to
// the target, then call Levels to read every level back as RGBA bytes. The scaling tests go from
// client memory to client memory, mostly through Scale, and need the context for its pixel storage
// modes. Those modes are shared state: SetUp changes the pack alignment, and a test that sets
// others must reset them before it passes an image laid out differently.
class Mipmaps : public WglTest {
 protected:
  void SetUp() override {
    Start();
    // The unpack alignment is left at GL's default of 4, which the unpacking test expects to read
    // back and uses for its padded rows.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
  }

  struct Level {
    int width;
    int height;
    std::vector<Texel> texels;
  };

  // Every level that the texture has down to one texel, as RGBA bytes.
  std::vector<Level> Levels(GLenum target = GL_TEXTURE_2D) {
    std::vector<Level> levels;
    // The loop has no upper bound of its own: it ends at the first level that GL does not hold or
    // at the single texel that closes a chain.
    for (int level = 0;; ++level) {
      GLint width = 0, height = 0;
      glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &width);
      glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, &height);
      // A level that was never defined reports width 0, so a texture that received nothing gives
      // an empty list. The refusal test depends on this.
      if (width == 0) break;
      Level& read = levels.emplace_back(Level{width, height, std::vector<Texel>(width * height)});
      glGetTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, read.texels.data());
      // Stopping here matters for a texture of the largest size: the level after its last is
      // beyond what GL permits, and asking for it would raise an error that the check below
      // reports. Height may be 0 or 1 so that one-dimensional targets end here too.
      if (width == 1 && height <= 1) break;
    }
    // GL keeps an error until it is fetched, so this also catches one left behind by the GLU call
    // that built the texture.
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    return levels;
  }

  static std::vector<Texel> Filled(size_t count, Texel texel) { return std::vector<Texel>(count, texel); }
};

TEST_F(Mipmaps, EachLevelIsTheRoundedMeanOfTheBoxesOfTheOneBefore) {
  std::vector<Texel> image;
  for (uint8_t y = 0; y < 4; ++y) {
    // Red numbers the texels 0 to 15, blue rises by column and alpha is set in the top row alone,
    // so a swapped axis or channel shows up in the means.
    for (uint8_t x = 0; x < 4; ++x)
      image.push_back({uint8_t(4 * y + x), 255, uint8_t(85 * x), uint8_t(y == 0 ? 255 : 0)});
  }
  ASSERT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, image.data()), 0);
  const auto levels = Levels();
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_EQ(levels[0].texels, image);
  EXPECT_EQ(levels[1].width, 2);
  // Halves round up: the first box has reds 0, 1, 4 and 5, whose mean 2.5 becomes 3, blues with
  // mean 42.5 become 43, and alphas 255, 255, 0 and 0 become 128.
  EXPECT_THAT(levels[1].texels, ElementsAre(Texel{3, 255, 43, 128}, Texel{5, 255, 213, 128}, Texel{11, 255, 43, 0},
                                            Texel{13, 255, 213, 0}));
  EXPECT_THAT(levels[2].texels, ElementsAre(Texel{8, 255, 128, 64}));
}

TEST_F(Mipmaps, OtherSizesAreScaledToTheNearestPowerOfTwo) {
  struct Case {
    int width, height;
    std::vector<std::pair<int, int>> sizes;
  };
  // 3 and 5 both go to 4, and 96, which lies midway between 64 and 128, goes up. Once a side
  // reaches 1 it stays there while the other goes on halving.
  const Case cases[] = {
      {3, 5, {{4, 4}, {2, 2}, {1, 1}}},
      {4, 1, {{4, 1}, {2, 1}, {1, 1}}},
      {96, 2, {{128, 2}, {64, 1}, {32, 1}, {16, 1}, {8, 1}, {4, 1}, {2, 1}, {1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    // With one colour throughout, neither scaling nor averaging may change a value, so this part
    // checks sizes without depending on the filter.
    const Texel texel = {9, 99, 199, 255};
    const auto image = Filled(c.width * c.height, texel);
    ASSERT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, 4, c.width, c.height, GL_RGBA, GL_UNSIGNED_BYTE, image.data()), 0);
    std::vector<std::pair<int, int>> sizes;
    for (const Level& level : Levels()) {
      sizes.push_back({level.width, level.height});
      EXPECT_EQ(level.texels, Filled(level.texels.size(), texel));
    }
    EXPECT_EQ(sizes, c.sizes);
  }

  // Three texels across four: each new one takes what lies under it.
  const std::vector<Texel> ramp = {{0, 0, 0, 255}, {120, 0, 0, 255}, {240, 0, 0, 255}};
  // Each new texel covers 0.75 of an old one. The second spans 0.75 to 1.5, so it takes 0.25 of 0
  // and 0.5 of 120, and 60 / 0.75 is 80. The third takes 0.5 of 120 and 0.25 of 240, giving 160.
  ASSERT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, 3, 1, GL_RGBA, GL_UNSIGNED_BYTE, ramp.data()), 0);
  EXPECT_THAT(Levels()[0].texels,
              ElementsAre(Texel{0, 0, 0, 255}, Texel{80, 0, 0, 255}, Texel{160, 0, 0, 255}, Texel{240, 0, 0, 255}));
}

TEST_F(Mipmaps, AnImageTooLargeForGlIsHalvedUntilItFits) {
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  // A single row keeps the source small although its width is twice the limit.
  const auto image = Filled(largest * 2, {1, 2, 3, 4});
  ASSERT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, largest * 2, 1, GL_RGBA, GL_UNSIGNED_BYTE, image.data()), 0);
  const auto levels = Levels();
  ASSERT_FALSE(levels.empty());
  EXPECT_EQ(levels[0].width, largest);
  EXPECT_EQ(levels.back().width, 1);
}

TEST_F(Mipmaps, BlueFirstImagesAsTheModellingHostSendsThemAndAlphaFirstOnes) {
  // Read blue first, these bytes are blue 10, green 20, red 30 and alpha 40. Read alpha first,
  // they are alpha 10, blue 20, green 30 and red 40. The second level is compared because it has
  // been through the averaging as well.
  const auto image = Filled(4, {10, 20, 30, 40});
  ASSERT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, 4, 2, 2, GL_BGRA_EXT, GL_UNSIGNED_BYTE, image.data()), 0);
  auto levels = Levels();
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_THAT(levels[1].texels, ElementsAre(Texel{30, 20, 10, 40}));

  ASSERT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, 4, 2, 2, GL_ABGR_EXT, GL_UNSIGNED_BYTE, image.data()), 0);
  levels = Levels();
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_THAT(levels[1].texels, ElementsAre(Texel{40, 30, 20, 10}));
}

TEST_F(Mipmaps, TheProgramsUnpackingIsReadAndLeftAsItWas) {
  // A block of two by two at column 1, row 1 of rows four texels long.
  std::vector<Texel> rows = Filled(12, {0, 0, 0, 0});
  // Row 1, column 1 is index 1 * 4 + 1 = 5, and the row below starts four later at 9. The rest is
  // zero, so reading outside the block would pull the mean below 100.
  rows[5] = {40, 0, 0, 255}, rows[6] = {80, 0, 0, 255}, rows[9] = {120, 0, 0, 255}, rows[10] = {160, 0, 0, 255};
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 4);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 1);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 1);
  ASSERT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, rows.data()), 0);
  // The modes are read before the test resets them, so the values are those that the GLU call
  // left.
  GLint rowLength = 0, skipRows = 0, skipPixels = 0, alignment = 0;
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
  glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);
  glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_THAT((std::array{rowLength, skipRows, skipPixels, alignment}), ElementsAre(4, 1, 1, 4));
  // Without this reset the three-byte rows below would be read with these skips, past the end of
  // their array.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  const auto levels = Levels();
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_THAT(levels[0].texels, ElementsAre(rows[5], rows[6], rows[9], rows[10]));
  EXPECT_THAT(levels[1].texels, ElementsAre(Texel{100, 0, 0, 255}));

  // Rows of three bytes start every four, at the usual alignment.
  const uint8_t padded[] = {10, 20, 30, 0xEE, 30, 40, 50, 0xEE};
  // The second row starts at byte 4, so the means are those of 10 and 30, 20 and 40, 30 and 50.
  // Reading the rows as adjacent would bring in the 0xEE filler. Alpha is 255 because the source
  // has none.
  ASSERT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB8, 1, 2, GL_RGB, GL_UNSIGNED_BYTE, padded), 0);
  EXPECT_THAT(Levels()[1].texels, ElementsAre(Texel{20, 30, 40, 255}));
}

TEST_F(Mipmaps, LinesHaveLevelsOfTheirOwn) {
  const std::vector<Texel> line = {{0, 0, 0, 0}, {10, 0, 0, 0}, {20, 0, 0, 0}, {31, 0, 0, 0}};
  ASSERT_EQ(gluBuild1DMipmaps(GL_TEXTURE_1D, GL_RGBA8, 4, GL_RGBA, GL_UNSIGNED_BYTE, line.data()), 0);
  const auto levels = Levels(GL_TEXTURE_1D);
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_THAT(levels[1].texels, ElementsAre(Texel{5, 0, 0, 0}, Texel{26, 0, 0, 0}));
  // This tells a level made from the one before from a level made from the image: 5 and 26 average
  // to 15.5, which rounds to 16, while the four original texels average to 15.25, which would give
  // 15.
  EXPECT_THAT(levels[2].texels, ElementsAre(Texel{16, 0, 0, 0}));
}

TEST_F(Mipmaps, WhatGlWouldNotTakeIsRefusedAndNothingIsSent) {
  const auto image = Filled(16, {});
  struct Case {
    GLint width, height;
    GLenum format, type;
    int error;
  };
  // A bad size is an invalid value. An unknown format or type, or a bitmap of anything but
  // indices, is an invalid enum. A packed type whose component count differs from the format's,
  // such as three fields for RGBA, is an invalid operation.
  const Case cases[] = {
      {0, 4, GL_RGBA, GL_UNSIGNED_BYTE, GLU_INVALID_VALUE},
      {4, -1, GL_RGBA, GL_UNSIGNED_BYTE, GLU_INVALID_VALUE},
      {4, 4, 0x1234, GL_UNSIGNED_BYTE, GLU_INVALID_ENUM},
      {4, 4, GL_RGBA, GL_DOUBLE, GLU_INVALID_ENUM},
      {4, 4, GL_RGB, GL_BITMAP, GLU_INVALID_ENUM},
      {4, 4, GL_RGBA, GL_UNSIGNED_SHORT_5_6_5, GLU_INVALID_OPERATION},
      {4, 4, GL_RGB, GL_UNSIGNED_INT_8_8_8_8, GLU_INVALID_OPERATION},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, 4, c.width, c.height, c.format, c.type, image.data()), c.error);
  }
  EXPECT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, 4, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, nullptr), GLU_INVALID_VALUE);
  EXPECT_EQ(gluBuild1DMipmaps(GL_TEXTURE_1D, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, nullptr), GLU_INVALID_VALUE);
  // Levels also expects no pending GL error, so the refusals must not have raised one.
  EXPECT_THAT(Levels(), ElementsAre());
}

class ScaleImage : public Mipmaps {
 protected:
  // Scales a single row. Out and In must match typeOut and typeIn in size, and components is the
  // number of Out elements per pixel, which stays 1 for packed types. The status is checked with
  // EXPECT because gtest's fatal assertions need a function that returns void.
  template <typename Out, typename In>
  std::vector<Out> Scale(GLenum format, const std::vector<In>& in, int widthIn, int widthOut, GLenum typeIn,
                         GLenum typeOut, int components = 1) {
    std::vector<Out> out(widthOut * components);
    EXPECT_EQ(gluScaleImage(format, widthIn, 1, typeIn, in.data(), widthOut, 1, typeOut, out.data()), 0);
    return out;
  }
};

TEST_F(ScaleImage, ShrinkingAveragesAndGrowingRepeats) {
  const std::vector<uint8_t> four = {0, 255, 10, 20};
  EXPECT_THAT(Scale<uint8_t>(GL_LUMINANCE, four, 4, 2, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE), ElementsAre(128, 15));
  const std::vector<uint8_t> two = {10, 20};
  EXPECT_THAT(Scale<uint8_t>(GL_LUMINANCE, two, 2, 4, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE), ElementsAre(10, 10, 20, 20));
  // Each result covers one and a half inputs: (30 + 60 / 2) / 1.5 is 40 and (60 / 2 + 90) / 1.5 is
  // 80.
  const std::vector<uint8_t> three = {30, 60, 90};
  EXPECT_THAT(Scale<uint8_t>(GL_LUMINANCE, three, 3, 2, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE), ElementsAre(40, 80));

  // Both directions at once: a two by two into one.
  const std::vector<float> square = {0.25f, 0.5f, 1, 0};
  // The start value lies outside the inputs' range, so an unwritten result cannot pass. The mean,
  // 1.75 / 4, is exact in a float, which allows the plain comparison.
  float mean = -1;
  ASSERT_EQ(gluScaleImage(GL_ALPHA, 2, 2, GL_FLOAT, square.data(), 1, 1, GL_FLOAT, &mean), 0);
  EXPECT_EQ(mean, 0.4375f);
}

TEST_F(ScaleImage, TypesConvertThroughGlsMappingOfEach) {
  const std::vector<uint8_t> bytes = {0, 51, 255};
  EXPECT_THAT(Scale<uint16_t>(GL_LUMINANCE, bytes, 3, 3, GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT),
              ElementsAre(0, 13107, 65535));
  EXPECT_THAT(Scale<float>(GL_LUMINANCE, bytes, 3, 3, GL_UNSIGNED_BYTE, GL_FLOAT), ElementsAre(0, 0.2f, 1));
  // Signed bytes map by (2c + 1) / 255, so -128 gives exactly -1 and 127 exactly 1.
  const std::vector<int8_t> signedBytes = {-128, 127};
  EXPECT_THAT(Scale<float>(GL_LUMINANCE, signedBytes, 2, 2, GL_BYTE, GL_FLOAT), ElementsAre(-1, 1));
  // Unsigned results clamp to 0 and 1 first, then 0.5 * 255 = 127.5 rounds to 128. Shorts clamp to
  // -1 and 1 and follow (65535f - 1) / 2, so -0.5 gives -16384.25 and 0.5 gives 16383.25, hence
  // the uneven pair.
  const std::vector<float> floats = {-0.5f, 0.5f, 2};
  EXPECT_THAT(Scale<uint8_t>(GL_LUMINANCE, floats, 3, 3, GL_FLOAT, GL_UNSIGNED_BYTE), ElementsAre(0, 128, 255));
  EXPECT_THAT(Scale<int16_t>(GL_LUMINANCE, floats, 3, 3, GL_FLOAT, GL_SHORT), ElementsAre(-16384, 16383, 32767));
}

TEST_F(ScaleImage, PackedPixelsAreScaledComponentByComponent) {
  // Black and white average field by field to 15.5, 31.5 and 15.5, which round to 16, 32 and 16.
  // Averaging the whole words would lose green and blue.
  const std::vector<uint16_t> pixels = {0, 31 << 11 | 63 << 5 | 31};
  EXPECT_THAT(Scale<uint16_t>(GL_RGB, pixels, 2, 1, GL_UNSIGNED_SHORT_5_6_5, GL_UNSIGNED_SHORT_5_6_5),
              ElementsAre(16 << 11 | 32 << 5 | 16));
  const std::vector<uint16_t> red = {31};  // The first component is in the low bits of the reversed layout.
  EXPECT_THAT(Scale<uint8_t>(GL_RGB, red, 1, 1, GL_UNSIGNED_SHORT_5_6_5_REV, GL_UNSIGNED_BYTE, 3),
              ElementsAre(255, 0, 0));
  // The expected values are whole 32-bit numbers, not bytes in memory: the plain layout puts the
  // first component in the highest bits, the reversed one in the lowest.
  const std::vector<uint8_t> rgba = {0x11, 0x22, 0x33, 0x44};
  EXPECT_THAT(Scale<uint32_t>(GL_RGBA, rgba, 1, 1, GL_UNSIGNED_BYTE, GL_UNSIGNED_INT_8_8_8_8),
              ElementsAre(0x11223344u));
  EXPECT_THAT(Scale<uint32_t>(GL_RGBA, rgba, 1, 1, GL_UNSIGNED_BYTE, GL_UNSIGNED_INT_8_8_8_8_REV),
              ElementsAre(0x44332211u));
}

TEST_F(ScaleImage, BitmapsOfColourIndices) {
  // From the highest bit, the pairs are 11, 00, 10 and 11. The mixed pair averages to one half and
  // becomes 1, so the result is 1011.
  const std::vector<uint8_t> bits = {0b11001011};
  std::vector<uint8_t> out = {0xFF};
  ASSERT_EQ(gluScaleImage(GL_COLOR_INDEX, 8, 1, GL_BITMAP, bits.data(), 4, 1, GL_BITMAP, out.data()), 0);
  EXPECT_EQ(out[0], 0b10111111) << "the four bits that follow the image keep their values";
  // Reading now starts at the lowest bit, so the same byte yields its indices in the opposite
  // order.
  glPixelStorei(GL_UNPACK_LSB_FIRST, GL_TRUE);
  std::vector<uint8_t> indices(8);
  ASSERT_EQ(gluScaleImage(GL_COLOR_INDEX, 8, 1, GL_BITMAP, bits.data(), 8, 1, GL_UNSIGNED_BYTE, indices.data()), 0);
  EXPECT_THAT(indices, ElementsAre(1, 1, 0, 1, 0, 0, 1, 1));
}

TEST_F(ScaleImage, BothDirectionsObeyTheirStorageModes) {
  // Swapped, these are 0x1234 and 0x5678. Going from 65535 to 255 divides by 257, which gives 0x12
  // and 0x56 after rounding.
  const std::vector<uint16_t> swapped = {0x3412, 0x7856};
  glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_TRUE);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_SKIP_ROWS, 1);
  std::vector<uint8_t> out(12, 0xEE);
  ASSERT_EQ(
      gluScaleImage(GL_LUMINANCE_ALPHA, 1, 1, GL_UNSIGNED_SHORT, swapped.data(), 1, 2, GL_UNSIGNED_BYTE, out.data()),
      0);
  // 0x1234 and 0x5678 of 65535, in bytes, two rows four bytes apart after one skipped.
  EXPECT_THAT(out, ElementsAre(0xEE, 0xEE, 0xEE, 0xEE, 0x12, 0x56, 0xEE, 0xEE, 0x12, 0x56, 0xEE, 0xEE));
}

TEST_F(ScaleImage, BadArgumentsAreRefusedAndNoSizeDoesNothing) {
  const uint8_t in[4] = {};
  // The sevens are compared after all the calls, to show that neither a refusal nor the empty
  // size, which counts as success, writes to the output.
  uint8_t out[4] = {7, 7, 7, 7};
  EXPECT_EQ(gluScaleImage(GL_RGBA, -1, 1, GL_UNSIGNED_BYTE, in, 1, 1, GL_UNSIGNED_BYTE, out), GLU_INVALID_VALUE);
  EXPECT_EQ(gluScaleImage(GL_RGBA, 1, 1, GL_UNSIGNED_BYTE, in, 1, 1, GL_UNSIGNED_SHORT_5_6_5, out),
            GLU_INVALID_OPERATION);
  // GL_INTENSITY names an internal texture format, not a layout of pixels in client memory.
  EXPECT_EQ(gluScaleImage(GL_INTENSITY, 1, 1, GL_UNSIGNED_BYTE, in, 1, 1, GL_UNSIGNED_BYTE, out), GLU_INVALID_ENUM);
  EXPECT_EQ(gluScaleImage(GL_RGBA, 1, 1, GL_UNSIGNED_BYTE, in, 1, 1, GL_UNSIGNED_BYTE, nullptr), GLU_INVALID_VALUE);
  EXPECT_EQ(gluScaleImage(GL_RGBA, 1, 1, GL_UNSIGNED_BYTE, in, 0, 1, GL_UNSIGNED_BYTE, out), 0);
  // An image whose values cannot be counted, let alone kept.
  EXPECT_EQ(gluScaleImage(GL_RGBA, 1, 1, GL_UNSIGNED_BYTE, in, 1 << 30, 1 << 30, GL_UNSIGNED_BYTE, out),
            GLU_OUT_OF_MEMORY);
  EXPECT_THAT(out, ElementsAre(7, 7, 7, 7));
}

}  // namespace
}  // namespace zrv::test
