// The words that a third-generation texture carries for the chip's sampler, as GL calls on a context set them.
#include <gmock/gmock.h>

#include <GL/glext.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "opengl/context/context.h"
#include "opengl/layers/g3/texture/tex_layout.h"
#include "opengl/layers/g3/texture/tex_words_of.h"
#include "opengl/state/layer_texture_slots.h"
#include "opengl/state/settings.h"
#include "opengl/state/texture_bindings.h"
#include "opengl/state/texture_layer_traits.h"
#include "opengl/state/texture_settings.h"
#include "opengl/state/texture_units.h"
#include "tests/opengl/layers/board_context.h"

namespace zrv::test {
namespace {

using namespace gl;

// Both ends count, so bits 4 to 6 of 0x50 give 5. A field must be narrower than 32 bits, as the
// shift that makes the mask is undefined at 32.
uint32_t Field(uint32_t word, int low, int high) { return (word >> low) & ((1u << (high - low + 1)) - 1); }

class G3TextureWords : public BoardContextTest {
 protected:
  G3TextureWords() : BoardContextTest(sim::Generation::kG3) {}
  void SetUp() override { Start(); }
  // A fresh context that reads the settings given, with a texture bound.
  void Start(std::initializer_list<std::pair<gl::Setting, int32_t>> settings = {}) {
    if (!booted_) Boot();
    booted_ = true;
    for (const auto& [setting, value] : settings) SetSetting(setting, value);
    OpenBoardContext();
    ASSERT_EQ(ctx().generation, 3);
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
  }

  // Looks up what is bound to the target on unit 0, so the helpers below follow the latest
  // glBindTexture.
  TextureObject& Bound(TextureTarget target = kTexture2D) { return *ctx().textureBindings->boundTextures[0][target]; }
  G3TextureData& Words(TextureTarget target = kTexture2D) { return G3Texture(Bound(target)); }
  uint32_t Filter() { return Words().filterWord; }

  void Image(int width, int height, GLenum internalFormat = GL_RGBA8, int level = 0) {
    const std::vector<uint32_t> texels(static_cast<size_t>(width) * height * 4);
    glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(internalFormat), width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data());
    // A failed ASSERT leaves only this helper, not the test that called it, so the checks after it
    // still run.
    ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  }

  GLuint name_ = 0;
  bool booted_ = false;
};

TEST_F(G3TextureWords, WrapModesTakeTheirCodes) {
  struct Row {
    GLenum mode;
    uint32_t st, r;
  };
  Image(4, 4);
  // With nearest filters both ways GL_CLAMP would take the code of GL_CLAMP_TO_EDGE, 2 instead of
  // 4, as the next test shows. A linear filter keeps every mode at its own code.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  // S and T share one set of codes, while R differs in the two mirrored clamps: 5 instead of 3,
  // and 7 instead of 5.
  for (const Row& row : {Row{GL_REPEAT, 0, 0},
                         {GL_MIRRORED_REPEAT, 1, 1},
                         {GL_CLAMP_TO_EDGE, 2, 2},
                         {GL_MIRROR_CLAMP_TO_EDGE_ZRV, 3, 5},
                         {GL_CLAMP, 4, 4},
                         {GL_MIRROR_CLAMP_ZRV, 5, 7},
                         {GL_CLAMP_TO_BORDER, 6, 6}}) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(row.mode));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(row.mode));
    // R goes through the layer's own procedure, not a GL call, and lands in bits 6-8 of the same
    // filter word as S and T.
    ctx().layerTextures->SetTextureWrapR(ctx(), Bound(), row.mode);
    EXPECT_EQ(Field(Filter(), 0, 2), row.st) << std::hex << row.mode;
    EXPECT_EQ(Field(Filter(), 3, 5), row.st) << std::hex << row.mode;
    EXPECT_EQ(Field(Filter(), 6, 8), row.r) << std::hex << row.mode;
  }
}

TEST_F(G3TextureWords, NearestClampSamplesToTheEdgeOnlyWhileBothFiltersAreNearest) {
  Image(4, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // The wrap mode is still GL_CLAMP, but its code is that of GL_CLAMP_TO_EDGE.
  EXPECT_EQ(Field(Filter(), 0, 2), 2u);
  EXPECT_EQ(Field(Filter(), 9, 12), 0x5u) << "nearest both ways";
  // Only the filter changes here. The wrap code can return to 4 only if a filter change works it
  // out again from the GL mode, not from the code already in the word.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  EXPECT_EQ(Field(Filter(), 0, 2), 4u) << "a linear filter brings the clamp back";
}

TEST_F(G3TextureWords, MinificationCodesTheFilterAndTheMipMode) {
  struct Row {
    GLenum filter;
    uint32_t bits11to14;
  };
  Image(4, 4);
  // Bits 11-12 hold the filter within a level (1 nearest, 2 linear) and bits 13-14 the choice of
  // level (0 none, 1 nearest, 2 linear). GL_LINEAR_MIPMAP_NEAREST is thus 2 + (1 << 2) = 6.
  for (const Row& row : {Row{GL_NEAREST, 0x1},
                         {GL_LINEAR, 0x2},
                         {GL_NEAREST_MIPMAP_NEAREST, 0x5},
                         {GL_LINEAR_MIPMAP_NEAREST, 0x6},
                         {GL_NEAREST_MIPMAP_LINEAR, 0x9},
                         {GL_LINEAR_MIPMAP_LINEAR, 0xA}}) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(row.filter));
    EXPECT_EQ(Field(Filter(), 11, 14), row.bits11to14) << std::hex << row.filter;
  }
}

TEST_F(G3TextureWords, FloatTexturesSampleNearestTexelsOfTheNearestLevel) {
  Start({{setting::kMaxAnisotropy, 8}});
  // This must be set before the image is defined, since the level's format and the unfilterable
  // flag are settled then.
  ctx().textureTraits->wideTexelFormats = true;  // as a board with float textures keeps them
  Image(4, 4, GL_RGBA32F_ARB);
  ASSERT_EQ(Words().unfilterableFlag, 1u);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  // 0x5 is nearest in both parts, although the call asked for linear in both, which would be 0xA.
  EXPECT_EQ(Field(Filter(), 11, 14), 0x5u);
  EXPECT_EQ(Field(Filter(), 9, 10), 1u) << "nearest magnification, even with anisotropy forced";
}

TEST_F(G3TextureWords, ForcedAnisotropyAppliesToTexturesWithoutTheirOwn) {
  Start({{setting::kMaxAnisotropy, 8}, {setting::kAnisoType, 1}});
  Image(4, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  // Code 3 replaces the linear code 2 in minification and, in bits 9-10, in magnification too. The
  // setting of 8 itself ends up as 3 in bits 21-23.
  EXPECT_EQ(Field(Filter(), 11, 12), 3u);
  // The filter asks to blend two levels, code 2, so the 1 here comes from the setting and not from
  // the GL call.
  EXPECT_EQ(Field(Filter(), 13, 14), 1u) << "mode 1 samples the nearest level";
  EXPECT_EQ(Field(Filter(), 21, 23), 3u);
  EXPECT_EQ(Field(Filter(), 9, 10), 3u);
}

TEST_F(G3TextureWords, LevelsCarryTheirSizeFormatAndCount) {
  Image(16, 8);
  const uint32_t size = Words().levelSizeWords[0];
  // Sizes are kept less one: 16 x 8 is stored as 15 and 7.
  EXPECT_EQ(Field(size, 0, 10), 15u);
  EXPECT_EQ(Field(size, 11, 21), 7u);
  EXPECT_EQ(Words().levelFormatWords[0] & 0x1FFFFF, 0x8860Cu) << "kept as 32-bit RGBA";
  // Fills the rest of the chain, 8 x 4, 4 x 2, 2 x 1 and 1 x 1, so that the texture has all 5
  // levels.
  for (int level = 1; level < 5; ++level) Image(std::max(16 >> level, 1), std::max(8 >> level, 1), GL_RGBA8, level);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 2);
  // The count is also kept less one, and it covers the levels above the new base as well: 4, not
  // 2.
  EXPECT_EQ(Field(Words().levelSizeWords[2], 26, 29), 4u) << "5 levels are allocated";
  // The words the sampler uses are those of the base level, so moving the base has to copy them
  // anew from that level's entries.
  EXPECT_EQ(Words().sizeWord, Words().levelSizeWords[2]);
  EXPECT_EQ(Words().formatWord, Words().levelFormatWords[2]);
}

TEST_F(G3TextureWords, ABaseLevelPastTheArraysIsReadAsTheLast) {
  Image(4, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 12);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  // GL accepts a base level of 12, but 11 is the last entry, so the index is limited before it is
  // used; without that the read would run past the array.
  EXPECT_EQ(Words().sizeWord, Words().levelSizeWords[11]);
}

TEST_F(G3TextureWords, MicroTilingIsSquareForSquare16BitLevels) {
  struct Row {
    int width, height;
    GLenum format;
    uint32_t tiling;
  };
  // The 16-bit format gets square tiles at 256 x 256 and plain micro tiles at 256 x 128. The
  // 32-bit format stays micro-tiled even when square, and 16-byte texels are not micro-tiled at
  // all.
  for (const Row& row :
       {Row{256, 256, GL_RGB5, 2}, {256, 128, GL_RGB5, 1}, {64, 64, GL_RGBA8, 1}, {16, 16, GL_RGBA32F_ARB, 0}}) {
    Start({{setting::kTextureMicroTiling, 1}, {setting::kTextureMacroTiling, 0}, {setting::kTextureCompression, 0}});
    ctx().textureTraits->wideTexelFormats = true;
    Image(row.width, row.height, row.format);
    EXPECT_EQ(Field(Words().levelOffsetWords[0], 3, 4), row.tiling) << row.width << " x " << row.height;
    EXPECT_EQ(Field(Words().levelOffsetWords[0], 2, 2), 0u);
  }
}

TEST_F(G3TextureWords, CubeMapsAreMarkedInEveryLevelAndNeverAsVolumes) {
  GLuint cube = 0;
  glGenTextures(1, &cube);
  glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
  const std::vector<uint32_t> texels(16);
  // The six face targets are consecutive values, so they can be counted through. Each face gets
  // levels 0 and 1 only.
  for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face) {
    glTexImage2D(face, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexImage2D(face, 1, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  }
  for (int level = 0; level < 2; ++level) {
    EXPECT_EQ(Field(Words(kTextureCubeMap).levelFormatWords[level], 25, 26), 2u) << "level " << level;
  }
  // Six faces of the whole chain, 4, 2 and 1 wide, micro-tiled as the settings have it by default: blocks of 4 x 2.
  ASSERT_EQ(Field(Words(kTextureCubeMap).offsetWord, 3, 4), 1u);
  // The 1 x 1 level counts although no image was given for it. The 2 x 2 and 1 x 1 levels are each
  // padded to 4 x 2, so a face takes 32 texels and the cube 768 bytes.
  EXPECT_EQ(G3ComputeTextureSize(ctx(), Bound(kTextureCubeMap)), 6u * (4 * 4 + 4 * 2 + 4 * 2) * 4);
}

TEST_F(G3TextureWords, BorderColoursAreConvertedToTheTexelFormat) {
  struct Row {
    GLenum format;
    uint32_t word;
  };
  const float color[] = {1.0f, 0.25f, 0.0f, 1.0f};  // A FF, R FF, G 3F, B 00
  // Fractions are cut off, not rounded: 0.25 x 255 = 63.75 gives 3F, and in six bits 0.25 x 63 =
  // 15.75 gives 15. The luminance format takes red as its luminance, and the float format keeps no
  // border colour.
  for (const Row& row : {Row{GL_RGBA8, 0xFF003FFF},
                         {GL_RGB5, (31u << 11) | (15u << 5)},
                         {GL_ALPHA8, 0xFF},
                         {GL_LUMINANCE8_ALPHA8, 0xFFFF},
                         {GL_RGBA32F_ARB, 0}}) {
    Start({{setting::kTextureCompression, 0}});
    ctx().textureTraits->wideTexelFormats = true;
    // The colour is set while the texture has no image and so no format. The word can only be
    // right if defining the level converts the stored colour.
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, color);
    Image(4, 4, row.format);
    EXPECT_EQ(Words().borderColorWord, row.word) << "converted when the level is defined, " << std::hex << row.format;
    const float other[] = {0.0f, 0.0f, 1.0f, 0.0f};
    // Another colour goes in between, so that setting the first again is a real change and must
    // bring back the same word.
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, other);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, color);
    EXPECT_EQ(Words().borderColorWord, row.word) << "and when the colour is set, " << std::hex << row.format;
  }
}

TEST_F(G3TextureWords, LodBiasIsKeptInThirtySecondsWithinTheChipsRange) {
  TextureEnvRecord& environment = ctx().textureUnits->units[0].env;
  // The word is the bias times 32: 0.75 gives 24. Beyond the range it stops at -512 and 510, so
  // -20 does not become -640, nor 20 become 640.
  for (const auto& [bias, word] : {std::pair{-20.0f, -512}, {0.75f, 24}, {20.0f, 510}, {-0.5f, -16}}) {
    environment.lodBias = bias;
    ctx().layerTextures->SetTextureLodBias(ctx(), environment);
    // The word is read as signed, since a negative bias is kept in two's complement.
    EXPECT_EQ(static_cast<int32_t>(environment.lodBiasWord), word) << bias;
  }
  // The sum is taken before scaling: (1.0 + 0.5) x 32 = 48.
  ctx().textureSettings->lodBiasSetting = 1.0f;
  environment.lodBias = 0.5f;
  ctx().layerTextures->SetTextureLodBias(ctx(), environment);
  EXPECT_EQ(static_cast<int32_t>(environment.lodBiasWord), 48) << "the setting adds to the unit's";
}

}  // namespace
}  // namespace zrv::test
