// A context without a hardware layer, and ways to look at what its textures hold.
#pragma once

#include <gmock/gmock.h>

#include <vector>

#include "opengl/context/context.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/texture_settings.h"
#include "opengl/texture/image/completeness.h"
#include "opengl/texture/image/level_transfer.h"
#include "opengl/texture/object/binding.h"
#include "tests/support/gl_fixture.h"

namespace zrv::test {

using gl::Rgba8;
using Texels = std::vector<Rgba8>;

// Base of the texture tests. Its static helpers go through GL entry points and so act on whichever
// context is current, while the others look into the fixture's own.
class TextureTest : public GlTest {
 protected:
  // Fixes the settings that bear on the choice of texel format, so that a test starts from known
  // ones.
  TextureTest() {
    ctx().textureSettings->textureCompression = ctx().textureSettings->textures32Bit = true;
    ctx().textureSettings->autoCompressRgb = ctx().textureSettings->autoCompressRgba = 0;
  }
  // A test must take each error it expects, since one left over fails it here.
  ~TextureTest() override { EXPECT_EQ(TakeError(), GL_NO_ERROR); }

  gl::TextureObject& Bound(GLenum target = GL_TEXTURE_2D) { return *gl::TexGetTargetObject(ctx(), target); }
  gl::TextureLevel& Level(int level = 0, GLenum target = GL_TEXTURE_2D) {
    return *Bound(target).faceLevels[gl::FaceOf(target)][level];
  }
  bool IsComplete() { return gl::TexIsFaceComplete(ctx(), Bound(), 0); }

  // Assumes default unpack storage and as many texels as width * height; the count is not checked.
  static void Define(int level, GLenum internalFormat, int width, int height, const Texels& texels,
                     GLenum target = GL_TEXTURE_2D) {
    glTexImage2D(target, level, internalFormat, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  }
  static void Fill(int level, GLenum internalFormat, int size, Rgba8 color, GLenum target = GL_TEXTURE_2D) {
    Define(level, internalFormat, size, size, Texels(size * size, color), target);
  }

  Texels Read(int index = 0, GLenum target = GL_TEXTURE_2D) {
    // The whole image includes the border, so bordered levels give more texels than their inner
    // size.
    const gl::TextureRegion image = gl::TexWholeImage(Bound(target), Level(index, target));
    Texels texels(image.width * image.height * image.depth);
    // Texels must be read as stored, whatever transfer a test has set. The summary derived from
    // the pixel state has to be forgotten after both changes, or the old one would still apply.
    // Pack storage is not replaced.
    const gl::PixelTransferState transfer = std::exchange(ctx().pixel->transfer, {});
    ctx().pixel->ForgetSummary();
    glGetTexImage(target, index, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    ctx().pixel->transfer = transfer;
    ctx().pixel->ForgetSummary();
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
