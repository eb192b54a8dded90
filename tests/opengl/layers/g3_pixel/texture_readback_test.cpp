// Texture levels that only the card's copy holds, brought back into their images for glGetTexImage on a
// third-generation board: the card copies each row of a level as the raw words that it holds, and the processor
// copies what the card cannot; both give back what was sent, in every format, level, face and tiling.
#include <gmock/gmock.h>

#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/qbx_memory.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/settings.h"
#include "opengl/state/shared_section.h"
#include "opengl/state/texture_bindings.h"
#include "opengl/state/texture_object.h"
#include "opengl/texture/object/texture_memory.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

struct Format {
  const char* name;
  GLenum internal;
  GLenum format;  // 0 for a compressed level
  GLenum type;
  int bytes;  // per pixel sent, or per block of a compressed level
};

constexpr Format kFormats[] = {
    {"L8", GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1},
    {"A8", GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE, 1},
    {"I8", GL_INTENSITY8, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1},
    {"LA8", GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2},
    {"565", GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
    {"4444", GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2},
    {"1555", GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2},
    {"BGRA8", GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4},
    {"RGB8", GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, 4},
    {"RGBA16", GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, 8},
    {"RGBA32F", GL_RGBA_FLOAT32_ZRV, GL_RGBA, GL_FLOAT, 16},
    {"DXT1", GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, 8},
    {"DXT3", GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 16},
    {"DXT5", GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 16},
};

struct Tiling {
  const char* name;
  uint32_t micro, macro;
};
constexpr Tiling kTilings[] = {{"linear", 0, 0}, {"micro", 1, 0}, {"macro", 0, 1}, {"micro and macro", 1, 1}};

class G3TextureReadback : public DriverTest, public ::testing::WithParamInterface<Tiling> {
 protected:
  G3TextureReadback() { config.adapter.generation = sim::Generation::kG3; }

  void SetUp() override {
    Start();
    SetSetting(setting::kTextureMicroTiling.name, GetParam().micro);
    SetSetting(setting::kTextureMacroTiling.name, GetParam().macro);
    ctx = &CreateContext(OpenWindow({0, 0, 64, 48}));
    // Rows end to end, as the images hold them.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFinish();
  }

  // Bytes of a level of that size, as the image and glGetTexImage hold it.
  static size_t LevelBytes(const Format& f, int width, int height, int depth = 1) {
    if (f.format == 0)
      return size_t{static_cast<size_t>(std::max(1, width / 4) * std::max(1, height / 4))} * f.bytes * depth;
    return size_t{static_cast<size_t>(width) * height * depth} * f.bytes;
  }

  std::vector<uint8_t> Noise(size_t bytes) {
    std::vector<uint8_t> data(bytes);
    for (uint8_t& b : data) b = static_cast<uint8_t>(random_());
    return data;
  }

  // Every level from `width` x `height` down to 1 x 1, of random words, into `target`.
  void SendLevels(GLenum target, const Format& f, int width, int height) {
    for (int level = 0;; ++level) {
      const std::vector<uint8_t> data = Noise(LevelBytes(f, width, height));
      if (f.format == 0) {
        ctx->immediate->glCompressedTexImage2DARB(target, level, f.internal, width, height, 0,
                                                  static_cast<GLsizei>(data.size()), data.data());
      } else {
        glTexImage2D(target, level, static_cast<GLint>(f.internal), width, height, 0, f.format, f.type, data.data());
      }
      if (width == 1 && height == 1) break;
      width = std::max(1, width / 2);
      height = std::max(1, height / 2);
    }
  }

  std::vector<uint8_t> Get(GLenum target, const Format& f, int level, int width, int height, int depth = 1) {
    std::vector<uint8_t> bytes(LevelBytes(f, width, height, depth));
    if (f.format == 0) {
      ctx->immediate->glGetCompressedTexImageARB(target, level, bytes.data());
    } else {
      glGetTexImage(target, level, f.format, f.type, bytes.data());
    }
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    return bytes;
  }

  // What each level and face reads back as, while the images are those that were sent.
  std::vector<std::vector<uint8_t>> ReadAll(TextureObject& texture, const Format& f, GLenum target) {
    std::vector<std::vector<uint8_t>> levels;
    const bool cube = target == GL_TEXTURE_CUBE_MAP;
    for (int face = 0; face < (cube ? 6 : 1); ++face) {
      const GLenum each = cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
      TextureLevel** images = texture.faceLevels[texture.FirstFace() + face];
      for (int level = 0; level < texture.levelCount; ++level) {
        const TextureLevel& image = *images[level];
        levels.push_back(Get(each, f, level, image.width, image.height, std::max(image.depth, 1)));
      }
    }
    return levels;
  }

  // The card holds the only copy: the images in system memory say nothing of the texels.
  void OnlyTheCardHoldsIt(TextureObject& texture) {
    ASSERT_NE(texture.prepareProc(*ctx, texture), TEXMEM_NONE);
    ASSERT_NE(texture.memory, nullptr);
    for (int face = texture.FirstFace(); face < texture.faceCount; ++face) {
      for (int level = 0; level < texture.levelCount; ++level) {
        TextureLevel* image = texture.faceLevels[face][level];
        if (image != nullptr && image->image != nullptr) std::memset(image->image, 0xA5, image->imageBytes);
      }
    }
    texture.memory->inUse = TEXMEM_VIDEO_NEWER;
  }

  // Empty when every level holds the same bytes; else where the first difference lies.
  static std::string Difference(const std::vector<std::vector<uint8_t>>& got,
                                const std::vector<std::vector<uint8_t>>& sent) {
    if (got.size() != sent.size()) return "another number of levels";
    for (size_t level = 0; level < got.size(); ++level) {
      const auto [a, b] = std::ranges::mismatch(got[level], sent[level]);
      if (a != got[level].end()) {
        return "level " + std::to_string(level) + " byte " + std::to_string(a - got[level].begin()) + " of " +
               std::to_string(got[level].size()) + ": " + std::to_string(*a) + " for " + std::to_string(*b);
      }
    }
    return {};
  }

  // Whether the card copies the words of any level. Blocks in micro tiles are not its words' tiles; macro tiling
  // leaves the small levels of a chain linear.
  bool CardCopies(TextureObject& texture, const Format& f) const {
    const int bytes = texture.levels[0]->bytesPerTexel;
    const bool tiledBlocks = f.format == 0 && GetParam().micro != 0;
    return f.format == 0 ? !tiledBlocks : bytes == 1 || bytes == 2 || bytes == 4;
  }

  size_t Pins() const {
    const std::vector<uint32_t> sent = SentFunctions();
    return static_cast<size_t>(std::ranges::count(sent, PacketOf(MemoryService::kCreatePoolItem)));
  }

  TextureObject& Bound(TextureTarget target) { return *ctx->textureBindings->boundTextures[0][target]; }

  GlContext* ctx = nullptr;
  std::mt19937 random_{7};
};

// Each format and tiling, as a mipmapped 2D texture and a mipmapped cube map: read back by the card, then by the
// processor when the images cannot be pinned, each giving what was sent.
TEST_P(G3TextureReadback, EveryLevelAndFaceReadsBackAsItWasSentByBothRoads) {
  {
    for (const Format& f : kFormats) {
      SCOPED_TRACE(f.name);
      for (const GLenum target : {GLenum{GL_TEXTURE_2D}, GLenum{GL_TEXTURE_CUBE_MAP}}) {
        SCOPED_TRACE(target == GL_TEXTURE_2D ? "2D" : "cube map");
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(target, name);
        if (target == GL_TEXTURE_2D) {
          SendLevels(target, f, 64, 32);
        } else {
          for (int face = 0; face < 6; ++face) SendLevels(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, f, 32, 32);
        }
        ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        TextureObject& texture = Bound(target == GL_TEXTURE_2D ? kTexture2D : kTextureCubeMap);
        const std::vector<std::vector<uint8_t>> sent = ReadAll(texture, f, target);

        OnlyTheCardHoldsIt(texture);
        const size_t pinsBefore = Pins();
        EXPECT_EQ(Difference(ReadAll(texture, f, target), sent), "") << "through the card";
        EXPECT_EQ(TexMemoryState(texture), TEXMEM_RESIDENT);
        if (CardCopies(texture, f)) {
          EXPECT_GT(Pins(), pinsBefore) << "the card copied the levels";
        } else {
          EXPECT_EQ(Pins(), pinsBefore) << "the processor copied the levels";
        }

        OnlyTheCardHoldsIt(texture);
        AlwaysAnswer(PacketOf(MemoryService::kCreatePoolItem), KIF_STATUS_NO_LOCAL_MEMORY);
        EXPECT_EQ(Difference(ReadAll(texture, f, target), sent), "") << "through the processor";
        StopAnswering();
        glDeleteTextures(1, &name);
      }
    }
  }
}

// The slices of a volume, each a texture of its own to the card.
TEST_P(G3TextureReadback, EachSliceOfAVolumeReadsBackAsItWasSent) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_3D, name);
  const std::vector<uint8_t> data = Noise(16 * 8 * 4 * 4);
  ctx->immediate->glTexImage3DEXT(GL_TEXTURE_3D, 0, GL_RGBA8, 16, 8, 4, 0, GL_BGRA, GL_UNSIGNED_BYTE, data.data());
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  TextureObject& texture = Bound(kTexture3D);
  OnlyTheCardHoldsIt(texture);
  const size_t pinsBefore = Pins();
  std::vector<uint8_t> got(data.size());
  glGetTexImage(GL_TEXTURE_3D, 0, GL_BGRA, GL_UNSIGNED_BYTE, got.data());
  EXPECT_EQ(got, data);
  EXPECT_GT(Pins(), pinsBefore);
}

INSTANTIATE_TEST_SUITE_P(Tilings, G3TextureReadback, ::testing::ValuesIn(kTilings), [](const auto& info) {
  std::string name = info.param.name;
  std::ranges::replace(name, ' ', '_');
  return name;
});

}  // namespace
}  // namespace zrv::test
