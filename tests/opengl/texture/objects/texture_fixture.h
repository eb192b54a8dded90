// A context without a hardware layer, and ways to look at what its textures hold.
#pragma once

#include <gmock/gmock.h>

#include <vector>

#include "opengl/frontend/context.h"
#include "opengl/texture/image/completeness.h"
#include "opengl/texture/image/level_transfer.h"
#include "opengl/texture/object/binding.h"
#include "opengl/texture/span/image_transfer.h"
#include "tests/support/gl_fixture.h"

namespace zrv::test {

using gl::Rgba8;
using Texels = std::vector<Rgba8>;

class TextureTest : public GlTest {
 protected:
  TextureTest() {
    ctx().settings.textureCompression = ctx().settings.textures32Bit = true;
    ctx().settings.autoCompressRgb = ctx().settings.autoCompressRgba = 0;
  }
  ~TextureTest() override { EXPECT_EQ(TakeError(), GL_NO_ERROR); }

  gl::TextureObject& Bound(GLenum target = GL_TEXTURE_2D) { return *gl::TexGetTargetObject(ctx(), target); }
  gl::TextureLevel& Level(int level = 0, GLenum target = GL_TEXTURE_2D) {
    return *Bound(target).faceLevels[gl::FaceOf(target)][level];
  }
  bool IsComplete() { return gl::TexIsFaceComplete(ctx(), Bound(), 0); }

  static void Define(int level, GLenum internalFormat, int width, int height, const Texels& texels,
                     GLenum target = GL_TEXTURE_2D) {
    glTexImage2D(target, level, internalFormat, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  }
  static void Fill(int level, GLenum internalFormat, int size, Rgba8 color, GLenum target = GL_TEXTURE_2D) {
    Define(level, internalFormat, size, size, Texels(size * size, color), target);
  }

  Texels Read(int index = 0, GLenum target = GL_TEXTURE_2D) {
    gl::TextureObject& texture = Bound(target);
    texture.levels = texture.faceLevels[gl::FaceOf(target)];
    const gl::TextureLevel& level = *texture.levels[index];
    const gl::TextureRegion image = gl::TexWholeImage(texture, level);
    Texels texels(image.width * image.height * image.depth);
    if (level.compressed) {
      const size_t sliceBytes = gl::BlockImageBytes(level.texelCode, level.width, level.height);
      for (int i = 0; i < std::ssize(texels); ++i) {
        texels[i] = gl::TexDecodeBlockTexel(level.texelCode, i % image.width, image.y + i / image.width % image.height,
                                            level.width, level.image + i / level.texelCount2D * sliceBytes);
      }
      return texels;
    }
    gl::ImageDescriptor descriptor{.destination = gl::TexRgba8Layout(texels.data(), image.width, image.height)};
    gl::TexDescribeLevelImage(descriptor, texture, index);
    gl::PixInitImageDescriptor(descriptor);
    gl::PixComputeImageStart(descriptor);
    gl::PixTransferImageFromTexels(ctx(), descriptor, false);
    return texels;
  }

  static std::vector<int> Reds(const Texels& texels) {
    std::vector<int> reds;
    for (const Rgba8& texel : texels) reds.push_back(texel[gl::kRed]);
    return reds;
  }
  static Texels WithReds(std::initializer_list<uint8_t> reds) {
    Texels texels;
    for (const uint8_t red : reds) texels.push_back({red, 0, 0, 255});
    return texels;
  }
};

inline constexpr Rgba8 kOpaqueRed{255, 0, 0, 255};
inline constexpr Rgba8 kOpaqueBlue{0, 0, 255, 255};

}  // namespace zrv::test
