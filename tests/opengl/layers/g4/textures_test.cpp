// The fourth generation's texture records and the placement of a texture's levels in video memory.
#include "opengl/layers/g4/texture/textures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "opengl/context/context.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/validate/slots.h"
#include "opengl/state/layer_texture_slots.h"
#include "opengl/state/texel_format_code.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/texture_settings.h"
#include "opengl/state/texture_target.h"
#include "tests/support/gl_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

// These tests build a texture's level records by hand and check the sizes, codes and placements
// that the layer works out from them. MakeChain links the records to the texture, and the fixture
// owns both the records and the pointer arrays, which must outlive each use of the texture.
// MakeChain appends, so a test that calls it again has to clear both vectors first.
class G4Textures : public GlTest {
 protected:
  // A square chain of 32-bit levels down to one texel, in `faces` level arrays.
  void MakeChain(int size, TextureTarget target, int faces = 1) {
    texture.targetIndex = target;
    // A cube map's faces are numbered from 1 and entry 0 stays unused, so six faces make a count
    // of seven. A plain texture has its one chain in entry 0.
    texture.faceCount = faces == 1 ? 1 : faces + 1;
    texture.layerData = &data;
    for (int face = 0; face < faces; ++face) {
      // The array has room for the full number of levels, and the entries past the end of the
      // chain stay null.
      arrays.emplace_back(g4::kTextureLevels, nullptr);
      // The side halves down to 1, and the next half is 0, which ends the loop. 256 gives nine
      // levels.
      for (int level = 0, side = size; side >= 1; ++level, side /= 2) {
        TextureLevel& record = levels.emplace_back();
        record.width = record.height = side;
        record.depth = 1;
        record.bitsPerTexel = 32;
        record.bytesPerTexel = 4;
        record.texelCode = TEXEL_BGRA8;
        texture.levelCount = level + 1;
      }
    }
    // Pointers are handed out once every record is in place. The count starts at the first record,
    // so records left from an earlier chain would be taken instead of the new ones.
    size_t next = 0;
    for (int face = 0; face < faces; ++face) {
      for (int level = 0; level < texture.levelCount; ++level) arrays[face][level] = &levels[next++];
      texture.faceLevels[faces == 1 ? 0 : face + 1] = arrays[face].data();
    }
    texture.levels = faces == 1 ? arrays[0].data() : texture.faceLevels[1];
  }

  TextureObject texture;
  G4TextureData data;
  std::vector<std::vector<TextureLevel*>> arrays = [] {
    std::vector<std::vector<TextureLevel*>> a;
    a.reserve(6);
    return a;
  }();
  std::vector<TextureLevel> levels = [] {
    std::vector<TextureLevel> l;
    // Six chains of nine levels are 54 records, so the vector does not grow, and move them, while
    // the texture points to them.
    l.reserve(64);
    return l;
  }();
};

TEST_F(G4Textures, TiledChainsPackTheirSmallLevelsIntoOnePage) {
  ctx().textureSettings->textureMicroTiling = true;
  MakeChain(256, kTexture2D);
  // At four bytes a texel, the levels of 256, 128, 64 and 32 texels take the first four amounts.
  // The levels from 16 down to 1 share the last 4096.
  EXPECT_EQ(G4ComputeTextureSize(ctx(), texture), 262144u + 65536 + 16384 + 4096 + 4096);
  // Levels 0 to 2 remain, so there is neither a level of 32 nor a shared page.
  texture.maxLevel = 2;
  EXPECT_EQ(G4ComputeTextureSize(ctx(), texture), 262144u + 65536 + 16384);
}

TEST_F(G4Textures, ACubeMapTakesSixChains) {
  ctx().textureSettings->textureMicroTiling = true;
  MakeChain(256, kTextureCubeMap, 6);
  // One chain is the 352256 bytes of the test above, and six of them are 2113536.
  EXPECT_EQ(G4ComputeTextureSize(ctx(), texture), 2113536u);
}

TEST_F(G4Textures, WithoutTilingEveryLevelHasRowsOfItsOwn) {
  ctx().textureSettings->textureMicroTiling = false;
  MakeChain(64, kTexture2D);
  // 64, 32, then five levels of 32-texel rows, each on its own page.
  EXPECT_EQ(G4ComputeTextureSize(ctx(), texture), 16384u + 4096 + 5 * 4096);
}

TEST_F(G4Textures, ParametersBecomeCodes) {
  MakeChain(16, kTexture2D);
  struct WrapCase {
    GLenum mode;
    g4::WrapCode code;
  };
  // The last case is not a wrap mode at all and shows the code that an unknown mode falls to.
  for (const WrapCase c : {WrapCase{GL_REPEAT, g4::WrapCode::kRepeat},
                           {GL_CLAMP, g4::WrapCode::kClamp},
                           {GL_CLAMP_TO_EDGE, g4::WrapCode::kClampToEdge},
                           {GL_CLAMP_TO_BORDER, g4::WrapCode::kClampToBorder},
                           {0x8742, g4::WrapCode::kMirrorOnce},
                           {GL_LINEAR, g4::WrapCode::kClampToBorder}}) {
    G4SetTextureWrapT(ctx(), texture, c.mode);
    EXPECT_EQ(data.wrap[1], c.code) << c.mode;
  }
  G4SetTextureMinFilter(ctx(), texture, GL_LINEAR_MIPMAP_NEAREST);
  EXPECT_EQ(data.minFilter, 1u);
  EXPECT_EQ(data.mipFilter, 0u);
  G4SetTextureMagFilter(ctx(), texture, GL_NEAREST);
  // A mipmap mode is no magnification filter, and although its name begins with linear the code is
  // 0 afterwards.
  G4SetTextureMagFilter(ctx(), texture, GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(data.magFilter, 0u);
  texture.anisotropyLog2 = 2;
  // The anisotropy code is read after this call, so the logarithm is set before it. GL_LINEAR uses
  // no mipmaps, which has a code of its own, distinct from the 0 of the nearest level above.
  G4SetTextureMinFilter(ctx(), texture, GL_LINEAR);
  EXPECT_EQ(data.anisotropy, 3u);
  EXPECT_EQ(data.mipFilter, g4::kNoMipFilter);
  // A base level above the max level leaves one level.
  texture.baseLevel = 3;
  texture.maxLevel = 1;
  G4SetTextureLevelRange(ctx(), texture);
  // The span counts the levels after the base. 1 - 3 would be negative, and it is held at 0.
  EXPECT_EQ(data.levelSpan, 0u);
}

// The levels after the tail's own are placed in it: none may start where the texture's memory has ended, which is
// where the next allocation (a data buffer of vertices waiting for the card) begins.
TEST_F(G4Textures, EveryLevelLiesInsideTheTexturesMemory) {
  ctx().textureSettings->textureMicroTiling = true;
  G4InstallTextureProcs(ctx());
  for (const auto& [target, faces] : {std::pair{kTexture2D, 1}, std::pair{kTextureCubeMap, 6}}) {
    MakeChain(256, target, faces);
    // The record is emptied so that nothing placed for the plain texture carries over to the cube
    // map.
    data = {};
    const uint32_t start = 0x100000;
    const uint32_t bytes = G4ComputeTextureSize(ctx(), texture);
    for (TextureLevel& level : levels) {
      // The loader does nothing, so only the placement runs and neither images nor video memory
      // are needed.
      level.loadProc = [](GlContext&, TextureObject&, TextureLevel&, int, int, int, int, int) {};
    }
    if (faces == 1) {
      G4LoadTextureMipChain(ctx(), texture, {start, nullptr});
    } else {
      G4UploadTextureSubImage(ctx(), texture, {start, nullptr});
    }
    EXPECT_EQ(texture.loadedLevelCount, 9);
    for (const TextureLevel& level : levels) {
      // The comparison is strict because start + bytes is already the first byte of whatever comes
      // next.
      EXPECT_LT(level.videoOffset, start + bytes) << level.width << " texels wide, " << faces << " faces";
    }
    levels.clear();
    arrays.clear();
  }
}

// Texels reach the same places through the tiled address whatever their size, and the linear copy keeps the pitch.
// Texels of every size land whole, each once: in place without tiling, scattered by the tiles with it.
TEST_F(G4Textures, LevelsLoadIntoTheirPlaces) {
  for (const uint32_t bytes : {4u, 8u, 16u}) {
    for (const bool tiled : {false, true}) {
      SCOPED_TRACE(testing::Message() << bytes << "-byte texels, tiled " << tiled);
      ctx().textureSettings->textureMicroTiling = tiled;
      MakeChain(32, kTexture2D);
      // No size or placement is worked out here, so the record's tiling flag is set by hand to
      // agree with the setting.
      data.tiled = tiled;
      TextureLevel& level = *texture.levels[0];
      level.bitsPerTexel = 8 * static_cast<int>(bytes);
      level.bytesPerTexel = static_cast<int>(bytes);
      level.texelCode = bytes == 8 ? TEXEL_RGBA16 : TEXEL_RGBA32F;
      const size_t words = bytes / 4;
      std::vector<uint32_t> texels(32 * 32 * words);
      // Each word is different and none is zero, so a zero in the video memory means that nothing
      // was written there.
      for (uint32_t i = 0; i < texels.size(); ++i) texels[i] = 0x01000000 + i;
      // Four times the image leaves room for tiles that scatter texels past its linear end.
      std::vector<uint32_t> video(4 * texels.size());
      level.image = reinterpret_cast<std::byte*>(texels.data());
      level.videoAddress = reinterpret_cast<std::byte*>(video.data());
      G4LoadTextureLevel(ctx(), texture, level, 0, 0, 0, 32, 32);
      // Cuts the memory into texels, drops the unwritten ones and sorts the rest. Their places
      // then do not matter, but a texel that is torn, lost or written twice makes the lists
      // differ.
      const auto whole = [words](const std::vector<uint32_t>& from) {
        std::vector<std::vector<uint32_t>> each;
        for (size_t i = 0; i + words <= from.size(); i += words) {
          if (from[i] != 0) each.emplace_back(from.begin() + i, from.begin() + i + words);
        }
        std::sort(each.begin(), each.end());
        return each;
      };
      EXPECT_EQ(whole(video), whole(texels)) << "every texel once and whole";
      // Without tiling, the 32 texels of a row follow the last row with no gap, so the copy equals
      // the image word for word. With tiling at least one must have moved.
      EXPECT_EQ(std::equal(texels.begin(), texels.end(), video.begin()), !tiled);
      levels.clear();
      arrays.clear();
    }
  }
}

}  // namespace
}  // namespace zrv::test
