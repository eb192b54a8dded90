// The alignment of third-generation texture levels, their sizes, pitches and slices, and the levels of textures that
// live in drawable buffers.
#include <gmock/gmock.h>

#include <array>

#include "opengl/layers/g3/surface/tiling.h"
#include "opengl/layers/g3/texture/tex_layout.h"
#include "opengl/layers/g3/texture/tex_words_of.h"
#include "opengl/state/texel_format_code.h"
#include "opengl/state/texture_target.h"
#include "tests/support/gl_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using namespace gl::g3;

// An offset word holds the micro tiling in bits 3-4 (1 for micro, 2 for square) and the macro
// tiling in bit 2. The constants can therefore be joined: micro and macro together make 0xC.
constexpr uint32_t kMicroWord = 1u << 3;
constexpr uint32_t kSquareWord = 2u << 3;
constexpr uint32_t kMacroWord = 1u << 2;

// A texture of one face whose levels are made from the base level's size.
struct Texture {
  // The object points at this struct's own data, storage and pointers, so a Texture must stay
  // where it was built: a copy's object would still lead to the first one's members.
  Texture(TextureTarget target, TexelFormatCode code, int bytesPerTexel, int width, int height, int levels,
          uint32_t offsetWord, int depth = 1) {
    object.targetIndex = target;
    object.layerData = &data;
    object.levels = pointers.data();
    object.levelCount = levels;
    data.offsetWord = offsetWord;
    for (int i = 0; i < levels; ++i) {
      // Every level starts with the base level's word. A test whose small levels are tiled
      // differently overwrites the entries below the base itself.
      data.levelOffsetWords[i] = offsetWord;
      TextureLevel& level = storage[i];
      // No side falls below 1, so a 64 x 64 x 4 texture of 7 levels ends at 1 x 1 x 1, with depths
      // 4, 2 and then 1.
      level.width = std::max(width >> i, 1);
      level.height = std::max(height >> i, 1);
      level.depth = std::max(depth >> i, 1);
      level.texelCode = code;
      level.bytesPerTexel = bytesPerTexel;
      // The compressed formats take their bits from the code, because some rows pass 0 as their
      // bytes per texel.
      level.bitsPerTexel = code == TEXEL_DXT1 ? 4 : IsS3tc(code) ? 8 : bytesPerTexel * 8;
      pointers[i] = &level;
    }
  }

  TextureObject object;
  G3TextureData data;
  std::array<TextureLevel, g3::kTextureLevels> storage{};
  std::array<TextureLevel*, g3::kTextureLevels> pointers{};
};

// The procedures ask for a context, as their slots do, and use none of it.
class G3TextureLayout : public GlTest {
 protected:
  // A size that the procedure leaves unwritten comes back as -1, the pair that the row with 3 in
  // bits 3-4 expects.
  std::pair<int, int> Layout(const Texture& texture) {
    int width = -1;
    int height = -1;
    G3GetTextureLayout(ctx(), texture.object, *texture.object.levels[0], width, height);
    return {width, height};
  }
};

TEST_F(G3TextureLayout, AlignsBlocksByTilingAndFormat) {
  struct Row {
    uint32_t word;
    TexelFormatCode code;
    int bytes;
    std::pair<int, int> alignment;
  };
  // Without tiling the width makes a row of 32 bytes: 16 texels of DXT1 are 4 blocks of 8 bytes,
  // and 16 of RGB565 are 2 bytes each. A micro tile holds 32 bytes in all, such as 8 x 4 x 1, 8 x
  // 2 x 2, 4 x 2 x 4 or 2 x 2 x 8.
  for (const Row& row : {Row{0, TEXEL_DXT1, 0, {16, 4}},
                         {0, TEXEL_DXT5, 0, {8, 4}},
                         {0, TEXEL_RGB565, 2, {16, 1}},
                         {kMicroWord, TEXEL_DXT1, 0, {8, 8}},
                         {kMicroWord, TEXEL_DXT3, 0, {8, 4}},
                         {kMicroWord, TEXEL_L8, 1, {8, 4}},
                         {kMicroWord, TEXEL_RGB565, 2, {8, 2}},
                         {kMicroWord, TEXEL_BGRA8, 4, {4, 2}},
                         {kMicroWord | kMacroWord, TEXEL_BGRA16, 8, {2, 2}},
                         {kSquareWord, TEXEL_DXT1, 0, {4, 4}},
                         {kSquareWord, TEXEL_BGRA8, 4, {4, 4}},
                         {3u << 3, TEXEL_BGRA8, 4, {-1, -1}}}) {
    const Texture texture(kTexture2D, row.code, row.bytes, 64, 64, 1, row.word);
    EXPECT_EQ(Layout(texture), row.alignment) << "word " << row.word << ", code " << row.code;
  }
}

TEST_F(G3TextureLayout, PitchesFollowTheTiling) {
  struct Row {
    uint32_t word;
    uint32_t pitch;
  };
  // A row of 100 texels takes 200 bytes. Linear rows round up to 32 bytes, giving 224; micro tiles
  // are 8 texels or 16 bytes wide, giving 208; square tiles are 8 bytes wide, and 200 already
  // fits. A macro tile is 8 such units wide, so all three macro cases reach 256.
  for (const Row& row : {Row{0, 224},
                         {kMicroWord, 208},
                         {kSquareWord, 200},
                         {kMacroWord, 256},
                         {kMacroWord | kMicroWord, 256},
                         {kMacroWord | kSquareWord, 256}}) {
    EXPECT_EQ(G3ComputeTexturePitch(100, 2, TEXEL_RGB565, row.word), row.pitch) << "word " << row.word;
  }
  // For a compressed format the width counts blocks: 100 of 16 bytes make 1600, already a multiple
  // of 32.
  EXPECT_EQ(G3ComputeTexturePitch(100, 16, TEXEL_DXT5, kMicroWord), 1600u) << "micro-tiled DXT3/5 rows are linear";
}

TEST_F(G3TextureLayout, SizesCountEveryLevelOfEveryFace) {
  const Texture one(kTexture2D, TEXEL_BGRA8, 4, 1, 1, 1, kMicroWord);
  EXPECT_EQ(G3ComputeTextureSize(ctx(), const_cast<TextureObject&>(one.object)), 32u) << "one block of 4 x 2";

  Texture chain(kTexture2D, TEXEL_BGRA8, 4, 64, 64, 7, 0);
  const uint32_t linear = G3ComputeTextureSize(ctx(), chain.object);
  // 64, 32, 16, 8 wide at their own sizes, then 4, 2 and 1 wide levels padded to 8 x 1 texels.
  EXPECT_EQ(linear, (64 * 64 + 32 * 32 + 16 * 16 + 8 * 8 + 8 * 4 + 8 * 2 + 8 * 1) * 4u);
  // Levels outside the base and maximum levels take no memory: levels 0 and 1 need 20480 bytes,
  // and level 1 alone needs 4096.
  chain.object.maxLevel = 1;
  EXPECT_EQ(G3ComputeTextureSize(ctx(), chain.object), (64 * 64 + 32 * 32) * 4u);
  chain.object.baseLevel = 1;
  EXPECT_EQ(G3ComputeTextureSize(ctx(), chain.object), 32 * 32 * 4u);

  // The struct describes one face only, so the factor of six has to come from the target.
  Texture cube(kTextureCubeMap, TEXEL_BGRA8, 4, 16, 16, 1, 0);
  EXPECT_EQ(G3ComputeTextureSize(ctx(), cube.object), 6 * 16 * 16 * 4u);
  // Level 1 is 16 x 16 x 2, and its rows of 16 bytes are padded to 32, so the sum is 4096 + 1024
  // bytes.
  Texture volume(kTexture3D, TEXEL_L8, 1, 32, 32, 2, 0, 4);
  EXPECT_EQ(G3ComputeTextureSize(ctx(), volume.object), 32 * 32 * 4 + 32 * 16 * 2u);
}

// A level is written at its pitch and in whole macro tiles, so it takes at least that much memory.
TEST_F(G3TextureLayout, RectanglesAndMacroTiledLevelsAreSizedByThePitchAndTilesTheyAreWrittenWith) {
  Texture rectangle(kTextureRectangle, TEXEL_RGB565, 2, 100, 3, 1, kMacroWord);
  EXPECT_EQ(G3ComputeTextureSize(ctx(), rectangle.object), 256u * 8) << "one row of 8-row macro tiles";
  // With 4-byte texels a macro tile of micro tiles is 8 x 4 = 32 texels wide and 8 x 2 = 16 rows
  // high, so 66 x 66 grows to 96 x 80.
  Texture bordered(kTexture2D, TEXEL_BGRA8, 4, 66, 66, 1, kMacroWord | kMicroWord);
  EXPECT_EQ(G3ComputeTextureSize(ctx(), bordered.object), 96u * 4 * 80);
}

TEST_F(G3TextureLayout, SlicesOfAVolumeLevelFollowOneAnother) {
  Texture volume(kTexture3D, TEXEL_L8, 1, 16, 8, 1, 0, 4);
  // Slice offsets count from the level's place in video memory. Rows of 16 bytes are padded to 32,
  // so each slice takes 256 bytes and slice 3 lies at 0x1300.
  volume.storage[0].videoOffset = 0x1000;
  EXPECT_EQ(G3ComputeSliceOffset(ctx(), volume.object, 0, 0), 0x1000u);
  EXPECT_EQ(G3ComputeSliceOffset(ctx(), volume.object, 0, 3), 0x1000u + 3 * 32 * 8);
}

// The levels below a macro tile lose the base level's macro tiling: their slices lie as far apart as the upload steps,
// and the texture's size is the sum of those steps.
TEST_F(G3TextureLayout, SmallLevelsOfAMacroTiledVolumeAreSteppedAndSizedByTheirOwnTiling) {
  Texture volume(kTexture3D, TEXEL_BGRA8, 4, 64, 64, 7, kMacroWord, 4);
  // Each level's own word decides its tiling. Were the macro bit left in these, the small levels
  // would be padded to whole macro tiles and the sums below would not hold.
  for (int i = 1; i < 7; ++i) volume.data.levelOffsetWords[i] = 0;
  volume.storage[1].videoOffset = 0x20000;
  int width = 0;
  int height = 0;
  G3GetTextureLayout(ctx(), volume.object, volume.storage[0], width, height);
  EXPECT_EQ(G3LevelStepBytes(volume.storage[1], width, height), 32 * 32 * 4u);
  EXPECT_EQ(G3ComputeSliceOffset(ctx(), volume.object, 1, 1), 0x20000u + 32 * 32 * 4);
  // The depths are 4, 2 and then 1, so level 0 counts four slices and level 1 two; the whole comes
  // to 75232 bytes.
  EXPECT_EQ(G3ComputeTextureSize(ctx(), volume.object),
            (64 * 64 * 4 + 32 * 32 * 2 + 16 * 16 + 8 * 8 + 8 * 4 + 8 * 2 + 8 * 1) * 4u);
}

TEST(G3SurfaceLayout, MacroTilingSurvivesOnlyOnLevelsLargerThanATile) {
  const G3SurfaceShape shape{.bytesPerPixel = 4, .tiling = kG3MacroTiled | kG3MicroTiled, .mipmapped = true};
  Texture texture(kTexture2D, TEXEL_BGRA8, 4, 64, 64, 7, 0);
  texture.data.levelOffsetWords.fill(0x3);  // bits 0-1 are not the layout's
  ASSERT_TRUE(G3LayoutTextureLevels(shape, texture.object, 0x10000));

  uint32_t offset = 0x10000;
  for (int level = 0; level < 7; ++level) {
    const uint32_t word = texture.data.levelOffsetWords[level];
    EXPECT_EQ(word & 0x3, 0x3u);
    // The offset shares its word with the tiling and bits 0-1, so the low five bits are cleared
    // before comparing; this works because every level starts at a multiple of 32.
    EXPECT_EQ(word >> 5 << 5, offset) << "level " << level;
    EXPECT_EQ(texture.storage[level].videoOffset, offset);
    EXPECT_EQ((word >> 3) & 3, 1u) << "micro tiling stays";
    // A macro tile here is 32 x 16 texels: the 64 and 32 wide levels keep the bit, and the 16 wide
    // level is the first to lose it.
    EXPECT_EQ((word >> 2) & 1, level < 2 ? 1u : 0u) << "level " << level;
    const uint32_t side = std::max(64u >> level, 1u);
    // Small levels are still padded to one micro tile of 4 x 2 texels, or 32 bytes. Level 1 starts
    // at 0x14000, level 2 at 0x15000, and the whole chain takes 21888 bytes.
    offset += std::max(side, 4u) * std::max(side, 2u) * 4;
  }
  EXPECT_EQ(texture.data.offsetWord, texture.data.levelOffsetWords[0]);
  EXPECT_EQ(G3ComputeSurfaceSize(shape, 64, 64), offset - 0x10000);
}

TEST(G3SurfaceLayout, CubeLevelsHoldSixFacesAndNeverMacroTiles) {
  const G3SurfaceShape shape{.bytesPerPixel = 4, .tiling = kG3MacroTiled, .mipmapped = true, .cubeMap = true};
  const G3SurfaceLevel level = G3ComputeSurfaceLayout(shape, 64, 64, 1);
  EXPECT_EQ(level.flags & kG3MacroTiled, 0u);
  // All six faces of level 0 come before level 1, whose own faces then follow one another: face 5
  // starts 5 x 4096 bytes into the level.
  EXPECT_EQ(level.offset, 6 * 64 * 64 * 4u);
  EXPECT_EQ(level.faceBytes, 32 * 32 * 4u);
  EXPECT_EQ(level.faceOffsets[5], level.offset + 5 * level.faceBytes);
  EXPECT_EQ(level.width, 32u);

  const G3SurfaceShape plain{.bytesPerPixel = 4, .tiling = kG3MacroTiled};
  EXPECT_EQ(G3ComputeSurfaceLayout(plain, 64, 64, 0).width, 64u) << "macro tiles of 8 x 8 units of 8 x 1";
  EXPECT_EQ(G3ComputeSurfaceSize(plain, 64, 64), 64 * 64 * 4u) << "the one level of a drawable without mipmaps";
}

}  // namespace
}  // namespace zrv::test
