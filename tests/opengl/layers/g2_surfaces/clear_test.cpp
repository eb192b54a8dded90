// Clears of depth and stencil on a second-generation board: the rectangle that the card is given, the state around it,
// and the tile-status clear of a whole depth buffer.
#include <bit>

#include "opengl/layers/g2/pixel/clear.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/path_state.h"
#include "opengl/state/raster_path_settings.h"
#include "platform/adapter/engine/draw_engine.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::SizeIs;

class G2Clears : public G2Test {
 protected:
  void SetUp() override {
    G2Test::SetUp();
    machine().adapter().drawEngine().Watch([this](const sim::Draw& draw) { draws.push_back(draw); });
  }
  void TearDown() override {
    machine().adapter().drawEngine().Watch(nullptr);
    G2Test::TearDown();
  }

  std::vector<sim::Draw> Drawn() {
    glFinish();
    return std::exchange(draws, {});
  }

  // The corners of a rectangle, as x, y and z.
  static std::vector<std::array<float, 3>> Corners(const sim::Draw& draw) {
    std::vector<std::array<float, 3>> corners;
    for (const sim::DrawVertex& vertex : draw.vertices) {
      corners.push_back({vertex.position[0], vertex.position[1], vertex.position[2]});
    }
    return corners;
  }

  static uint32_t Bits(uint32_t word, int high, int low) { return word >> low & ((2u << (high - low)) - 1); }

  std::vector<sim::Draw> draws;
};

TEST_F(G2Clears, ADepthAndStencilClearIsOneRectangleThatWritesNoColour) {
  glEnable(GL_SCISSOR_TEST);
  glScissor(4, 8, 20, 10);
  glClearDepth(0.25);
  glClearStencil(0x5A);
  glStencilMask(0x3C);
  Drawn();
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  const std::vector<sim::Draw> drawn = Drawn();
  ASSERT_THAT(drawn, SizeIs(1));
  const sim::Draw& quad = drawn[0];
  EXPECT_EQ(quad.primitive, sim::Primitive::kTriangleStrip);
  // From the top of the 64-row window: rows 46 to 56.
  EXPECT_THAT(Corners(quad), ElementsAre(ElementsAre(4, 56, 0.25f), ElementsAre(24, 56, 0.25f),
                                         ElementsAre(4, 46, 0.25f), ElementsAre(24, 46, 0.25f)));
  const uint32_t render = quad.Register(0x70F), depth = quad.Register(0x70B);
  EXPECT_EQ(render & 0x1C3, 0x182u) << "depth and stencil tests, plane mask, no blending or logic op";
  EXPECT_EQ(Bits(depth, 6, 4), 7u);    // Always.
  EXPECT_EQ(Bits(depth, 30, 30), 1u);  // Depth written.
  EXPECT_EQ(Bits(depth, 14, 12), 7u);
  EXPECT_EQ(Bits(depth, 22, 20), 2u);  // Replace, whether the depth test passes or fails.
  EXPECT_EQ(Bits(depth, 26, 24), 2u);
  EXPECT_EQ(quad.Register(0x75F), 0x3CFF005Au);
  EXPECT_EQ(quad.Register(0x761), 0u);
  EXPECT_EQ(quad.Register(0x70E) & 0x00C003F0, 0u) << "no unit, fog or alpha test";
}

TEST_F(G2Clears, TheContextsStateComesBackAfterwards) {
  glEnable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_GREATER);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1, 1);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 8, 8);
  Settle();
  const uint32_t kept[] = {0x70B, 0x70E, 0x70F, 0x713, 0x714, 0x75F, 0x761, 0x707, 0x820, 0x822, 0x82C, 0xBC0};
  std::map<uint32_t, uint32_t> before;
  for (uint32_t index : kept) before[index] = CardRegister(index);
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glFinish();
  for (uint32_t index : kept) EXPECT_EQ(CardRegister(index), before[index]) << std::hex << index;
}

TEST_F(G2Clears, ABufferThatIsNotClearedIsNotWritten) {
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 8, 8);
  glDepthMask(GL_FALSE);
  Drawn();
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  const std::vector<sim::Draw> drawn = Drawn();
  ASSERT_THAT(drawn, SizeIs(2));
  EXPECT_EQ(Bits(drawn[0].Register(0x70B), 30, 30), 0u) << "the depth mask is off";
  EXPECT_EQ(drawn[0].Register(0x70F) & 0x80, 0x80u);
  EXPECT_EQ(Bits(drawn[1].Register(0x70B), 30, 30), 1u);
  EXPECT_EQ(drawn[1].Register(0x70F) & 0x80, 0u) << "the stencil was not asked for";
}

// The colour goes with the corners and as the solid colour, within the colour mask.
TEST_F(G2Clears, TheColourClearGoesInTheSameRectangle) {
  glClearColor(1, 0.5f, 0, 1);
  glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
  Settle();
  Drawn();
  ctx->layerSurfaces->ClearWithQuad(*ctx, GL_DEPTH_BUFFER_BIT);
  const std::vector<sim::Draw> drawn = Drawn();
  ASSERT_THAT(drawn, SizeIs(1));
  const sim::Draw& quad = drawn[0];
  EXPECT_EQ(quad.Register(0x707), 0xFFFF8000u);
  EXPECT_EQ(quad.Register(0x761), CardRegister(0x761));
  EXPECT_NE(quad.Register(0x761), 0u);
  EXPECT_THAT(quad.vertices[0].colour, ElementsAre(1, 0.5f, 0, 1));
  EXPECT_EQ(quad.Register(0x70F) & 0x100, 0x100u);
  EXPECT_THAT(Corners(quad)[3], ElementsAre(64, 0, 1));
}

// The first clear of a context, and one after the depth buffer has been touched elsewhere, do not trust the tile
// status; a clear of the whole buffer then sets every tile at once, and the depth reads back.
TEST_F(G2Clears, AWholeDepthBufferIsClearedByItsTileStatus) {
  ASSERT_TRUE(ctx->rasterPathSettings->fastClear);
  ctx->drawable->depth->hasCompressedArea = true;
  Settle();
  Drawn();
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  EXPECT_THAT(Drawn(), SizeIs(1));
  glClearDepth(0.5);
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  EXPECT_THAT(Drawn(), SizeIs(0));
  float depth[4];
  glReadPixels(0, 0, 2, 2, GL_DEPTH_COMPONENT, GL_FLOAT, depth);
  EXPECT_THAT(depth, ::testing::Each(::testing::FloatNear(0.5f, 1e-6f)));
  Drawn();  // The read has the engine hand the depth buffer over.

  glStencilMask(1);  // The tile status would clear all of the stencil.
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  EXPECT_THAT(Drawn(), SizeIs(1));
  glStencilMask(0xFF);
  ctx->layerSurfaces->InvalidateFastDepthClear(*ctx);
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  EXPECT_THAT(Drawn(), SizeIs(1));
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  EXPECT_THAT(Drawn(), SizeIs(0));
}

TEST_F(G2Clears, AnImmediatePrimitivesDummyTriangleGoesFirst) {
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 4, 4);
  Settle();
  Layer().dummyTriangle = true;
  const auto words = Emitted([&] { glClear(GL_DEPTH_BUFFER_BIT); });
  EXPECT_THAT(std::vector(words.begin(), words.begin() + 3), ElementsAre(0x821, 0x244, 0x10920));
  EXPECT_FALSE(Layer().dummyTriangle);
}

// The processor is given the depth buffer as the engine last wrote it, and the stream is sent at once.
TEST_F(G2Clears, TheScreenQuadWritesNoDepthAndFlushes) {
  Drawn();
  const size_t submitted = Submissions().size();
  ctx->layerSurfaces->DrawScreenQuad(*ctx, 0, 0, 64, 64);
  EXPECT_GT(Submissions().size(), submitted);
  const std::vector<sim::Draw> drawn = Drawn();
  ASSERT_THAT(drawn, SizeIs(1));
  const uint32_t depth = drawn[0].Register(0x70B);
  EXPECT_EQ(Bits(depth, 6, 4), 7u);
  EXPECT_EQ(Bits(depth, 30, 28), 0u) << "neither written nor compressed";
  EXPECT_EQ(Bits(depth, 31, 31), 1u);
  EXPECT_EQ(drawn[0].Register(0x761), 0u);
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

class G2RasterPath : public G2Clears {
 protected:
  G2RasterPath() { hardwareTransform = true; }
};

// When the processor takes the vertices over from the engine, it is handed the depth buffer first, once.
TEST_F(G2RasterPath, TheProcessorIsHandedTheDepthBufferWhenItTakesOver) {
  ASSERT_FALSE(ctx->path->SoftwareTransformActive);
  glEnable(GL_DEPTH_TEST);
  Settle();
  EXPECT_THAT(Drawn(), SizeIs(0)) << "nothing while the engine transforms";
  glActiveTextureARB(GL_TEXTURE3_ARB);
  const uint32_t texel = ~0u;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &texel);
  glEnable(GL_TEXTURE_2D);  // The card fetches for the first three units alone.
  Settle();
  EXPECT_TRUE(ctx->path->SoftwareTransformActive);
  const std::vector<sim::Draw> drawn = Drawn();
  ASSERT_THAT(drawn, SizeIs(1));
  EXPECT_EQ(drawn[0].Register(0x70B) >> 30 & 1, 0u) << "the hand-over writes no depth";
  glColor3f(1, 0, 0);
  Settle();
  EXPECT_THAT(Drawn(), SizeIs(0));
}

}  // namespace
}  // namespace zrv::test
