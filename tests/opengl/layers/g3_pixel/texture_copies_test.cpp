// Texture images that the card writes on a third-generation board, read back as glGetTexImage gives them: copies from
// the frame buffer, clipped to it, and mipmap levels filtered from the level above.
#include <gmock/gmock.h>

#include <GL/glext.h>

#include <array>
#include <cstring>
#include <vector>

#include "opengl/kernel/device/direct_ring.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/layer_texture_slots.h"
#include "opengl/state/texture_bindings.h"
#include "opengl/state/texture_object.h"
#include "opengl/texture/object/texture_memory.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

using Texel = std::array<uint8_t, 4>;  // RGBA

class G3TextureCopies : public DriverTest {
 protected:
  G3TextureCopies() { config.adapter.generation = sim::Generation::kG3; }
  void SetUp() override {
    Start();
    ctx = &CreateContext(OpenWindow({0, 0, 64, 48}));
    glReadBuffer(GL_BACK);
    glFinish();
    // Every pixel of the back buffer says where it is.
    for (int row = 0; row < Back().height; ++row) {
      for (int x = 0; x < Back().width; ++x) {
        const uint32_t pixel = 0xFF000000u | static_cast<uint32_t>(row) << 16 | static_cast<uint32_t>(x) << 8 | 0x55;
        std::memcpy(Back().address + row * Back().pitchBytes + x * 4, &pixel, 4);
      }
    }
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  }
  DrawableBuffer& Back() { return *ctx->drawable->backLeft; }
  // The pixel at GL's (x, y), whose rows count from the bottom.
  Texel Expected(int x, int y) const {
    const int row = ctx->drawable->backLeft->height - 1 - y;
    return {static_cast<uint8_t>(row), static_cast<uint8_t>(x), 0x55, 0xFF};
  }
  TextureObject& Bound() { return *ctx->textureBindings->boundTextures[0][kTexture2D]; }
  std::vector<Texel> Image(int level, int width, int height) {
    std::vector<Texel> texels(static_cast<size_t>(width) * height);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    return texels;
  }

  GlContext* ctx = nullptr;
  GLuint name = 0;
};

TEST_F(G3TextureCopies, ACopiedImageIsDrawnByTheCardAndReadsBackAsTheFrameBufferHeldIt) {
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 10, 20, 8, 4, 0);
  ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  EXPECT_EQ(TexMemoryState(Bound()), TEXMEM_VIDEO_NEWER) << "the card holds the only copy";
  const std::vector<Texel> texels = Image(0, 8, 4);
  for (int t = 0; t < 4; ++t) {
    for (int s = 0; s < 8; ++s) ASSERT_EQ(texels[t * 8 + s], Expected(10 + s, 20 + t)) << s << ", " << t;
  }
  EXPECT_EQ(TexMemoryState(Bound()), TEXMEM_RESIDENT);
}

TEST_F(G3TextureCopies, ACopyReadsTheSavedBackBufferAfterPuttingItBack) {
  ASSERT_TRUE(IcdSaveDrawableMemory(*ctx->drawable));
  KifDrainDirectRing(*ctx->drawable->device);
  for (int row = 0; row < Back().height; ++row)
    std::memset(Back().address + row * Back().pitchBytes, 0, Back().width * 4);
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 10, 20, 8, 4, 0);
  ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  EXPECT_EQ(ctx->drawable->memoryState, DrawableMemoryState::kNormal);
  const std::vector<Texel> texels = Image(0, 8, 4);
  for (int t = 0; t < 4; ++t) {
    for (int s = 0; s < 8; ++s) ASSERT_EQ(texels[t * 8 + s], Expected(10 + s, 20 + t)) << s << ", " << t;
  }
}

TEST_F(G3TextureCopies, APartOutsideTheBufferLeavesItsTexelsAsTheyWere) {
  const std::vector<Texel> grey(8 * 8, Texel{9, 9, 9, 9});
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, grey.data());
  // Two columns left of the window and two rows below it.
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 1, 1, -2, -2, 5, 5);
  ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  EXPECT_EQ(TexMemoryState(Bound()), TEXMEM_VIDEO_NEWER);
  const std::vector<Texel> texels = Image(0, 8, 8);
  for (int t = 0; t < 8; ++t) {
    for (int s = 0; s < 8; ++s) {
      const bool copied = s >= 3 && s < 6 && t >= 3 && t < 6;
      const Texel expected = copied ? Expected(s - 3, t - 3) : Texel{9, 9, 9, 9};
      ASSERT_EQ(texels[t * 8 + s], expected) << s << ", " << t;
    }
  }
  // A source wholly to the right of the buffer copies nothing, and says so without an error.
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 80, 0, 2, 2);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  EXPECT_EQ(Image(0, 8, 8)[0], (Texel{9, 9, 9, 9}));
}

TEST_F(G3TextureCopies, ScaledColoursGoToTheProcessor) {
  glPixelTransferf(GL_RED_SCALE, 2.0f);
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 0, 0, 4, 4, 0);
  EXPECT_NE(TexMemoryState(Bound()), TEXMEM_VIDEO_NEWER);
  glPixelTransferf(GL_RED_SCALE, 1.0f);
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, 0, 0, 4, 4, 0);
  EXPECT_NE(TexMemoryState(Bound()), TEXMEM_VIDEO_NEWER) << "depth levels are copied by the processor";
}

TEST_F(G3TextureCopies, EachMipmapLevelIsTheAverageOfTheFourTexelsAboveIt) {
  // An 8 x 2 base level and three more, as the card fills them from each other.
  std::vector<Texel> base(8 * 2);
  for (size_t i = 0; i < base.size(); ++i)
    base[i] = {static_cast<uint8_t>(16 * i), static_cast<uint8_t>(200 - 8 * i), 40, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, base.data());
  for (int level = 1, width = 4; level <= 3; ++level, width /= 2) {
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, width, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  }
  TextureObject& texture = Bound();
  ASSERT_NE(texture.prepareProc(*ctx, texture), TEXMEM_NONE);
  ASSERT_TRUE(ctx->layerTextures->GenerateMipmaps(*ctx, texture, 0));
  EXPECT_EQ(TexMemoryState(texture), TEXMEM_VIDEO_NEWER);

  std::vector<Texel> above = base;
  for (int level = 1, width = 4; level <= 3; ++level, width /= 2) {
    const std::vector<Texel> texels = Image(level, width, 1);
    const int rowsAbove = level == 1 ? 2 : 1;
    for (int s = 0; s < width; ++s) {
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int t = 0; t < rowsAbove; ++t)
          sum += above[t * 2 * width + 2 * s][c] + above[t * 2 * width + 2 * s + 1][c];
        const double average = static_cast<double>(sum) / (2 * rowsAbove);
        EXPECT_NEAR(texels[s][c], average, 1.0) << "level " << level << " texel " << s << " channel " << c;
      }
    }
    above = texels;
  }
}

// Levels of one-byte texels eight wide, micro-tiled, have rows of eight bytes, finer than the engine draws rows at:
// what the card cannot write as the sampler reads it the processor writes.
TEST_F(G3TextureCopies, NarrowOneByteLevelsHoldTheirTexelsWhereverTheyAreWritten) {
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE8, 10, 20, 8, 8, 0);
  ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  std::vector<uint8_t> texels(8 * 8);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, texels.data());
  for (int t = 0; t < 8; ++t) {
    for (int s = 0; s < 8; ++s) ASSERT_EQ(texels[t * 8 + s], Expected(10 + s, 20 + t)[0]) << s << ", " << t;
  }

  // A 16 x 16 base whose 2 x 2 blocks hold one value each: every level below repeats them exactly.
  std::vector<uint8_t> base(16 * 16);
  for (int t = 0; t < 16; ++t) {
    for (int s = 0; s < 16; ++s) base[t * 16 + s] = static_cast<uint8_t>(16 * (t / 2) + 2 * (s / 2));
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE8, 16, 16, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, base.data());
  for (int level = 1, side = 8; side >= 1; ++level, side /= 2) {
    glTexImage2D(GL_TEXTURE_2D, level, GL_LUMINANCE8, side, side, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, nullptr);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
  TextureObject& texture = Bound();
  ASSERT_NE(texture.prepareProc(*ctx, texture), TEXMEM_NONE);
  texture.generateMipmap = true;
  texture.mipmapsDirty = true;
  TexRefreshMipmaps(*ctx, texture);
  std::vector<uint8_t> level1(8 * 8);
  glGetTexImage(GL_TEXTURE_2D, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE, level1.data());
  for (int t = 0; t < 8; ++t) {
    for (int s = 0; s < 8; ++s) ASSERT_EQ(level1[t * 8 + s], 16 * t + 2 * s) << s << ", " << t;
  }
}

}  // namespace
}  // namespace zrv::test
