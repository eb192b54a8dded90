// glClear of the depth and stencil buffers on a third-generation board: the card draws them, and what it wrote is
// what the processor reads back.
#include <gmock/gmock.h>

#include <windows.h>

#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <vector>

#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/pixel/depth_clear.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/texture/tex_env_shader.h"
#include "opengl/state/drawable_layer.h"
#include "opengl/state/engine_settings.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/path_state.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/submission_settings.h"
#include "platform/adapter/adapter.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::Each;
using ::testing::FloatNear;

constexpr int kWidth = 64, kHeight = 48;

class G3DepthClear : public DriverTest {
 protected:
  G3DepthClear() { config.adapter.generation = sim::Generation::kG3; }
  void SetUp() override {
    Start();
    ctx = &CreateContext(OpenWindow({0, 0, kWidth, kHeight}));
    ASSERT_EQ(ctx->layerSurfaces->Clear, G3Clear);
  }
  std::vector<float> Depths(int x, int y, int width, int height) {
    std::vector<float> depths(static_cast<size_t>(width * height), -1.0f);
    glReadPixels(x, y, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
    return depths;
  }
  std::vector<uint8_t> Stencils(int x, int y, int width, int height) {
    std::vector<uint8_t> values(static_cast<size_t>(width * height), 0xEE);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, values.data());
    return values;
  }
  uint64_t CardDraws() {
    glFinish();
    return machine().adapter().drawEngine().GetTotals().draws;
  }
  // The depth buffer is given tile flags for `tiles` tiles, as the kernel grants them.
  DrawableBuffer& GrantTileFlags(uint32_t tiles) {
    DrawableBuffer& depth = *ctx->drawable->depth;
    depth.hasCompressedArea = true;
    depth.compressedArea = {.offset = 0x10000, .bytes = tiles, .pitch = static_cast<uint32_t>(depth.pitchPixels)};
    return depth;
  }
  // Every word that reaches the card from now on; StreamHas looks at what was sent by then.
  void RecordStream() {
    glFinish();
    machine().adapter().commandProcessor().Rewrite(
        [this](std::span<uint32_t> words) { stream.insert(stream.end(), words.begin(), words.end()); });
  }
  void TearDown() override {
    machine().adapter().commandProcessor().Rewrite(nullptr);
    DriverTest::TearDown();
  }
  bool StreamHas(std::initializer_list<uint32_t> words) {
    glFinish();
    return std::search(stream.begin(), stream.end(), words.begin(), words.end()) != stream.end();
  }
  void DrawQuad(float z, GLubyte red, GLubyte green) {
    glColor3ub(red, green, 0);
    glBegin(GL_QUADS);
    glVertex3f(-1, -1, z);
    glVertex3f(1, -1, z);
    glVertex3f(1, 1, z);
    glVertex3f(-1, 1, z);
    glEnd();
  }
  // Binds a new white texture whose level-of-detail limit the card cannot sample, so that textured quads go to the
  // processor.
  static GLuint BindATextureOnlyTheProcessorSamples() {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const uint32_t white = 0xFFFFFFFF;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, -999.0f);
    return texture;
  }
  std::vector<uint32_t> Colours(int x, int y, int width, int height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width * height));
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }
  GlContext* ctx = nullptr;
  std::vector<uint32_t> stream;
};

TEST_F(G3DepthClear, DepthAndStencilAreClearedInTheClearBox) {
  glClearDepth(0.25);
  glClearStencil(0x5A);
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  EXPECT_THAT(Depths(0, 0, kWidth, kHeight), Each(FloatNear(0.25f, 1e-5f)));
  EXPECT_THAT(Stencils(0, 0, kWidth, kHeight), Each(0x5A));

  // Within the scissor box only, and only what the mask names.
  glEnable(GL_SCISSOR_TEST);
  glScissor(8, 4, 16, 12);
  glClearDepth(0.75);
  glClearStencil(0x11);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  EXPECT_THAT(Depths(8, 4, 16, 12), Each(FloatNear(0.75f, 1e-5f)));
  EXPECT_THAT(Depths(24, 4, 8, 12), Each(FloatNear(0.25f, 1e-5f)));
  EXPECT_THAT(Depths(8, 16, 16, 4), Each(FloatNear(0.25f, 1e-5f)));
  EXPECT_THAT(Stencils(0, 0, kWidth, kHeight), Each(0x5A));

  // The stencil's write mask keeps the bits it leaves out.
  glStencilMask(0x0F);
  glClear(GL_STENCIL_BUFFER_BIT);
  EXPECT_THAT(Stencils(0, 0, kWidth, kHeight), Each(0x51));
  EXPECT_THAT(Depths(24, 4, 8, 12), Each(FloatNear(0.25f, 1e-5f)));
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

// With tile flags, a clear of all of depth and stencil marks the tiles and draws nothing; what the processor reads and
// what the card tests against afterwards is the clear value.
TEST_F(G3DepthClear, AWholeClearGoesThroughTheTileFlags) {
  ASSERT_TRUE(ctx->rasterPathSettings->fastClear);
  GrantTileFlags(1 << 20);
  glClearStencil(0x80);
  glClearDepth(1.0);
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);  // makes the stencil valid
  RecordStream();
  const uint64_t before = CardDraws();
  glClearDepth(0.5);
  glClearStencil(0x33);
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  EXPECT_EQ(CardDraws(), before);
  EXPECT_EQ(G3DepthClearWord(*ctx) & 0xFF, 0x33u);
  EXPECT_TRUE(StreamHas({0xC0023200u, 0x10000u})) << "The flags from the buffer's first";
  EXPECT_THAT(Depths(0, 0, kWidth, kHeight), Each(FloatNear(0.5f, 1e-5f)));
  EXPECT_THAT(Stencils(0, 0, kWidth, kHeight), Each(0x33));

  // The depth test after it: the nearer quad is drawn, the farther one is not.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  DrawQuad(0.5f, 255, 0);   // window depth 0.75
  DrawQuad(-0.5f, 0, 255);  // window depth 0.25
  glDisable(GL_DEPTH_TEST);
  EXPECT_GT(CardDraws(), before) << "the card drew the quads";
  EXPECT_THAT(Colours(0, 0, kWidth, kHeight), Each(0xFF00FF00u));
  glClearDepth(0.5);
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  DrawQuad(0.5f, 255, 0);  // behind the cleared depth
  glDisable(GL_DEPTH_TEST);
  EXPECT_THAT(Colours(0, 0, kWidth, kHeight), Each(0xFF00FF00u));
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

// With coarse depth data too, both are cleared, the coarse data with the clear depth's top byte in every byte; after
// it the coarse test may be used again.
TEST_F(G3DepthClear, TheCoarseDepthDataIsClearedWithTheFlags) {
  DrawableBuffer& depth = GrantTileFlags(1 << 20);
  depth.hasHierarchicalArea = true;
  depth.hierarchicalArea = {.offset = 0x4000, .bytes = 0x1000, .pitch = static_cast<uint32_t>(depth.pitchPixels)};
  ctx->engineSettings->hierarchicalDepth = true;
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  RecordStream();
  glClearDepth(0.5);
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  const uint32_t top = G3DepthClearWord(*ctx) >> 24;
  EXPECT_TRUE(StreamHas({0xC0023700u, 0x8000u, 0x400u, top * 0x01010101u}));
  EXPECT_FALSE(G3(*ctx).ordinaryDepthClearNeeded);

  // A clear that the flags cannot make leaves the coarse data behind.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 8, 8);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  EXPECT_TRUE(G3(*ctx).ordinaryDepthClearNeeded);
  EXPECT_THAT(Depths(0, 0, kWidth, kHeight), Each(FloatNear(0.5f, 1e-5f)));
  glClearDepth(1.0);
  glClearStencil(0x80);
  EXPECT_EQ(G3DepthClearWord(*ctx), 0xFFFFFF80u) << "24 bits of depth above the stencil";
}

// Depth that the processor draws is not in the coarse data: from the switch to the processor on, the card no longer
// tests against that data, until a clear made through the flags rebuilds it.
TEST_F(G3DepthClear, DepthThatTheProcessorDrawsTurnsTheCoarseTestOff) {
  DrawableBuffer& depth = GrantTileFlags(1 << 20);
  depth.hasHierarchicalArea = true;
  depth.hierarchicalArea = {.offset = 0x4000, .bytes = 0x1000, .pitch = static_cast<uint32_t>(depth.pitchPixels)};
  depth.isPrivate = true;
  ctx->engineSettings->hierarchicalDepth = true;
  const auto coarseTest = [&] {
    glFinish();
    return g3::hier_depth::raster::Enable::Get(G3(*ctx).registerShadow[g3::hier_depth::kRaster]);
  };
  glEnable(GL_DEPTH_TEST);
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  DrawQuad(0.5f, 255, 0);
  ASSERT_TRUE(coarseTest());

  // A texture whose level-of-detail limits the card cannot sample sends the quad to the processor.
  const GLuint texture = BindATextureOnlyTheProcessorSamples();
  glEnable(GL_TEXTURE_2D);
  DrawQuad(-0.5f, 0, 255);
  glFinish();
  ASSERT_TRUE(ctx->path->SoftwareRasterPath);
  glDisable(GL_TEXTURE_2D);
  DrawQuad(0.0f, 255, 255);
  ASSERT_FALSE(ctx->path->SoftwareRasterPath);
  EXPECT_FALSE(coarseTest());
  EXPECT_THAT(Colours(0, 0, kWidth, kHeight), Each(0xFF00FF00u)) << "The processor's quad is nearer";

  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  DrawQuad(0.5f, 255, 0);
  EXPECT_TRUE(coarseTest()) << "The clear rebuilt the coarse data";
  glDeleteTextures(1, &texture);
}

// What the flags cannot reach, or must not touch, is drawn.
TEST_F(G3DepthClear, ClearsThatTheFlagsCannotHoldAreDrawn) {
  GrantTileFlags(1 << 20);
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  struct Case {
    const char* what;
    std::function<void()> set, reset;
  };
  const Case cases[] = {
      {"a scissor box inside the window", [] { glEnable(GL_SCISSOR_TEST), glScissor(0, 0, 8, 8); },
       [] { glDisable(GL_SCISSOR_TEST); }},
      {"a stencil mask that keeps some planes", [] { glStencilMask(0x0F); }, [] { glStencilMask(0xFF); }},
      {"the fast clear turned off", [this] { ctx->rasterPathSettings->fastClear = false; },
       [this] { ctx->rasterPathSettings->fastClear = true; }},
  };
  for (const Case& c : cases) {
    c.set();
    const uint64_t before = CardDraws();
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    EXPECT_EQ(CardDraws(), before + 1) << c.what;
    c.reset();
  }
  // A scissor box as large as the window is no scissor.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, kWidth, kHeight);
  const uint64_t before = CardDraws();
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  EXPECT_EQ(CardDraws(), before);
  glDisable(GL_SCISSOR_TEST);

  // The stencil planes that the mask keeps are kept.
  glClearStencil(0x12);
  glClear(GL_STENCIL_BUFFER_BIT);
  glStencilMask(0x0F);
  glClearStencil(0x05);
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  EXPECT_THAT(Stencils(0, 0, kWidth, kHeight), Each(0x15));
}

// Flags for fewer tiles than the buffer has clear the rows they reach; the point draws the rest.
TEST_F(G3DepthClear, TheRowsPastTheFlagsAreDrawn) {
  const DrawableBuffer& depth = GrantTileFlags(0);
  GrantTileFlags(static_cast<uint32_t>(depth.pitchPixels) * 16 / 16);  // the first 16 rows
  glClearDepth(0.0);
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glClearDepth(0.625);
  RecordStream();
  const uint64_t before = CardDraws();
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  EXPECT_EQ(CardDraws(), before + 1);
  EXPECT_TRUE(StreamHas({0xC0023200u, 0x10000u, static_cast<uint32_t>(depth.pitchPixels) / 16, 0u}))
      << "16 rows across the pitch, in units of 16 tiles of 16 pixels";
  EXPECT_THAT(Depths(0, 0, kWidth, kHeight), Each(FloatNear(0.625f, 1e-5f)));
}

// A new depth buffer's flags are set to the memory's contents: the clear value that comes later changes nothing.
TEST_F(G3DepthClear, ANewBuffersFlagsLeaveItsDepthAlone) {
  glClearDepth(0.25);
  glClear(GL_DEPTH_BUFFER_BIT);
  DrawableBuffer& depth = GrantTileFlags(1 << 20);
  ASSERT_EQ(ctx->drawable->layer->InitDepthTileFlags, &G3ClearDrawableZMask);
  RecordStream();
  EXPECT_EQ(G3ClearDrawableZMask(*ctx->drawable, depth), 0u);
  const uint32_t units = 2 * static_cast<uint32_t>(depth.pitchPixels) / 16 * ((kHeight + 15) / 16);
  EXPECT_TRUE(StreamHas({0xC0023200u, 0x10000u, units, 0xFFFFFFFFu}));
  glFinish();
  EXPECT_THAT(Depths(0, 0, kWidth, kHeight), Each(FloatNear(0.25f, 1e-5f)));
}

// Before the processor draws into a compressed depth buffer, the card writes the buffer's tiles out whole: one point
// over the window in the decompressing mode, which writes no pixel; the compression word is put back after it. An
// uncompressed buffer is only flushed, and the processor's depth test then reads what the card wrote.
TEST_F(G3DepthClear, TheCardWritesCompressedDepthOutBeforeTheProcessorDrawsIntoIt) {
  // A level-of-detail limit that the card cannot sample sends the textured quads to the processor.
  const GLuint texture = BindATextureOnlyTheProcessorSamples();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  using g3::hier_depth::compression::Mode;
  for (const bool compressed : {false, true}) {
    if (compressed) {
      // The depth buffer is compressed where it has tile flags and its tile cache may lie in local memory; the render
      // target is looked at again.
      GrantTileFlags(1 << 20);
      ctx->submissionSettings->localBuffers = true;
      glDrawBuffer(GL_FRONT);
      glDrawBuffer(GL_BACK);
    }
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    DrawQuad(0.0f, 0, 255);  // window depth 0.5, on the card
    glFinish();
    ASSERT_FALSE(ctx->path->SoftwareRasterPath);
    const g3::hier_depth::CompressionWord word = G3(*ctx).registerShadow[g3::hier_depth::kCompression];
    ASSERT_EQ(Mode::Get(word) != 0, compressed);
    const std::array<uint32_t, 2> decompress{0x13C7u, Mode::With(word, g3::hier_depth::kDecompressing).bits};
    const std::array<uint32_t, 2> putBack{0x13C7u, word.bits};
    stream.clear();
    RecordStream();
    glEnable(GL_TEXTURE_2D);
    DrawQuad(0.5f, 0, 0);  // behind the card's quad
    glDisable(GL_TEXTURE_2D);
    glFinish();
    ASSERT_TRUE(ctx->path->SoftwareRasterPath);
    const auto at = std::search(stream.begin(), stream.end(), decompress.begin(), decompress.end());
    EXPECT_EQ(at != stream.end(), compressed);
    if (at != stream.end()) {
      EXPECT_NE(std::search(at, stream.end(), putBack.begin(), putBack.end()), stream.end())
          << "the compression word is put back";
    }
    EXPECT_THAT(Colours(0, 0, kWidth, kHeight), Each(0xFF00FF00u)) << "the card's quad is nearer; " << compressed;
    machine().adapter().commandProcessor().Rewrite(nullptr);
  }
  glDeleteTextures(1, &texture);
}

}  // namespace
}  // namespace zrv::test
