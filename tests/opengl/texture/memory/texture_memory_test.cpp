/*
 * Follows texture levels between system memory and video memory and checks which copy holds the
 * truth after uploads, updates, evictions and mode changes. The fixture replaces the layer hooks
 * with plain linear copies that log their rectangles in a shared list, so tests can count uploads
 * and look at single texels on both sides. A test usually defines a level, has it made resident by
 * Prepare or a draw, then pokes or clears video memory to see whether the next step reads back or
 * loads again. Evict forces a fresh load in between.
 */
#include "opengl/texture/object/texture_memory.h"
#include "opengl/state/layer_texture_slots.h"

#include "opengl/context/command_prologue.h"
#include "opengl/frontend/context_lifecycle.h"
#include "opengl/frontend/entry_stubs.h"
#include "opengl/kernel/device/video_memory.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/shared_section.h"
#include "opengl/state/texture_bindings.h"
#include "opengl/state/texture_layer_traits.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/texture_settings.h"
#include "opengl/texture/object/binding.h"
#include "opengl/texture/texel/s3tc.h"
#include "platform/win32/win32.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;

// Filled by the upload hook, whose lambda captures nothing, and therefore global. SetUp empties
// it, or loads from an earlier test would be counted.
std::vector<WindowRect> loads;

// A layer that keeps 32-bit levels linear, end to end.
void InstallLinearLayer(LayerTextureSlots& layer) {
  // The levels below the first add up to less than a third of it: 8x8 takes 256 bytes, the rest 64
  // + 16 + 4 = 84.
  layer.ComputeTextureVideoSize = [](GlContext&, TextureObject& texture) { return 2 * texture.levels[0]->imageBytes; };
  layer.LoadTextureImage = [](GlContext&, TextureObject&, TextureLevel& level, int, int x, int y, int width,
                              int height) {
    loads.push_back({x, y, width, height});
    for (int row = y; row < y + height; ++row) {
      // Both copies share one linear layout, so a single offset serves both. In a level 16 wide,
      // texel (8, 8) is number 136, at byte 544.
      const size_t at = sizeof(Rgba8) * (row * level.width + x);
      std::memcpy(level.videoAddress + at, level.image + at, sizeof(Rgba8) * width);
    }
  };
  // Overwrites the whole system copy of level 0. An update therefore has to be written after the
  // read-back, or it would be lost.
  layer.ReadBackTextureImage = [](GlContext&, TextureObject& texture) {
    TextureLevel& level = *texture.levels[0];
    std::memcpy(level.image, level.videoAddress, sizeof(Rgba8) * level.texelCount2D);
  };
  layer.UploadTextureLevels2D = TexUploadLevels2D;
  layer.GetTextureLayout = nullptr;
  layer.GenerateMipmaps = nullptr;
  layer.WriteTextureLevel = nullptr;
}

class TextureMemory : public DriverTest {
 protected:
  void SetUp() override {
    Start();
    ctx = &CreateContext();
    // In RGBA order, kRed picks the red byte in video memory as it does in the texels the tests
    // pass in.
    ctx->rasterPathSettings->forceSoftware = ctx->textureTraits->texelOrderBgra = false;
    InstallLinearLayer(*ctx->layerTextures);
    loads.clear();
    glBindTexture(GL_TEXTURE_2D, 1);
  }

  TextureObject& Bound() { return *TexGetTargetObject(*ctx, GL_TEXTURE_2D); }
  uint32_t Prepare() { return Bound().prepareProc(*ctx, Bound()); }
  // Returns a reference so that tests can also write to video memory, as if the card had. It holds
  // only while the level has its memory, so it must be fetched again after an eviction.
  uint8_t& VideoRed(int level, int texel = 0) {
    return reinterpret_cast<Rgba8*>(Bound().levels[level]->videoAddress)[texel][kRed];
  }
  uint8_t SystemRed(int texel) { return reinterpret_cast<Rgba8*>(Bound().levels[0]->image)[texel][kRed]; }

  static void Define(int size) { glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_FLOAT, nullptr); }
  static void Update(int x, int y, int size, uint8_t red) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, size, size, GL_RGBA, GL_UNSIGNED_BYTE,
                    std::vector(size * size, Rgba8{red}).data());
  }

  // The name is taken first, because after the unbinding Bound() finds the default texture.
  // Unbinding and finishing come before the eviction so that neither the binding nor pending work
  // still holds the memory. A failed assertion here leaves only this function, not the calling
  // test.
  void Evict() {
    const GLuint name = Bound().name;
    glBindTexture(GL_TEXTURE_2D, 0);
    glFinish();
    KifEvictContextVideoMemory(*ctx);
    glBindTexture(GL_TEXTURE_2D, name);
    ASSERT_FALSE(Bound().memory->HasMemory());
  }

  GlContext* ctx = nullptr;
};

TEST_F(TextureMemory, OnlyChangedRegionsAreUploadedUnlessTheMemoryIsNew) {
  Define(16);
  EXPECT_EQ(Prepare(), TEXMEM_RESIDENT);
  Update(0, 0, 4, 1);
  Update(8, 8, 4, 2);
  // The two squares are merged into one rectangle from (0, 0) to (12, 12). The second call finds
  // nothing changed and must add no load.
  Prepare();
  Prepare();
  EXPECT_EQ(VideoRed(0, 8 * 16 + 8), 2);

  // Twice, for a binding of an evicted texture must not leave a pin behind.
  for (int i = 0; i < 2; ++i) {
    Update(0, 0, 1, 3);
    Evict();
    Prepare();
  }
  constexpr WindowRect kWhole{0, 0, 16, 16};
  EXPECT_THAT(loads, ElementsAre(kWhole, WindowRect{0, 0, 12, 12}, kWhole, kWhole));
}

TEST_F(TextureMemory, GeneratedLevelsReachVideoMemoryAlsoAfterEviction) {
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
  const Rgba8 texels[] = {{0}, {40}, {80}, {120}};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Prepare(), TEXMEM_RESIDENT);
    // The generated level is the average, (0 + 40 + 80 + 120) / 4 = 60. Zeroing it in video memory
    // means the second pass can find 60 only if the level was loaded again.
    EXPECT_EQ(std::exchange(VideoRed(1), 0), 60);
    Evict();
  }
}

TEST_F(TextureMemory, ADrawLoadsGeneratedLevelsAlsoAfterEviction) {
  glEnable(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
  const Rgba8 texels[] = {{0}, {40}, {80}, {120}};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  for (int i = 0; i < 2; ++i) {
    // Nothing calls Prepare here, so the draw itself has to make the texture resident with its
    // generated level.
    glBegin(GL_TRIANGLES);
    for (const auto& [x, y] : {std::pair{-1, -1}, {1, -1}, {-1, 1}}) {
      glTexCoord2i(x, y);
      glVertex2i(x, y);
    }
    glEnd();
    glFinish();
    ASSERT_EQ(TexMemoryState(Bound()), TEXMEM_RESIDENT);
    EXPECT_EQ(std::exchange(VideoRed(1), 0), 60) << i;
    Evict();
  }
}

TEST_F(TextureMemory, WhatTheCardWroteSurvivesUpdatesAndEviction) {
  Define(2);
  const auto cardWrites = [&](int texel, uint8_t red) {
    // Pending uploads go first, or they could later overwrite the texel poked here. The flag then
    // marks the video copy as the newer one.
    Prepare();
    VideoRed(0, texel) = red;
    Bound().memory->inUse = TEXMEM_VIDEO_NEWER;
  };
  cardWrites(1, 11);
  // Has to fetch the card's 11 before it writes 22. The eviction further down must likewise save
  // the 33, which exists in video memory alone.
  Update(0, 0, 1, 22);
  cardWrites(2, 33);
  Evict();
  EXPECT_THAT((std::array{SystemRed(0), SystemRed(1), SystemRed(2)}), ElementsAre(22, 11, 33));
}

TEST_F(TextureMemory, AnUpdateFromAListKeepsWhatTheCardWrote) {
  Define(2);
  Prepare();
  VideoRed(0, 1) = 11;
  Bound().memory->inUse = TEXMEM_VIDEO_NEWER;
  const Rgba8 texel{22};
  // GL_COMPILE only records the update, so it runs at glCallList, when the video copy is already
  // the newer one. Both copies are checked afterwards, as the upload could still bring back an old
  // texel.
  glNewList(1, GL_COMPILE);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &texel);
  glEndList();
  glCallList(1);
  EXPECT_THAT((std::array{SystemRed(0), SystemRed(1)}), ElementsAre(22, 11));
  Prepare();
  EXPECT_THAT((std::array{VideoRed(0, 0), VideoRed(0, 1)}), ElementsAre(22, 11));
}

TEST_F(TextureMemory, ABoundTextureIsLoadedAgainAfterAModeChange) {
  glEnable(GL_TEXTURE_2D);
  // Only level 0 is defined, and the default mipmap filter would make the texture incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  Define(16);
  Update(0, 0, 1, 77);
  ASSERT_TRUE(CorePrepareSoftwareState(*ctx));
  // With the video copy zeroed, the 77 expected after the mode change has to come from system
  // memory.
  ASSERT_EQ(std::exchange(VideoRed(0), 0), 77);

  ASSERT_EQ(machine().win32().ChangeMode(0, {1280, 1024}), DISP_CHANGE_SUCCESSFUL);
  glClear(GL_COLOR_BUFFER_BIT);
  glFinish();
  ASSERT_TRUE(CorePrepareSoftwareState(*ctx));
  EXPECT_FALSE(KifIsVideoMemoryNotResident(*ctx, *Bound().memory));
  EXPECT_EQ(VideoRed(0), 77);
  // Also checks that loading the texture again left nothing that prevents an eviction.
  Evict();
}

TEST_F(TextureMemory, AChainFromARaisedBaseIsLongEnough) {
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
  Define(8);
  // From level 1 the chain is 4, 2, 1, one level shorter than from level 0, and must still count
  // as complete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 1);
  Prepare();
  TexDropShortMipChain(*ctx, Bound());
  EXPECT_EQ(TexMemoryState(Bound()), TEXMEM_RESIDENT);
}

TEST_F(TextureMemory, BordersAndAFullCardLeaveTheTextureToSoftware) {
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 1, GL_RGBA, GL_FLOAT, nullptr);
  EXPECT_EQ(Prepare(), TEXMEM_NONE);
  Define(256);
  // With both kinds of memory forbidden there is no place for the texture. The failure must not
  // stick: allowing local memory again is enough for the next Prepare.
  ctx->textureSettings->localTextures = ctx->textureSettings->agpTextures = false;
  EXPECT_EQ(Prepare(), TEXMEM_NONE);
  ctx->textureSettings->localTextures = true;
  EXPECT_EQ(Prepare(), TEXMEM_RESIDENT);
}

TEST_F(TextureMemory, DeletingASharedTextureUnbindsItEverywhere) {
  GlContext& first = *ctx;
  Define(16);
  Prepare();
  GlContext& second = CreateContext();
  IcdShareContextObjects(second, first);
  const GLuint name = 1;
  glDeleteTextures(1, &name);
  EXPECT_EQ(first.textureBindings->boundTextures, first.textureBindings->defaultTextures);
}

TEST_F(TextureMemory, SoftwareDrawsGeneratedLevelsThatNeverReachedTheCard) {
  ctx->textureSettings->localTextures = ctx->textureSettings->agpTextures = false;
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
  glEnable(GL_TEXTURE_2D);
  Define(2);
  for (const uint8_t red : {240, 120}) {
    Update(0, 0, 1, red);
    glBegin(GL_QUADS);
    for (const auto& [x, y] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
      // Coordinates this large shrink the texture so far that its 1x1 level is drawn. That level
      // averages one red texel with three at zero: 240 gives 60, and the update to 120 must bring
      // it to 30.
      glTexCoord2i(200 * x, 200 * y);
      glVertex2i(x, y);
    }
    glEnd();
    Rgba8 pixel{};
    glReadPixels(30, 20, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    EXPECT_NEAR(pixel[kRed], red / 4, 1);
  }
}

TEST_F(TextureMemory, CopiesTakeWhatCanBeReadAndLeaveTheRest) {
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  for (const GLenum format : {GL_RGBA8, GL_COMPRESSED_RGB}) {
    // Source pixels with a negative coordinate lie outside the window, so only the quarter from
    // (4, 4) up turns red. The second copy fills the quarter at (0, 0), and the other two stay at
    // zero. The quarters match 4x4 blocks, which suits the compressed format too.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, format, -4, -4, 8, 8, 0);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 10, 10, 4, 4);
    const TextureLevel& level = *Bound().levels[0];
    std::vector<float> reds;
    for (const auto& [s, t] : {std::pair{0, 0}, {7, 0}, {0, 7}, {7, 7}}) {
      Color texel{};
      level.fetchProc(level, Bound(), 0, t, s, texel);
      reds.push_back(texel[kRed]);
    }
    EXPECT_THAT(reds, ElementsAre(1, 0, 0, 1)) << format;
  }
  // A plain component count is accepted by glTexImage2D as an internal format, but not by the
  // copying calls.
  glCopyTexImage2D(GL_TEXTURE_2D, 0, 3, 0, 0, 8, 8, 0);
  EXPECT_EQ(ctx->PendingGlError, GL_INVALID_ENUM);
}

}  // namespace
}  // namespace zrv::test
