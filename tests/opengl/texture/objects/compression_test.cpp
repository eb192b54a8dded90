/*
 * Checks block compression from three sides: blocks and images passed through GL and read back,
 * the colour encoders and the 8x8 transform called directly, and the settings by which the driver
 * compresses images on its own. Exact comparisons show that data was stored untouched, while
 * tolerances or 565 colours show what compression made of it. Tests that try several images bind a
 * fresh texture name for each, so that an earlier decision cannot influence the next.
 */
#include <cmath>
#include <numbers>
#include <random>

#include "common/numeric.h"
#include "opengl/base/cpu_features.h"
#include "opengl/state/compression_stats.h"
#include "opengl/state/texture_layer_traits.h"
#include "opengl/state/texture_settings.h"
#include "opengl/texture/image/subimage.h"
#include "opengl/texture/texel/analysis.h"
#include "tests/opengl/texture/objects/texture_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::Each;
using ::testing::ElementsAre;

using Compression = TextureTest;
constexpr Rgba8 kOrange{200, 100, 50, 255};
// Rounded to 5, 6 and 5 bits, kOrange is 24, 25 and 6, or 0xC326. Repeating the top bits below
// gives the bytes: 24 becomes 192 + 6 = 198.
constexpr Rgba8 kOrangeIn565{198, 101, 49, 255};

TEST_F(Compression, DecodesThreeColourBlocksAndGivesThemBack) {
  // The first end colour, 0x0000, is not above the second, 0xFFFF, which selects the mode with
  // three colours and transparent black. The byte 0xE4 holds the indices 0, 1, 2, 3 from its low
  // bits up, so the row shows black, white, their middle and transparent.
  const std::array<uint8_t, 8> block{0x00, 0x00, 0xFF, 0xFF, 0xE4, 0xE4, 0xE4, 0xE4};
  glCompressedTexImage2DARB(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 4, 1, 0, 8, block.data());
  EXPECT_THAT(Read(), ElementsAre(Rgba8{0, 0, 0, 255}, Rgba8{255, 255, 255, 255}, Rgba8{127, 127, 127, 255}, Rgba8{}));
  std::array<uint8_t, 8> back{};
  glGetCompressedTexImageARB(GL_TEXTURE_2D, 0, back.data());
  // The bytes must come back as given, including the three rows of indices that lie outside the
  // 4x1 image.
  EXPECT_EQ(back, block);

  Fill(0, GL_COMPRESSED_ALPHA, 4, kOrange);
  glGetCompressedTexImageARB(GL_TEXTURE_2D, 0, back.data());
  EXPECT_EQ(TakeError(), GL_INVALID_OPERATION);
}

TEST_F(Compression, EveryEncoderKeepsARampWithinItsPrecision) {
  // A rectangle that is no whole number of blocks, with channels that run against each other.
  Texels ramp;
  for (int i = 0; i < 7 * 5; ++i) {
    const int x = i % 7;
    // Alpha falls from 250 to 170 and stays high enough for DXT1 to keep each texel opaque.
    ramp.push_back({uint8_t(40 + 24 * x), uint8_t(220 - 16 * x), 90, uint8_t(250 - 20 * (i / 7))});
  }
  for (const uint32_t features : {0u, kCpuSse2}) {
    ctx().CpuFeatures = features;
    // The four S3TC formats have consecutive values. From DXT3 on, alpha is stored with a
    // precision worth comparing; before that, only three channels are.
    for (GLenum format = GL_COMPRESSED_RGB_S3TC_DXT1_EXT; format <= GL_COMPRESSED_RGBA_S3TC_DXT5_EXT; ++format) {
      Define(0, format, 7, 5, ramp, GL_TEXTURE_RECTANGLE);
      const Texels decoded = Read(0, GL_TEXTURE_RECTANGLE);
      const size_t channels = format >= GL_COMPRESSED_RGBA_S3TC_DXT3_EXT ? 4 : 3;
      for (size_t i = 0; i < ramp.size() * channels; ++i) {
        // A last, partial block tiles in the far side of the image for the clustering encoder.
        if (format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT && i / channels % 7 >= 4) continue;
        ASSERT_NEAR(decoded[i / channels][i % channels], ramp[i / channels][i % channels], 14) << format << " " << i;
      }
    }
  }
}

TEST_F(Compression, TheEncodersKeepTheirWaysWithFlatBlocksAndAlpha) {
  CompressionStats stats;
  BlockTexels flat;
  flat.fill(kOrange);
  // In a flat block both end colours can stand for the texels, and the encoders choose
  // differently: 0x55555555 is index 1 throughout, 0 is index 0. Either way the block does not
  // count as distinct.
  EXPECT_EQ(TexEncodeColorBlock(stats, flat, false).indices, 0x55555555u);
  EXPECT_EQ(TexEncodeColorBlockSse2(stats, flat, false).indices, 0u);
  EXPECT_EQ(stats.distinctBlocks, 0);

  // One-bit alpha is cut between these two values: 127 stays opaque, 126 becomes transparent
  // black.
  Define(0, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 2, 1, {{248, 0, 0, 127}, {248, 0, 0, 126}});
  EXPECT_THAT(Read(), ElementsAre(kOpaqueRed, Rgba8{}));
  // The first two bytes are the alpha end points. The larger one first selects eight interpolated
  // values; the smaller one first selects six, plus exact 0 and 255.
  for (const auto& [alpha, first, second] : {std::array<uint8_t, 3>{255, 255, 0}, {128, 0, 128}}) {
    Define(0, GL_COMPRESSED_RGBA, 2, 1, {{0, 0, 0, 0}, {0, 0, 0, alpha}});
    EXPECT_THAT(std::span(Level().image, 2), ElementsAre(std::byte{first}, std::byte{second}));
  }
}

TEST_F(Compression, TheTransformIsEightTimesTheOrthonormalOne) {
  std::mt19937 random(1);
  DctBlock samples;
  for (int32_t& sample : samples) sample = random() % 256;
  DctBlock block = samples;
  TexForwardDct8x8(block);
  const auto basis = [](int frequency, int at) {
    // The orthonormal factors are 1/√8 for frequency 0 and 1/2 otherwise. These are √8 times
    // larger, which makes 8 over two dimensions: a flat block of 100 gives 6400 at index 0, not
    // 800.
    return (frequency ? std::sqrt(2.0) : 1.0) * std::cos((2 * at + 1) * frequency * std::numbers::pi / 16);
  };
  for (int k = 0; k < 64; ++k) {
    double exact = 0;
    for (int i = 0; i < 64; ++i) exact += samples[i] * basis(k / 8, i / 8) * basis(k % 8, i % 8);
    EXPECT_NEAR(block[k], exact, 2.5) << k;
  }
}

TEST_F(Compression, AFlatImageIsCompressedUntilItIsUpdated) {
  ctx().textureSettings->autoCompressRgb = 1;
  ctx().textureTraits->texelOrderBgra = true;
  for (int level = 0; level <= 6; ++level) Fill(level, GL_RGB, 64 >> level, kOrange);
  // 64x64 texels are 16 * 16 blocks of 8 bytes. The word below holds both end colours, equal for a
  // flat image and with red in the high bits despite the BGRA texel order.
  EXPECT_EQ(Level().imageBytes, 2048u);
  EXPECT_EQ(LoadUnaligned<uint32_t>(Level().image), 0xC326C326);
  EXPECT_TRUE(IsComplete());

  // Level 5 is 2x2, and this replaces its second texel. The others keep the 565 colour, since the
  // original 200, 100, 50 was lost in the compression.
  TexSubImage2DFromList(ctx(), GL_TEXTURE_2D, 5, 1, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &kOpaqueBlue);
  EXPECT_THAT(Read(5), ElementsAre(kOrangeIn565, kOpaqueBlue, kOrangeIn565, kOrangeIn565));
  EXPECT_THAT(Read(0), Each(kOrangeIn565));
  EXPECT_TRUE(IsComplete());
}

TEST_F(Compression, AGentleRampStaysUncompressed) {
  ctx().textureSettings->autoCompressRgb = 3;
  Texels ramp;
  for (int i = 0; i < 64 * 64; ++i)
    ramp.push_back({uint8_t(i % 64 * 4), uint8_t(i % 64 * 4), uint8_t(i % 64 * 4), 255});
  Define(0, GL_RGB8, 64, 64, ramp);
  // Equality proves that nothing was compressed: the ramp's steps of 4 are finer than the 5 bits
  // of red and blue can hold.
  EXPECT_EQ(Read(), ramp);
}

TEST_F(Compression, EachSettingJudgesTheImagesItCompresses) {
  Texels ramp;
  for (int i = 0; i < 64 * 64; ++i)
    ramp.push_back({uint8_t(i % 64 * 4), uint8_t(i % 64 * 4), uint8_t(i % 64 * 4), 255});
  const Texels flat(64 * 64, kOrange);
  const struct {
    int setting;
    bool flatKept, rampKept;
  } cases[] = {{-1, true, true}, {1, true, false}, {2, true, false}, {3, true, false}, {4, false, false}};
  GLuint name = 0;
  for (const auto& row : cases) {
    ctx().textureSettings->autoCompressRgb = row.setting;
    for (const auto& [image, kept] : {std::pair{&flat, row.flatKept}, {&ramp, row.rampKept}}) {
      glBindTexture(GL_TEXTURE_2D, ++name);
      Define(0, GL_RGB, 64, 64, *image);
      EXPECT_EQ(Level().compressed, kept) << row.setting << " " << (image == &ramp);
      if (!kept) {
        EXPECT_EQ(Read(), *image);
      }
    }
  }
}

TEST_F(Compression, AutomaticCompressionNeverMakesATextureIncomplete) {
  ctx().textureSettings->textures32Bit = false;
  GLuint name = 0;
  for (const int setting : {1, -1}) {
    ctx().textureSettings->autoCompressRgb = setting;
    // All levels must share one format to be complete, yet each is judged when it arrives. The
    // orders cover building up, building down, and defining the base, a middle level or the whole
    // chain again.
    for (const std::vector<int>& order :
         {std::vector{0, 1, 2}, {2, 1, 0}, {0, 1, 2, 0}, {0, 1, 2, 1}, {0, 1, 2, 0, 1, 2}}) {
      glBindTexture(GL_TEXTURE_2D, ++name);
      for (const int level : order) Fill(level, GL_RGB, 4 >> level, kOrange);
      EXPECT_TRUE(IsComplete()) << name;
    }
  }
}

TEST_F(Compression, UpdatesOfLevelsThatTheApplicationCompressedStayCompressed) {
  Fill(0, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8, kOpaqueRed);
  const Texels blue(25, kOpaqueBlue);
  const std::array<uint8_t, 16> black{};
  // A 5x5 region ends inside a block, and the next call names a format other than the level's own.
  // Both must fail and leave the level as it was, which the red texel 0 confirms below.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 5, 5, GL_RGBA, GL_UNSIGNED_BYTE, blue.data());
  EXPECT_EQ(TakeError(), GL_INVALID_OPERATION);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_UNSIGNED_BYTE, black.data());
  EXPECT_EQ(TakeError(), GL_INVALID_OPERATION);

  glTexSubImage2D(GL_TEXTURE_2D, 0, 4, 4, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, blue.data());
  // A zero DXT1 block has black for both end colours and index 0 throughout, so it decodes to
  // opaque black. In the 8x8 result, texel 56 lies in this block and 63 in the blue one.
  glCompressedTexSubImage2DARB(GL_TEXTURE_2D, 0, 0, 4, 4, 4, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8, black.data());
  const Texels texels = Read();
  EXPECT_THAT((Texels{texels[0], texels[7], texels[56], texels[63]}),
              ElementsAre(kOpaqueRed, kOpaqueRed, Rgba8{0, 0, 0, 255}, kOpaqueBlue));

  glTexImage3DEXT(GL_TEXTURE_3D, 0, GL_COMPRESSED_RGBA, 2, 1, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, blue.data());
  // Replaces the second slice alone, so the first two texels read back must still be blue.
  glTexSubImage3DEXT(GL_TEXTURE_3D, 0, 0, 0, 1, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, Texels(2, kOpaqueRed).data());
  EXPECT_THAT(Read(0, GL_TEXTURE_3D), ElementsAre(kOpaqueBlue, kOpaqueBlue, kOpaqueRed, kOpaqueRed));
  glTexImage1D(GL_TEXTURE_1D, 0, GL_COMPRESSED_RGB, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, blue.data());
  EXPECT_THAT(Read(0, GL_TEXTURE_1D), Each(kOpaqueBlue));
}

TEST_F(Compression, ANegativeLevelIsAWholeChain) {
  // Level -2 stands for levels 0 to 2 in one call, their data one after another. At 4x4, 2x2 and
  // 1x1 each takes a full block, so level 2 must read the third, blue one.
  const std::array<ColorBlock, 3> chain{{{0xF800, 0xF800}, {0x07E0, 0x07E0}, {0x001F, 0x001F}}};
  glTexImage2D(GL_TEXTURE_2D, -2, GL_RGB_S3TC, 4, 4, 0, GL_RGB_S3TC, GL_UNSIGNED_BYTE, chain.data());
  EXPECT_TRUE(IsComplete());
  EXPECT_THAT(Read(2), ElementsAre(kOpaqueBlue));
  // A null pointer has to be accepted for a whole chain as well, without reading any blocks.
  glTexImage2D(GL_TEXTURE_2D, -2, GL_RGB_S3TC, 4, 4, 0, GL_RGB_S3TC, GL_UNSIGNED_BYTE, nullptr);
}

}  // namespace
}  // namespace zrv::test
