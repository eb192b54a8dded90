// Textures on their way into video memory and back.
#include "opengl/layers/common/texture_memory.h"
#include "opengl/layers/common/texture_words_of.h"
#include "opengl/state/shared_section.h"
#include "opengl/state/texture_env_record.h"
#include "opengl/state/texture_settings.h"
#include "opengl/texture/object/binding.h"
#include "opengl/texture/object/texture_memory.h"
#include "tests/opengl/layers/g1_state/g1_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using Bytes = std::vector<std::byte>;

class Textures : public G1Test {
 protected:
  void SetUp() override {
    Start();
    Open();
  }

  TextureObject& Bound(GLenum target = GL_TEXTURE_2D) { return *TexGetTargetObject(*ctx, target); }

  // A fixed seed and unsigned wraparound give the same texels on each run. The first is 1664525 +
  // 1013904223 = 1015568748.
  static std::vector<uint32_t> Noise(size_t count) {
    std::vector<uint32_t> texels(count);
    uint32_t state = 1;
    for (uint32_t& texel : texels) texel = state = state * 1664525 + 1013904223;
    return texels;
  }

  // Loads the texture by the processor or by the engine and returns a copy of the bytes that its
  // computed size covers. The engine may still be at work when prepareProc returns, so glFinish
  // has to come before the read.
  Bytes Upload(TextureObject& texture, bool byCpu) {
    ctx->textureSettings->textureUploadByCpu = byCpu;
    EXPECT_EQ(texture.prepareProc(*ctx, texture), TEXMEM_RESIDENT);
    glFinish();
    std::byte* start = texture.memory->cpuAddress.Get();
    return {start, start + G1ComputeTextureSize(*ctx, texture)};
  }

  // Loads all of a resident texture again, into memory that has been wiped.
  Bytes Reload(TextureObject& texture, bool byCpu) {
    std::fill_n(texture.memory->cpuAddress.Get(), texture.memory->size, std::byte{0});
    texture.memory->inUse = TEXMEM_DIRTY;
    return Upload(texture, byCpu);
  }

  // Reads the processor's copy, which is brought up to date first if video memory is newer. The
  // mask drops the byte above the three colours.
  uint32_t Texel(int level, int x, int y) {
    TexReadBackIfNewer(*ctx, Bound());
    const TextureLevel& image = *Bound().levels[level];
    return LoadUnaligned<uint32_t>(image.image + 4 * (y * image.width + x)) & 0xFFFFFF;
  }
};

TEST_F(Textures, EngineAndProcessorStoreTheSameBytesWithinTheComputedSize) {
  const struct {
    GLenum target, format;
    int width, height;
    bool micro;
    uint32_t tiling;
  } cases[] = {
      {GL_TEXTURE_2D, GL_RGBA8, 256, 256, true, kMicroTiled | kMacroTiled},
      {GL_TEXTURE_2D, GL_RGBA8, 128, 32, false, kMacroTiled},
      {GL_TEXTURE_2D, GL_LUMINANCE8, 2, 64, true, kMicroTiled},
      {GL_TEXTURE_2D, GL_RGB5, 1, 1, false, 0},
      {GL_TEXTURE_2D, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 4, 64, false, 0},
      {GL_TEXTURE_2D, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 32, 8, true, kMicroTiled},
      {GL_TEXTURE_RECTANGLE_NV, GL_RGBA8, 70, 37, true, kMicroTiled | kMacroTiled},
  };
  GLuint name = 0;
  for (const auto& each : cases) {
    SCOPED_TRACE(++name);
    ctx->textureSettings->textureMicroTiling = each.micro;
    glBindTexture(each.target, name);
    // Goes on until the longer side reaches 1, so 256 by 256 gives nine levels, and the shorter
    // side stops at 1. A rectangle texture has just one level, hence the break.
    for (int level = 0; std::max(each.width, each.height) >> level > 0; ++level) {
      const int width = std::max(each.width >> level, 1), height = std::max(each.height >> level, 1);
      glTexImage2D(each.target, level, each.format, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   Noise(width * height).data());
      if (each.target != GL_TEXTURE_2D) break;
    }
    TextureObject& texture = Bound(each.target);
    EXPECT_EQ(texture_unit::TilingOf(texture, 0), each.tiling);
    // This first upload gives the texture its memory, and its bytes are ignored. Both copies that
    // are compared come from Reload and so start from zeros, or old contents of the padding could
    // differ.
    Upload(texture, true);
    const Bytes byCpu = Reload(texture, true);
    EXPECT_TRUE(Reload(texture, false) == byCpu);
    // The block may be larger than the computed size. Since it was wiped before the load, any byte
    // here that is not zero was written past the end.
    const std::span beyond(texture.memory->cpuAddress.Get() + byCpu.size(), texture.memory->size - byCpu.size());
    EXPECT_EQ(std::ranges::count(beyond, std::byte{0}), std::ssize(beyond));

    // No level has been written over by the next.
    const TextureLevel& first = *texture.levels[0];
    const Bytes image(first.image, first.image + first.imageBytes);
    G1MakeTextureResident(*ctx, texture);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), first.image));
  }
}

TEST_F(Textures, SubImagesSlicesAndFacesLandInTheirPlaces) {
  // Loads by the engine, wipes the processor's image and lets G1MakeTextureResident bring it back
  // from video memory. The image can match only if both directions put the texels in the same
  // places.
  const auto matchesAfterReadBack = [&](TextureObject& texture, int face) {
    Upload(texture, false);
    TextureLevel& level = *texture.faceLevels[face][0];
    const Bytes image(level.image, level.image + level.imageBytes);
    std::fill_n(level.image, level.imageBytes, std::byte{0});
    G1MakeTextureResident(*ctx, texture);
    return std::equal(image.begin(), image.end(), level.image);
  };
  const std::vector<uint32_t> noise = Noise(64 * 64 + 8);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, noise.data());
  Upload(Bound(), false);
  // The texture is already in video memory, so this update has to reach the right part of an
  // existing image: 30 by 3 texels at (5, 7).
  glTexSubImage2D(GL_TEXTURE_2D, 0, 5, 7, 30, 3, GL_RGBA, GL_UNSIGNED_BYTE, noise.data());
  EXPECT_TRUE(matchesAfterReadBack(Bound(), 0));

  ctx->immediate->glTexImage3DEXT(GL_TEXTURE_3D, 0, GL_RGBA8, 2, 8, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, noise.data());
  EXPECT_TRUE(matchesAfterReadBack(Bound(GL_TEXTURE_3D), 0));

  // Each face starts one texel further into the noise, so no two are alike and a face in another's
  // place is noticed.
  for (int face = 0; face < 6; ++face) {
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, &noise[face]);
  }
  TextureObject& cube = Bound(GL_TEXTURE_CUBE_MAP);
  // Index 0 of faceLevels serves the 2D and 3D images above, and the cube's faces are 1 to 6.
  for (int face = 1; face <= 6; ++face) EXPECT_TRUE(matchesAfterReadBack(cube, face)) << face;
  // A face of 8 by 8 texels with 4 bytes each takes 256 bytes. The sampler's own address points at
  // the last face, five faces in, and its low five bits are not part of the address.
  EXPECT_EQ(texture_unit::WordsOf(cube).cubeFaces[1] - texture_unit::WordsOf(cube).cubeFaces[0], 256u);
  EXPECT_EQ(texture_unit::WordsOf(cube).sampler.address & ~0x1F, cube.memory->gpuAddress + 5 * 256);
}

TEST_F(Textures, ParametersReachTheUnitsFilterWord) {
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glEnable(GL_TEXTURE_2D);
  // Each call adds to the parameters set before it, so the expected words build up. The wrap mode
  // of R changes nothing, since a 2D texture has no third coordinate.
  const auto filterAfter = [&](GLenum name, GLint value) {
    glTexParameteri(GL_TEXTURE_2D, name, value);
    Settle();
    return CardRegister(0x715) & ~0xFF00;
  };
  EXPECT_EQ(filterAfter(GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR), 0xFu);
  EXPECT_EQ(filterAfter(GL_TEXTURE_WRAP_S, GL_CLAMP), 0x0300000Fu);
  EXPECT_EQ(filterAfter(GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER), 0xB300000Fu);
  EXPECT_EQ(filterAfter(GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE), 0xB300000Fu);

  // The word is a signed byte: 1.0 stops at 127, -1.0 gives 256 - 127 = 129, and -0.5 gives 256 -
  // 62. A bias of zero gives 1 and not 0.
  for (const auto& [bias, word] : {std::pair{0.0f, 1}, {0.5f, 64}, {1.0f, 127}, {-1.0f, 129}, {-0.5f, 256 - 62}}) {
    TextureEnvRecord environment{.lodBias = bias};
    G1SetTextureLodBias(*ctx, environment);
    EXPECT_EQ(environment.lodBiasWord, static_cast<uint32_t>(word)) << bias;
  }
}

TEST_F(Textures, TheEngineCopiesTheReadBufferAndFiltersMipmaps) {
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, Words(256).data());
  // The texture has to be in video memory before the engine can copy into it. Reading it back then
  // makes both copies agree, so the state checked below comes from the copy alone.
  Bound().prepareProc(*ctx, Bound());
  TexReadBackIfNewer(*ctx, Bound());
  Fill(0x0000C8, 0, 0, 64, 64);
  Fill(0xC80000, 10, 20, 8, 1);
  // The upper row of the two is blue and the lower red, since the red fill is one pixel high. They
  // land in rows 5 and 4 of the texture.
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 8, 4, 10, 20, 8, 2);
  ASSERT_EQ(TexMemoryState(Bound()), TEXMEM_VIDEO_NEWER);
  // Preparing again must not load the processor's older image over what the engine has just
  // copied, so the state has to stay the same.
  Bound().prepareProc(*ctx, Bound());
  ASSERT_EQ(TexMemoryState(Bound()), TEXMEM_VIDEO_NEWER);

  EXPECT_EQ(Texel(0, 8, 4), 0xC80000u);
  EXPECT_EQ(Texel(0, 15, 5), 0x0000C8u);
  EXPECT_EQ(Texel(0, 7, 4), 0u);
  // This texel averages two red and two blue ones, and half of 0xC8 is 0x64. One level further
  // down, the two texels from rows 6 and 7 of the base are still black, which halves it again to
  // 0x32.
  EXPECT_EQ(Texel(1, 4, 2), 0x640064u);
  EXPECT_EQ(Texel(2, 2, 1), 0x320032u);
}

}  // namespace
}  // namespace zrv::test
