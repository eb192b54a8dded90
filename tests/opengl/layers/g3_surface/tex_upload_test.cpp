// Loading a third-generation texture level: host-data blits in the context's stream, or the processor's stores in the
// chip's tiling.
#include <gmock/gmock.h>

#include <cstring>
#include <optional>
#include <vector>

#include <functional>

#include "opengl/frontend/hardware_layers.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/layers/g3/state/attach.h"
#include "opengl/layers/g3/surface/tiling.h"
#include "opengl/layers/g3/texture/tex_layout.h"
#include "opengl/layers/g3/texture/tex_upload.h"
#include "opengl/layers/g3/texture/tex_words_of.h"
#include "opengl/state/texel_format_code.h"
#include "opengl/state/texture_settings.h"
#include "tests/opengl/layers/g3_surface/stream_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using namespace gl::g3;

// One level of a texture, with its image and a stand-in for its video memory.
struct OneLevel {
  // The object keeps pointers to this struct's members, so it must not be copied or moved after
  // construction. The block from cardBlock gives the address for the engine, while the processor's
  // stores go to the separate video vector.
  OneLevel(TexelFormatCode code, int bytesPerTexel, int width, int height, uint32_t offsetWord,
           const std::function<uint32_t(uint32_t)>& cardBlock) {
    object.layerData = &data;
    object.levels = pointers.data();
    object.levelCount = 1;
    object.maxLevel = 0;
    data.levelOffsetWords[0] = offsetWord;
    level.width = width;
    level.height = height;
    level.texelCode = code;
    level.bytesPerTexel = bytesPerTexel;
    level.bitsPerTexel = code == TEXEL_DXT1 ? 4 : IsS3tc(code) ? 8 : bytesPerTexel * 8;
    // Compressed images are sized by bits, since their bytes per texel are 0: 64 x 64 of DXT1 take
    // 2048 bytes.
    const size_t bytes = IsS3tc(code) ? static_cast<size_t>(width) * height * level.bitsPerTexel / 8
                                      : static_cast<size_t>(width) * height * bytesPerTexel;
    image.resize(bytes);
    uint32_t state = 3;
    // A fixed seed gives the same varied bytes in every run, so a misplaced texel shows up in a
    // comparison and a failure can be repeated.
    for (std::byte& b : image) b = static_cast<std::byte>((state = state * 1664525 + 1013904223) >> 24);
    // The room beyond the image's own size takes the padding of pitches and macro tiles. The zeros
    // make a texel that was never stored differ from its nonzero source.
    video.assign(bytes * 4 + 65536, std::byte{0});
    level.image = image.data();
    level.videoOffset = cardBlock(static_cast<uint32_t>(video.size()));
    level.videoAddress = video.data();
    pointers[0] = &level;
  }

  TextureObject object;
  G3TextureData data;
  TextureLevel level;
  std::array<TextureLevel*, 1> pointers{};
  std::vector<std::byte> image;
  std::vector<std::byte> video;
};

class G3TextureLoad : public G3StreamTest {
 protected:
  // CardBlock is a protected member of the fixture, so OneLevel reaches it through this function.
  // The fixture keeps each block and frees it in TearDown.
  std::function<uint32_t(uint32_t)> Blocks() {
    return [this](uint32_t bytes) { return CardBlock(bytes); };
  }
  // Written flushes before and after the load, so the log holds the load's packets alone, joined
  // over all the buffers they took.
  PacketLog Load(OneLevel& one, int x, int y, int width, int height) {
    return Written([&] { G3LoadTextureLevel(*ctx, one.object, one.level, 0, x, y, width, height); });
  }
};

TEST_F(G3TextureLoad, ACompressedLevelGoesWholeAsRowsOfBlocks) {
  OneLevel one(TEXEL_DXT1, 0, 64, 64, 0, Blocks());
  // Only 4 x 4 texels at (8, 8) are asked for, yet the expectations below cover the whole level
  // from its origin.
  const PacketLog log = Load(one, 8, 8, 4, 4);
  ASSERT_FALSE(log.Malformed());
  EXPECT_EQ(log.Last(0x1393), 0xAu);
  EXPECT_EQ((log.Last(0x51B) >> 8) & 0xF, 4u) << "elements of 2 bytes";
  // Bits 8-11 were checked on their own above, so they are masked out on both sides here.
  EXPECT_EQ(log.Last(0x51B) & ~0xF00u, 0x53CC30FFu & ~0xF00u);
  EXPECT_EQ(log.Last(0x501), one.level.videoOffset);
  EXPECT_EQ(log.Last(0x502), 128u) << "16 blocks of 8 bytes, a multiple of 32";
  EXPECT_EQ(log.Last(0x5C0), 0u);
  EXPECT_EQ(log.Run(0x590, 4), (std::vector<uint32_t>{0, 64, 0, 16}));
  EXPECT_EQ(log.Last(0x50E), 0u) << "from the origin";
  EXPECT_EQ(log.Last(0x50F), 64u | 16u << 16) << "16 blocks of 4 elements, 16 block rows";
  // 16 block rows of 64 elements of 2 bytes are 2048 bytes, the whole image.
  EXPECT_EQ(Bytes(log.All(0x5F0), one.image.size()), one.image);
  EXPECT_EQ(log.Last(0xD0B), 5u);
  EXPECT_EQ(log.Last(0x1040), 0u);
}

TEST_F(G3TextureLoad, ARectangleGoesInChunksThatFitTheStream) {
  OneLevel one(TEXEL_BGRA8, 4, 2048, 16, 1u << 3 | 1u << 2, Blocks());  // micro- and macro-tiled
  const PacketLog log = Load(one, 0, 2, 2048, 12);
  ASSERT_FALSE(log.Malformed());
  EXPECT_EQ(log.Last(0x5C0), 3u);
  EXPECT_EQ(log.Last(0x502), 8192u);
  const std::vector<uint32_t> origins = log.All(0x50E);
  const std::vector<uint32_t> sizes = log.All(0x50F);
  ASSERT_GT(origins.size(), 1u) << "12 rows of 8192 bytes do not fit one stream";
  // Each chunk must start at the row where the one before it ended. The row sits in the upper half
  // of the origin and the height in the upper half of the size, so the sum runs from row 2 to row
  // 14 without gap or overlap.
  uint32_t row = 2;
  for (size_t chunk = 0; chunk < origins.size(); ++chunk) {
    EXPECT_EQ(origins[chunk], row << 16);
    EXPECT_EQ(sizes[chunk] & 0xFFFF, 2048u);
    row += sizes[chunk] >> 16;
  }
  EXPECT_EQ(row, 14u);
  const std::vector<std::byte> rows(one.image.begin() + 2 * 8192, one.image.begin() + 14 * 8192);
  EXPECT_EQ(Bytes(log.All(0x5F0), rows.size()), rows);
}

TEST_F(G3TextureLoad, ASubRectangleOfShortRowsSendsOnlyItsTexels) {
  OneLevel one(TEXEL_RGB565, 2, 64, 64, 2u << 3, Blocks());  // square tiles
  const PacketLog log = Load(one, 5, 7, 3, 2);
  EXPECT_EQ(log.Last(0x5C0), 6u);
  EXPECT_EQ(log.Last(0x50E), 5u | 7u << 16);
  EXPECT_EQ(log.Last(0x50F), 3u | 2u << 16);
  std::vector<std::byte> texels;
  // Texels 5 to 7 of rows 7 and 8 are 6 bytes a row; row 7 gives bytes 906 to 911 of the image.
  // The two rows must follow each other directly, 12 bytes in three words, with no padding of a
  // row to a whole word.
  for (int y = 7; y < 9; ++y) texels.insert(texels.end(), &one.image[(y * 64 + 5) * 2], &one.image[(y * 64 + 8) * 2]);
  EXPECT_EQ(Bytes(log.All(0x5F0), texels.size()), texels);
}

// The processor stores each texel where the tiled-address rule puts it, by the level's words.
TEST_F(G3TextureLoad, TheProcessorStoresTexelsInTheLevelsTiling) {
  struct Row {
    TexelFormatCode code;
    int bytes;
    uint32_t word;
    uint32_t tiling;
  };
  // The last field states the level's tiling again as flags for the address rule, so the expected
  // places do not come from the code that stored the texels.
  for (const Row& row : {Row{TEXEL_BGRA8, 4, 0, 0},
                         {TEXEL_BGRA8, 4, 1u << 3, kG3MicroTiled},
                         {TEXEL_BGRA8, 4, 1u << 3 | 1u << 2, kG3MicroTiled | kG3MacroTiled},
                         {TEXEL_RGB565, 2, 2u << 3, kG3SquareTiled},
                         {TEXEL_L8, 1, 1u << 2, kG3MacroTiled},
                         {TEXEL_RGBA32F, 16, 1u << 3, kG3MicroTiled}}) {
    // The setting is off for the 16-byte texels, and still no host data is expected of them: the
    // processor stores those without being told to.
    ctx->textureSettings->textureUploadByCpu = row.bytes <= 4;
    OneLevel one(row.code, row.bytes, 64, 32, row.word, Blocks());
    const PacketLog log = Load(one, 0, 0, 64, 32);
    EXPECT_EQ(log.Count(0x5F0), 0u) << "no host data";
    // The pitch comes back in bytes, but the address rule takes it in texels: 64 linear texels of
    // 4 bytes give 256 bytes, then 64 again.
    const uint32_t pitch = G3ComputeTexturePitch(64, row.bytes, row.code, row.word) / row.bytes;
    // One flag gathers all 2048 comparisons, so a wrong tiling is reported once per row of the
    // table.
    bool same = true;
    for (uint32_t y = 0; y < 32; ++y) {
      for (uint32_t x = 0; x < 64; ++x) {
        const uint32_t at = G3ComputeTiledAddress(0, row.bytes, pitch, row.tiling, x, y);
        same &= std::memcmp(&one.video[at], &one.image[(y * 64 + x) * row.bytes], row.bytes) == 0;
      }
    }
    EXPECT_TRUE(same) << "code " << row.code << ", word " << row.word;
  }
}

struct SliceLoad {
  int level;
  uint32_t offset;
  std::byte* image;
};
// The load procedure below captures nothing, so it leaves its records here. They outlive a test,
// hence the clear before the upload.
std::vector<SliceLoad> sliceLoads;

// Only the pending slices are sent, each at its own offset; the next level starts after all of this one's.
TEST_F(G3TextureLoad, AVolumeSendsItsPendingSlicesAndPlacesEachLevelAfterTheWholeOfTheLast) {
  OneLevel one(TEXEL_L8, 1, 16, 8, 0, Blocks());
  // The copy shares the first level's image and format; only its size is then made its own.
  TextureLevel second = one.level;
  std::array<TextureLevel*, 2> levels{&one.level, &second};
  one.object.levels = levels.data();
  one.object.levelCount = 2;
  one.object.maxLevel = 1;
  one.object.dimensions = 3;
  one.level.depth = 8;
  // The texels of one slice give the step through the image: slice 3 of level 0 starts 3 x 128
  // bytes in.
  one.level.texelCount2D = 16 * 8;
  second.width = 8;
  second.height = 4;
  second.depth = 4;
  second.texelCount2D = 8 * 4;
  for (TextureLevel* level : levels) {
    level->ResetDirtyRegion();
    level->loadProc = [](GlContext&, TextureObject&, TextureLevel& level, int index, int, int, int, int) {
      sliceLoads.push_back({index, level.videoOffset, level.image});
    };
  }
  // Slices 2 and 3 of the eight are left pending. This has to come after ResetDirtyRegion, which
  // marks the whole level.
  one.level.dirtyZ = 2;
  one.level.dirtyDepth = 2;
  sliceLoads.clear();
  G3UploadTextureImage(*ctx, one.object, {0x10000, nullptr});

  const uint32_t slice0 = 32 * 8;  // rows of 32 bytes, 8 rows
  const uint32_t slice1 = 32 * 4;
  ASSERT_EQ(sliceLoads.size(), 2u + 4u);
  // A slice of level 0 takes 256 bytes, so the two go to 0x10200 and 0x10300. Level 1 starts at
  // 0x10800, and its last slice of 128 bytes lies at 0x10980.
  EXPECT_EQ(sliceLoads[0].offset, 0x10000 + 2 * slice0);
  EXPECT_EQ(sliceLoads[1].offset, 0x10000 + 3 * slice0);
  EXPECT_EQ(sliceLoads[1].image, one.image.data() + 3 * 16 * 8);
  EXPECT_EQ(sliceLoads[2].offset, 0x10000 + 8 * slice0) << "after all eight slices, not after the last one sent";
  EXPECT_EQ(sliceLoads[5].offset, 0x10000 + 8 * slice0 + 3 * slice1);
  // The load procedure saw a different offset and image for each slice, so both must be back at
  // the level's start once the upload is done.
  EXPECT_EQ(one.level.videoOffset, 0x10000u);
  EXPECT_EQ(one.level.image, one.image.data());
  EXPECT_EQ(one.level.dirtyDepth, 8) << "the whole level is pending again";
  EXPECT_EQ(one.data.levelOffsetWords[1] & ~0x1Fu, 0x10000 + 8 * slice0);
  EXPECT_EQ(one.object.loadedLevelCount, 2);
}

}  // namespace
}  // namespace zrv::test
