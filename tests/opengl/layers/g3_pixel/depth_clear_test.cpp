// glClear of the depth and stencil buffers on a third-generation board: the card draws them, and what it wrote is
// what the processor reads back.
#include <gmock/gmock.h>

#include <windows.h>

#include <vector>

#include "opengl/layers/g3/pixel/surface_copies.h"
#include "opengl/state/layer_procs.h"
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
    ASSERT_EQ(ctx->layer->Clear, G3Clear);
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
  GlContext* ctx = nullptr;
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

}  // namespace
}  // namespace zrv::test
