/*
 * Specifies texture images through the GL entry points and checks what the texture object then
 * holds: sizes, texel codes, alignment, bytes, completeness and generated levels. A test first
 * sets the limits, traits or settings it depends on, then makes the image calls, then looks at the
 * result through the fixture's Level, Bound and Read. That order matters because the texel format
 * is settled when an image is specified. Refused calls are checked for their error, and several
 * tests also check that earlier texels stay. Where levels are generated, prepareProc has to run
 * before they are read.
 */
#include <span>

#include "common/numeric.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/state/channel_format.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/texture_layer_traits.h"
#include "opengl/state/texture_settings.h"
#include "opengl/texture/image/subimage.h"
#include "opengl/texture/object/texture_memory.h"
#include "tests/opengl/texture/objects/texture_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::Each;
using ::testing::ElementsAre;

using TextureImages = TextureTest;

TEST_F(TextureImages, ARefusedImageLeavesTheTextureAsItWas) {
  Fill(0, GL_RGBA8, 2, kOpaqueRed);
  // A row may break several rules, and then the order of the checks shows: the cube face is 8x4,
  // not square, and also names GL_STENCIL_INDEX, and the size error must win. Level 2 at 1024
  // stands for a base of 1024 << 2 = 4096, over the 2048 that the proxy test finds to fit. At
  // level 11 a width of 1 << 30 scales to 2^41, which a check in 32 bits would lose.
  const struct {
    GLenum error, target;
    GLint level, internalFormat, width, height, border;
    GLenum format = GL_RGBA, type = GL_UNSIGNED_BYTE;
  } cases[] = {
      {GL_INVALID_VALUE, GL_TEXTURE_2D, 0, GL_RGB, 0, 4, 0},
      {GL_INVALID_VALUE, GL_TEXTURE_2D, 0, GL_RGB, 3, 4, 0},
      {GL_INVALID_VALUE, GL_TEXTURE_2D, 2, GL_RGB, 1024, 1024, 0},
      {GL_INVALID_VALUE, GL_TEXTURE_2D, 11, GL_RGB, 1 << 30, 1, 0},
      {GL_INVALID_VALUE, GL_TEXTURE_2D, 0, GL_RGB, 4, 4, INT32_MAX},
      {GL_INVALID_VALUE, GL_TEXTURE_2D, 12, GL_RGB, 1, 1, 0},
      {GL_INVALID_VALUE, GL_TEXTURE_2D, INT32_MIN, GL_RGBA_S3TC, 4, 4, 0},
      {GL_INVALID_VALUE, GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_RGB, 8, 4, 0, GL_STENCIL_INDEX},
      {GL_INVALID_VALUE, GL_TEXTURE_RECTANGLE, 1, GL_RGB, 3, 3, 0},
      {GL_INVALID_ENUM, GL_TEXTURE_3D, 0, GL_RGB, 4, 4, 0},
      {GL_INVALID_ENUM, GL_TEXTURE_2D, 0, GL_RED, 4, 4, 0},
      {GL_INVALID_ENUM, GL_TEXTURE_2D, 0, GL_BGRA, 4, 4, 0},
      {GL_INVALID_ENUM, GL_TEXTURE_2D, 0, GL_RGB, 4, 4, 0, GL_RGB, GL_BITMAP},
      {GL_INVALID_OPERATION, GL_TEXTURE_2D, 0, GL_RGB, 4, 4, 0, GL_RGBA, GL_UNSIGNED_SHORT_5_6_5},
      {GL_INVALID_OPERATION, GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 4, 4, 0},
      {GL_INVALID_OPERATION, GL_TEXTURE_2D, 0, GL_RGBA_S3TC, 4, 4, 0, GL_RGB_S3TC},
  };
  for (const auto& row : cases) {
    glTexImage2D(row.target, row.level, row.internalFormat, row.width, row.height, row.border, row.format, row.type,
                 nullptr);
    // The difference of the pointers is the row's index, which tells the rows apart in a failure.
    EXPECT_EQ(TakeError(), row.error) << &row - cases;
  }
  // These arguments are valid, so only the failed allocation can refuse the image. An 8x8 image
  // would have four levels (8, 4, 2, 1); a count of 2 shows that the 2x2 one is still in place.
  machine().faults().Fail(sim::Service::kUserAllocation);
  Fill(0, GL_RGBA8, 8, kOpaqueBlue);
  EXPECT_EQ(TakeError(), GL_OUT_OF_MEMORY);
  EXPECT_EQ(Read(), Texels(4, kOpaqueRed));
  EXPECT_EQ(Bound().levelCount, 2);
}

// A program's image of whole pages is often the heap's block just before the level's, which would put the level 16
// bytes above it within their pages, where the host's copies run at half speed or worse.
TEST_F(TextureImages, LevelsOfAPageOrMoreStartOnAPageAndAllStartCleared) {
  // At four bytes a texel, 32x32 and 1024x1 come to exactly 4096 bytes, the smallest size held to
  // a page here. 4x4 takes 64 bytes and 1x1 four, so they need only 16.
  const struct {
    int width, height;
    uintptr_t alignment;
  } cases[] = {{32, 32, 4096}, {64, 64, 4096}, {256, 128, 4096}, {1024, 1, 4096}, {4, 4, 16}, {1, 1, 16}};
  for (const auto& shape : cases) {
    const Texels texels(size_t{1} * shape.width * shape.height, kOpaqueRed);
    // A null pointer gives the level storage but no texels, so the bytes seen next are as the
    // allocation left them. They must be looked at before Define writes over them.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, shape.width, shape.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    const TextureLevel& level = Level();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(level.image) % shape.alignment, 0u) << shape.width << "x" << shape.height;
    EXPECT_THAT(std::span(level.image, level.imageBytes), Each(std::byte{0})) << shape.width << "x" << shape.height;
    Define(0, GL_RGBA8, shape.width, shape.height, texels);
    EXPECT_EQ(Read(), texels) << shape.width << "x" << shape.height;
  }
}

TEST_F(TextureImages, AProxyTellsWhetherAnImageWouldFit) {
  // A proxy answers through its width, 0 for an image that does not fit, and raises no error: one
  // left behind would fail the fixture's destructor. Even the size that fits gets no storage.
  for (const auto& [size, expected] : {std::pair{2048, 2048}, {4096, 0}}) {
    glTexImage2D(GL_PROXY_TEXTURE_2D, 0, GL_RGB5, size, size, 0, GL_RGB, GL_FLOAT, nullptr);
    EXPECT_EQ(Level(0, GL_PROXY_TEXTURE_2D).width, expected);
    EXPECT_EQ(Level(0, GL_PROXY_TEXTURE_2D).image, nullptr);
  }
}

// Each fetch gives the whole texel as its base format makes it RGBA: a format without colour reads black and one
// without alpha opaque, whatever the buffer that it fetches into held.
TEST_F(TextureImages, EveryFormatFetchesWhatItWasGiven) {
  // Set for the float, 16-bit and ten-bit rows. The test of unsized formats leaves this trait
  // alone and gets an eight-bit code for GL_RGBA16.
  ctx().textureTraits->wideTexelFormats = true;
  const Color given{0.8f, 0.4f, 0.2f, 1.0f};
  // Lies outside the range of the expected colours, so a channel that the fetch leaves unwritten
  // fails the comparison.
  constexpr float kKept = -7;
  const Color rgb{0.8f, 0.4f, 0.2f, 1}, luminance{0.8f, 0.8f, 0.8f, 1}, withAlpha{0.8f, 0.8f, 0.8f, 1};
  // Luminance and intensity both take the red channel, 0.8, but intensity repeats it in alpha,
  // where luminance reads 1.
  const Color alpha{0, 0, 0, 1}, intensity{0.8f, 0.8f, 0.8f, 0.8f};
  const struct {
    GLenum internalFormat;
    TexelFormatCode code;
    Color expected;
  } cases[] = {
      {1, TEXEL_L8, luminance},
      {GL_ALPHA, TEXEL_A8, alpha},
      {GL_INTENSITY, TEXEL_I8, intensity},
      {2, TEXEL_LA8, withAlpha},
      {GL_RGB5, TEXEL_RGB565, rgb},
      {GL_RGBA4, TEXEL_ARGB4444, given},
      {GL_RGB5_A1, TEXEL_ARGB1555, given},
      {GL_RGBA, TEXEL_RGBA8, given},
      {GL_RGB, TEXEL_RGBX8, rgb},
      {GL_COMPRESSED_RGB, TEXEL_DXT1, given},
      {GL_RGBA4_S3TC, TEXEL_DXT3, given},
      {GL_COMPRESSED_RGBA, TEXEL_DXT5, given},
      {GL_RGBA_FLOAT32_ZRV, TEXEL_BGRA32F, given},
      {GL_LUMINANCE_ALPHA_FLOAT32_ZRV, TEXEL_LA32F, withAlpha},
      {GL_RGB16, TEXEL_BGRX16, rgb},
      {GL_ALPHA12, TEXEL_A16, alpha},
      {GL_RGB_FLOAT16_ZRV, TEXEL_BGRX16F, rgb},
      {GL_INTENSITY_FLOAT16_ZRV, TEXEL_I16F, intensity},
      {GL_RGB10_A2, TEXEL_A2RGB10, given},
  };
  // With a border, of a size that is no whole number of blocks; only the last slice has the colour.
  std::vector<Color> volume(3 * 3 * 3);
  std::fill(volume.begin() + 18, volume.end(), given);
  for (const auto& row : cases) {
    glTexImage3DEXT(GL_TEXTURE_3D, 0, row.internalFormat, 3, 3, 3, 1, GL_RGBA, GL_FLOAT, volume.data());
    const TextureLevel& level = Level(0, GL_TEXTURE_3D);
    ASSERT_EQ(level.texelCode, row.code);
    Color texel{kKept, kKept, kKept, kKept};
    // Coordinates count from the inside of the border. With one inner texel they run from -1 to 1,
    // so this is a corner of the volume, in the border and in the coloured slice.
    level.fetchProc(level, Bound(GL_TEXTURE_3D), 1, 1, -1, texel);
    // The tolerance leaves room for narrow channels: 0.4 in five bits becomes 12/31, about 0.387.
    EXPECT_THAT(texel, ::testing::Pointwise(::testing::FloatNear(0.03f), row.expected)) << row.code;
  }
}

// What is read, specified and read again comes out the same, from a buffer that ends with the image's last byte.
TEST_F(TextureImages, EveryClientFormatAndTypeSurvivesTheRoundTrip) {
  constexpr int kWidth = 5, kHeight = 3, kSkip = 2;
  constexpr GLenum kTarget = GL_TEXTURE_RECTANGLE;
  // The picture is exactly as wide as the limit allows. The target is a rectangle because 5 by 3
  // are no powers of two, and GL_TEXTURE_2D refuses such sizes.
  ctx().limits->maxRectangleTextureSize = kWidth;
  Texels picture;
  // No channel wraps in its byte: at the last texel, i = 14, red is 238, green 124 and alpha 222.
  for (uint8_t i = 0; i < kWidth * kHeight; ++i)
    picture.push_back({uint8_t(17 * i), uint8_t(250 - 9 * i), 99, uint8_t(40 + 13 * i)});

  // The skipped images must have no effect on a two-dimensional image; the buffers below have no
  // room for them.
  gl::PixelStoreState store{.rowLength = kWidth + kSkip, .skipRows = 1, .skipPixels = kSkip, .skipImages = 9};
  for (const GLenum format : {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA, GL_RGB, GL_BGR, GL_RGBA, GL_BGRA, GL_ABGR_EXT,
                              GL_LUMINANCE, GL_LUMINANCE_ALPHA}) {
    for (const GLenum type :
         {GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT, GL_INT, GL_UNSIGNED_INT, GL_FLOAT,
          GL_UNSIGNED_BYTE_3_3_2, GL_UNSIGNED_BYTE_2_3_3_REV, GL_UNSIGNED_SHORT_5_6_5, GL_UNSIGNED_SHORT_5_6_5_REV,
          GL_UNSIGNED_SHORT_4_4_4_4, GL_UNSIGNED_SHORT_4_4_4_4_REV, GL_UNSIGNED_SHORT_5_5_5_1,
          GL_UNSIGNED_SHORT_1_5_5_5_REV, GL_UNSIGNED_INT_8_8_8_8, GL_UNSIGNED_INT_8_8_8_8_REV,
          GL_UNSIGNED_INT_10_10_10_2, GL_UNSIGNED_INT_2_10_10_10_REV}) {
      // A packed type goes only with a format of as many components, so 5_6_5 is tried with GL_RGB
      // and GL_BGR but not with GL_RGBA. GL_FLOAT is not packed, so passing it asks for the
      // format's own count.
      const int fields = gl::PixPackedFieldCount(type);
      if (fields && fields != gl::PixComponentCount(format, GL_FLOAT)) continue;
      // The previous pair left its store here. The picture is tightly packed, so reading it with
      // skips and a row length of 7 would run past its 15 texels.
      ctx().pixel->unpack = {};
      Define(0, GL_RGBA8, kWidth, kHeight, picture, kTarget);

      // Swapping alternates while the alignment goes round 2, 4 and 8, so six tested pairs in a
      // row meet all six combinations. Stepping after the continue keeps skipped pairs from using
      // one up.
      store.swapBytes = !store.swapBytes;
      store.alignment = store.alignment == 8 ? 2 : 2 * store.alignment;
      ctx().pixel->pack = ctx().pixel->unpack = store;
      const int rowBytes = store.rowLength * gl::PixComponentCount(format, type) * gl::PixTypeSize(type);
      // One skipped row and two image rows take three aligned strides; the last row ends unpadded
      // at pixel 2 + 5 = 7. GL_RGB in bytes has rows of 21, so at an alignment of 8 the buffer is
      // 3 * 24 + 21 = 93 bytes.
      std::vector<uint8_t> first(kHeight * AlignUp(rowBytes, store.alignment) + rowBytes), second = first;
      glGetTexImage(kTarget, 0, format, type, first.data());
      // Both buffers start as zeros, so without this a read that wrote nothing would pass the
      // final comparison.
      ASSERT_NE(first, second);
      // The picture cannot serve as the reference, since a format like GL_RED drops part of it.
      // Whatever the first read kept must come back unchanged.
      glTexImage2D(kTarget, 0, GL_RGBA8, kWidth, kHeight, 0, format, type, first.data());
      glGetTexImage(kTarget, 0, format, type, second.data());
      ASSERT_EQ(first, second) << std::hex << format << " " << type;
    }
  }
}

TEST_F(TextureImages, UnsizedFormatsFollowTheClientTheBufferAndTheChip) {
  const auto choose = [&](GLenum internalFormat, GLenum type = GL_UNSIGNED_BYTE) {
    GLenum base = 0;
    return TexChooseTexelFormat(ctx(), internalFormat, type, base)->code;
  };
  ctx().textureTraits->texelOrderBgra = true;
  // The client's type does not always decide: 5_6_5 still gets an RGB image eight bits a channel,
  // while 5_5_5_1 gets an RGBA one the matching narrow code.
  EXPECT_EQ(choose(GL_RGB, GL_UNSIGNED_SHORT_5_6_5), TEXEL_BGRX8);
  EXPECT_EQ(choose(GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1), TEXEL_ARGB1555);
  EXPECT_EQ(choose(GL_RGBA16), TEXEL_BGRA8);
  ctx().channelFormat->colorBits = 16;
  // Without compression a generic compressed format falls back to a plain one, but GL_RGBA_S3TC
  // stays compressed.
  ctx().textureSettings->textureCompression = false;
  EXPECT_EQ(choose(GL_COMPRESSED_RGBA), TEXEL_ARGB4444);
  EXPECT_EQ(choose(GL_RGBA_S3TC), TEXEL_DXT5);
}

TEST_F(TextureImages, SubImagesReachIntoTheBorderAndNoFurther) {
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 3, 3, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  const Texels two = WithReds({1, 2});
  // The border leaves an inner size of 1x1 and valid coordinates from -1 to 1. Starting at x = -1,
  // y = 1, the two texels become entries 6 and 7 of the nine that Read returns with the border.
  glTexSubImage2D(GL_TEXTURE_2D, 0, -1, 1, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE, two.data());
  // -2 starts before the border, 1 with a width of 2 ends beyond it, and INT32_MAX plus the width
  // does not fit 32 bits, so the bound must hold without wrapping.
  for (const int x : {-2, 1, INT32_MAX}) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, 0, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE, two.data());
    EXPECT_EQ(TakeError(), GL_INVALID_VALUE);
  }
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, two.data());
  EXPECT_EQ(TakeError(), GL_INVALID_OPERATION);
  EXPECT_THAT(Reds(Read()), ElementsAre(0, 0, 0, 0, 0, 0, 1, 2, 0));

  glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA8, 4, 1, GL_RGBA, GL_UNSIGNED_BYTE, WithReds({5, 6, 7, 8}).data());
  glTexSubImage1D(GL_TEXTURE_1D, 0, 1, 2, GL_RGBA, GL_UNSIGNED_BYTE, two.data());
  EXPECT_THAT(Reds(Read(0, GL_TEXTURE_1D)), ElementsAre(5, 6, 1, 2));
}

TEST_F(TextureImages, ASubImageIsCheckedAgainstItsOwnCubeFace) {
  Fill(0, GL_RGBA8, 1, kOpaqueRed, GL_TEXTURE_CUBE_MAP_POSITIVE_X);
  Fill(0, GL_RGBA8, 4, kOpaqueRed, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z);
  // A size of 4 would fit the negative Z face but not this one of 1x1. The refused size comes
  // first and the fitting one then turns the face blue.
  for (const auto& [size, error] : {std::pair{4, GL_INVALID_VALUE}, {1, GL_NO_ERROR}}) {
    glTexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, 0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE,
                    Texels(16, kOpaqueBlue).data());
    EXPECT_EQ(TakeError(), error);
  }
  EXPECT_THAT(Read(0, GL_TEXTURE_CUBE_MAP_POSITIVE_X), Each(kOpaqueBlue));
  EXPECT_THAT(Read(0, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z), Each(kOpaqueRed));
}

TEST_F(TextureImages, CompletenessCoversEveryLevelThatIsSampled) {
  Fill(0, GL_RGBA8, 8, kOpaqueRed);
  Fill(1, GL_RGBA8, 4, kOpaqueRed);
  // Level 2 has no image, so the chain is complete only once the maximum level stops before it.
  for (const auto& [maxLevel, complete] : {std::pair{2, false}, {1, true}}) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, maxLevel);
    EXPECT_EQ(IsComplete(), complete);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 12);
  EXPECT_FALSE(Bound().mipmapComplete);
  EXPECT_FALSE(IsComplete());

  glTexImage3DEXT(GL_TEXTURE_3D, 0, GL_ALPHA, 1, 1, 2, 0, GL_ALPHA, GL_FLOAT, nullptr);
  EXPECT_FALSE(TexIsFaceComplete(ctx(), Bound(GL_TEXTURE_3D), 0));
  glTexImage3DEXT(GL_TEXTURE_3D, 1, GL_ALPHA, 1, 1, 1, 0, GL_ALPHA, GL_FLOAT, nullptr);
  // Completeness also depends on the unit in the last argument. The alpha chain now has both its
  // levels, yet unit 0 refuses it in GL_DECAL while unit 1, with its environment untouched,
  // accepts it.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  EXPECT_FALSE(TexIsFaceComplete(ctx(), Bound(GL_TEXTURE_3D), 0));
  EXPECT_TRUE(TexIsFaceComplete(ctx(), Bound(GL_TEXTURE_3D), 1));

  // GL_LINEAR samples no further levels, so only the agreement of the faces counts. Face 2 is
  // positive Y, the one given another size and then put right.
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  for (int face = 0; face < 6; ++face)
    Fill(0, GL_RGB8, face == 2 ? 4 : 2, kOpaqueRed, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face);
  EXPECT_FALSE(TexIsCubeMapComplete(ctx(), Bound(GL_TEXTURE_CUBE_MAP), 0));
  Fill(0, GL_RGB8, 2, kOpaqueRed, GL_TEXTURE_CUBE_MAP_POSITIVE_Y);
  EXPECT_TRUE(TexIsCubeMapComplete(ctx(), Bound(GL_TEXTURE_CUBE_MAP), 0));
}

TEST_F(TextureImages, GeneratedLevelsAreBoxFilteredWhateverThePixelState) {
  for (const GLenum target : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D})
    glTexParameteri(target, GL_GENERATE_MIPMAP, GL_TRUE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 2);
  // In 2D the first pair of columns averages (0 + 40 + 0 + 40) / 4 = 20 and the second 560 / 4 =
  // 140, and these give 80. The 3D image merges its slices in pairs: 240 / 4 = 60 and 400 / 4 =
  // 100. In 1D the outer 0 and 40 are border and are carried over, while the inner 40, 80, 120, 0
  // give 60 and 60.
  const Texels eight = WithReds({0, 40, 80, 120, 0, 40, 160, 200});
  Define(0, GL_RGBA8, 4, 2, eight);
  glTexImage3DEXT(GL_TEXTURE_3D, 0, GL_RGBA8, 1, 2, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, eight.data());
  glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA8, 6, 1, GL_RGBA, GL_UNSIGNED_BYTE, eight.data());

  // Set after the images are specified, so it can disturb only the generation. A filter that went
  // through the pixel transfer would give reds of 0.
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 1000);
  glPixelTransferf(GL_RED_SCALE, 0.0f);
  for (const GLenum target : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D}) {
    EXPECT_TRUE(TexIsFaceComplete(ctx(), Bound(target), 0));
    Bound(target).prepareProc(ctx(), Bound(target));
  }
  EXPECT_THAT(Reds(Read(1)), ElementsAre(20, 140));
  EXPECT_THAT(Reds(Read(2)), ElementsAre(80));
  EXPECT_THAT(Reds(Read(1, GL_TEXTURE_3D)), ElementsAre(60, 100));
  EXPECT_THAT(Reds(Read(1, GL_TEXTURE_1D)), ElementsAre(0, 60, 60, 40));
}

TEST_F(TextureImages, EachCubeFaceGeneratesItsOwnLevels) {
  TextureObject& cube = Bound(GL_TEXTURE_CUBE_MAP);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_GENERATE_MIPMAP, GL_TRUE);
  const auto shade = [](int face) { return Rgba8{uint8_t(40 * face), 0, 0, 255}; };
  for (int face = 0; face < 6; ++face) Fill(0, GL_RGBA8, 4, shade(face), GL_TEXTURE_CUBE_MAP_POSITIVE_X + face);
  // Only level 0 of this face is replaced, so blue at level 2 shows that its levels come from the
  // newest texels and not from the first Fill.
  glTexSubImage2D(GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE,
                  Texels(16, kOpaqueBlue).data());
  ASSERT_TRUE(TexIsCubeMapComplete(ctx(), cube, 0));
  cube.prepareProc(ctx(), cube);
  for (int face = 0; face < 6; ++face) {
    const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
    EXPECT_THAT(Read(2, target), Each(target == GL_TEXTURE_CUBE_MAP_NEGATIVE_Y ? kOpaqueBlue : shade(face))) << face;
  }
}

TEST_F(TextureImages, AveragesTellWhetherTheLevelsLookAlike) {
  ctx().textureSettings->averageColors = 1;
  // The reds sum to 242, and 242 / 4 = 60.5 is expected as 60: the average rounds down.
  Define(0, GL_RGBA8, 2, 2, WithReds({0, 41, 80, 121}));
  EXPECT_EQ(Level().averageColor, (Rgba8{60, 0, 0, 255}));
  // Against the average of 60, a difference of 7 still counts as alike and 8 does not.
  for (const auto& [red, agree] : {std::pair{uint8_t{67}, true}, {68, false}}) {
    Define(1, GL_RGBA8, 1, 1, WithReds({red}));
    EXPECT_TRUE(IsComplete());
    EXPECT_EQ(Bound().levelColorsAgree, agree);
  }
}

}  // namespace
}  // namespace zrv::test
