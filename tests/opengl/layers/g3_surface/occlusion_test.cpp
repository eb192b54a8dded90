// Occlusion queries and the occlusion test on a third-generation board, counted by the card's two pixel counters, and
// the pixel maps that the card's index lookups read.
#include <gmock/gmock.h>

#include <windows.h>

#include <GL/glext.h>

#include <cstring>
#include <vector>

#include "opengl/core/objects/occlusion_query.h"
#include "opengl/frontend/entry_stubs.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/surface/occlusion.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/pipeline_state.h"
#include "platform/adapter/engine/command_processor.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

class G3Occlusion : public DriverTest {
 protected:
  G3Occlusion() { config.adapter.generation = sim::Generation::kG3; }
  void SetUp() override {
    Start();
    ctx = &CreateContext(OpenWindow({0, 0, 64, 48}));
    glGenOcclusionQueriesNV(1, &query);
  }
  // An image that the card draws, all of whose pixels pass.
  static void DrawImage(int width, int height) {
    const std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xFF336699u);
    glRasterPos2i(-1, -1);
    glDrawPixels(width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  GLuint Counted() {
    GLuint count = 12345;
    glGetOcclusionQueryuivNV(query, GL_PIXEL_COUNT_NV, &count);
    return count;
  }
  GLuint Available() {
    GLuint available = 12345;
    glGetOcclusionQueryuivNV(query, GL_PIXEL_COUNT_AVAILABLE_NV, &available);
    return available;
  }
  bool TestResult() {
    GLboolean result = GL_FALSE;
    glGetBooleanv(GL_OCCLUSION_TEST_RESULT_HP, &result);
    return result == GL_TRUE;
  }
  sim::CommandProcessor& Card() { return machine().adapter().commandProcessor(); }

  GlContext* ctx = nullptr;
  GLuint query = 0;
};

TEST_F(G3Occlusion, AQueryAnswersTheSumOfBothCountersOnceTheCardHasStoredThem) {
  glBeginOcclusionQueryNV(query);
  DrawImage(7, 5);
  glEndOcclusionQueryNV();
  ASSERT_EQ(ctx->pipeline->samplesPassed, 0u) << "the card drew the image, not the software pipeline";

  Card().Hold(true);
  EXPECT_EQ(Available(), 0u);
  EXPECT_EQ(Available(), 0u);
  Card().Hold(false);
  EXPECT_EQ(Available(), 1u);
  EXPECT_EQ(Counted(), 35u) << "an odd count, which the two pipes share unevenly";

  // A second use counts only its own pixels, even while the first one's stores are still on their way.
  glBeginOcclusionQueryNV(query);
  DrawImage(3, 2);
  glEndOcclusionQueryNV();
  glBeginOcclusionQueryNV(query);
  DrawImage(4, 4);
  glEndOcclusionQueryNV();
  EXPECT_EQ(Counted(), 16u);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

TEST_F(G3Occlusion, AQueryWhoseStoresNeverRanIsReadyWithNothingCounted) {
  glBeginOcclusionQueryNV(query);
  DrawImage(4, 4);
  glEndOcclusionQueryNV();
  ctx->commands->DiscardNextSubmit = true;
  EXPECT_EQ(Available(), 0u);
  EXPECT_EQ(Available(), 1u);
  EXPECT_EQ(Counted(), 0u);

  // One that began without its record has no slots to wait on.
  OcclusionQuery bare;
  G3EndOcclusionQuery(*ctx, bare);
  EXPECT_TRUE(G3IsOcclusionQueryReady(*ctx, bare));
  EXPECT_EQ(G3GetOcclusionQueryState(*ctx, bare), 0u);
  glDeleteOcclusionQueriesNV(1, &query);
}

TEST_F(G3Occlusion, TheTestTellsWhetherAnythingPassedSinceItWasLastAsked) {
  glEnable(GL_OCCLUSION_TEST_HP);
  EXPECT_FALSE(TestResult());
  DrawImage(2, 2);
  EXPECT_TRUE(TestResult());
  EXPECT_FALSE(TestResult()) << "taken, and the card's counters began again";
  glFlush();
  EXPECT_FALSE(TestResult());

  // Over more flushes than the block has pairs of slots: each collection keeps both of its counters.
  DrawImage(1, 1);
  for (int flush = 0; flush < 70; ++flush) {
    glColor3f(0.5f, 0.5f, 0.5f);
    glFlush();
  }
  glDisable(GL_OCCLUSION_TEST_HP);
  EXPECT_TRUE(TestResult()) << "one pixel, counted by the first pipe only";
  DrawImage(2, 2);
  EXPECT_FALSE(TestResult()) << "nothing counts while the test is off";
}

TEST_F(G3Occlusion, AQueryInsideTheTestLosesNothingOfEither) {
  glEnable(GL_OCCLUSION_TEST_HP);
  DrawImage(3, 3);
  glBeginOcclusionQueryNV(query);
  glEndOcclusionQueryNV();
  EXPECT_EQ(Counted(), 0u);
  EXPECT_TRUE(TestResult()) << "what passed before the query restarted the counters";
  glDisable(GL_OCCLUSION_TEST_HP);
}

TEST_F(G3Occlusion, ThePixelMapsReachTheirRowsOfTheSurfaceAndLongerOnesStopAtTheRowsEnd) {
  const g3::PixelMapSurface& surface = G3(*ctx).pixelMaps;
  ASSERT_NE(surface.handle, 0u);
  std::vector<GLfloat> red(512);
  for (size_t i = 0; i < red.size(); ++i) red[i] = static_cast<float>(i) / 512.0f;
  const GLuint indices[] = {7, 5, 3, 1};
  glPixelMapfv(GL_PIXEL_MAP_I_TO_R, static_cast<GLsizei>(red.size()), red.data());
  glPixelMapuiv(GL_PIXEL_MAP_I_TO_I, 4, indices);
  ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  // The maps go up at the next validation.
  const auto* rows = reinterpret_cast<const uint32_t*>(surface.cpuAddress);
  DrawImage(1, 1);
  glFinish();

  EXPECT_THAT(std::vector<uint32_t>(rows, rows + 4), ::testing::ElementsAre(7u, 5u, 3u, 1u));
  float entry = 0;
  std::memcpy(&entry, &rows[2 * 256 + 255], sizeof entry);
  EXPECT_EQ(entry, red[255]);
  std::memcpy(&entry, &rows[3 * 256], sizeof entry);
  EXPECT_EQ(entry, 0.0f) << "the green map's one entry, not the red map's 257th";
}

}  // namespace
}  // namespace zrv::test
