// Occlusion queries and the occlusion test count what the software pipeline draws.
#include "tests/opengl/swrast/raster/raster_fixture.h"

namespace zrv::test {
namespace {

class SoftwareOcclusion : public SoftwareRaster, public testing::WithParamInterface<int> {
 protected:
  // On a board whose chip the context does not use, and on one whose layer falls back.
  SoftwareOcclusion() {
    gl::ContextDescription description = BareContext::UsualDescription();
    description.generation = GetParam();
    Start(description);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glClear(GL_DEPTH_BUFFER_BIT);
    gl::glGenOcclusionQueriesNV(1, &query_);
  }

  GLuint CountOf(const std::function<void()>& draw) {
    gl::glBeginOcclusionQueryNV(query_);
    draw();
    gl::glEndOcclusionQueryNV();
    GLuint available = 0;
    gl::glGetOcclusionQueryuivNV(query_, GL_PIXEL_COUNT_AVAILABLE_NV, &available);
    EXPECT_EQ(available, 1u);
    GLuint count = 12345;
    gl::glGetOcclusionQueryuivNV(query_, GL_PIXEL_COUNT_NV, &count);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    return count;
  }

  static void HalfWindow(float z) { Draw(GL_QUADS, {{0, 0, z}, {16, 0, z}, {16, kSize, z}, {0, kSize, z}}); }

  GLuint query_ = 0;
};

TEST_P(SoftwareOcclusion, AQueryCountsTheFragmentsThatPassEveryTest) {
  EXPECT_EQ(CountOf([] { Cover(0.5f); }), GLuint{kSize * kSize});
  EXPECT_EQ(CountOf([] { Cover(0.7f); }), 0u);                       // all behind
  EXPECT_EQ(CountOf([] { HalfWindow(0.3f); }), GLuint{16 * kSize});  // in front, half the window
  EXPECT_EQ(CountOf([] {
              Draw(GL_POINTS, {{20.5f, 20.5f, 0.1f}});
              Draw(GL_LINES, {{17, 3.5f, 0.1f}, {27, 3.5f, 0.1f}});
            }),
            11u);
  EXPECT_EQ(CountOf([] {
              glEnable(GL_ALPHA_TEST);
              glAlphaFunc(GL_GREATER, 0.5f);
              glColor4f(1, 1, 1, 0.25f);
              Cover(0.0f);
              glDisable(GL_ALPHA_TEST);
            }),
            0u);
  EXPECT_EQ(CountOf([] {
              const std::vector<uint32_t> pixels(4 * 3, kWhite);
              glDepthFunc(GL_ALWAYS);
              glRasterPos2f(2, 2);
              glDrawPixels(4, 3, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            }),
            12u);
  EXPECT_EQ(CountOf([] {}), 0u);  // a query holds only what was drawn while it was active
}

TEST_P(SoftwareOcclusion, TheTestTellsWhetherAnythingPassedSinceItWasLastAsked) {
  glEnable(GL_OCCLUSION_TEST_HP);
  EXPECT_TRUE(glIsEnabled(GL_OCCLUSION_TEST_HP));
  Cover(0.5f);
  GLboolean result = GL_FALSE;
  glGetBooleanv(GL_OCCLUSION_TEST_RESULT_HP, &result);
  EXPECT_TRUE(result);
  glGetBooleanv(GL_OCCLUSION_TEST_RESULT_HP, &result);
  EXPECT_FALSE(result);  // taken
  Cover(0.7f);
  glGetBooleanv(GL_OCCLUSION_TEST_RESULT_HP, &result);
  EXPECT_FALSE(result);
  HalfWindow(0.2f);
  glDisable(GL_OCCLUSION_TEST_HP);
  glGetBooleanv(GL_OCCLUSION_TEST_RESULT_HP, &result);
  EXPECT_TRUE(result);  // what passed before the test was switched off
  Cover(0.1f);
  glGetBooleanv(GL_OCCLUSION_TEST_RESULT_HP, &result);
  EXPECT_FALSE(result);  // nothing counts while it is off
}

INSTANTIATE_TEST_SUITE_P(Boards, SoftwareOcclusion, testing::Values(3, 2));

}  // namespace
}  // namespace zrv::test
