// What a context of each generation makes for its smooth points, and gives back when it is deleted.
#include <gmock/gmock.h>

#include "common/qbx_memory.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/state/context_handle.h"
#include "opengl/state/linear_block.h"
#include "tests/opengl/layers/board_context.h"

namespace zrv::test {
namespace {

using ::testing::Contains;
using ::testing::Field;

class SmoothPoints : public BoardContextTest, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  SmoothPoints() : BoardContextTest(GetParam()) {}

  static void DrawSmoothPoints() {
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPointSize(6.0f);
    glBegin(GL_POINTS);
    glVertex2f(0.25f, 0.25f);
    glVertex2f(-0.5f, 0.5f);
    glEnd();
    glFinish();
  }
};

// The coverage texture lies in the layers' common record, whichever layer made it: the context's destruction frees
// its block by its handle, while the context's device is still open, on every generation.
TEST_P(SmoothPoints, TheCoverageTextureGoesWithTheContext) {
  OpenBoardContext();
  DrawSmoothPoints();
  ASSERT_TRUE(gl::HwCreateSmoothPointTexture(ctx()));
  const uint32_t handle = gl::Hw(ctx()).SmoothPointTexture->handle;
  ASSERT_NE(handle, 0u);

  sent.clear();
  const DHGLRC context = ctx().handle->id;
  ASSERT_TRUE(DrvReleaseContext(context));
  ASSERT_TRUE(DrvDeleteContext(context));
  EXPECT_THAT(Sent<BlockRequest>(PacketOf(MemoryService::kFreeBlock)), Contains(Field(&BlockRequest::handle, handle)));
}

INSTANTIATE_TEST_SUITE_P(EveryGeneration, SmoothPoints,
                         ::testing::Values(sim::Generation::kG1, sim::Generation::kG2, sim::Generation::kG3,
                                           sim::Generation::kG4));

}  // namespace
}  // namespace zrv::test
