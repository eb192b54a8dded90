// Windows that keep several samples of each pixel, on every generation: the card draws into the samples and resolves
// them into the picture that a swap shows, as the software rasteriser does for the same program.
#include <GL/glext.h>

#include <cstdint>
#include <vector>

#include "opengl/state/settings.h"
#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

void Shapes(int width, int height) {
  SpanTheViewport(width, height);
  glClearColor(0.2f, 0.1f, 0.3f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glBegin(GL_TRIANGLES);
  glColor3f(1, 0, 0);
  glVertex3f(10, 10, 0.5f);
  glColor3f(0, 1, 0);
  glVertex3f(150, 20, 0.5f);
  glColor3f(0, 0, 1);
  glVertex3f(60, 130, 0.5f);
  glEnd();
  glColor3f(1, 1, 0);
  glRectf(100, 40, 190, 120);
  glDisable(GL_DEPTH_TEST);
}

// A second frame after a swap, blended over what the first frame's clear left.
void BlendedFrames(int width, int height) {
  Shapes(width, height);
  SwapBuffers(wglGetCurrentDC());
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(0, 1, 1, 0.5f);
  glRectf(20, 20, 120, 100);
  glColor4f(1, 0, 1, 0.5f);
  glRectf(70, 60, 180, 140);
  glDisable(GL_BLEND);
}

struct Sampled : TwoRoads, testing::WithParamInterface<int> {
  Sampled() : TwoRoads(kPictureArea, sim::Generation::kG3) {}
  void SetUp() override { Set(gl::setting::kFullSceneAaScale, GetParam()); }
};

TEST_P(Sampled, ASwapShowsWhatTheSoftwareDraws) {
  ExpectTheRoadsAgree(Shapes);
  ExpectTheRoadsAgree(BlendedFrames);
}

// What glReadPixels gives of the back buffer before the swap, bottom row first, as 0x00RRGGBB.
TEST_P(Sampled, ReadPixelsGivesWhatTheSwapShows) {
  for (bool hardware : {false, true}) {
    Set(gl::setting::kForceSoftware, hardware ? 0 : 1);
    Start(area_);
    Shapes(area_.width, area_.height);
    std::vector<uint32_t> read(static_cast<size_t>(area_.width) * area_.height);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, area_.width, area_.height, GL_BGRA, GL_UNSIGNED_BYTE, read.data());
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    ASSERT_TRUE(SwapBuffers(dc()));
    sim::Image shown = WindowImage();
    size_t differing = 0;
    for (int y = 0; y < area_.height; ++y) {
      for (int x = 0; x < area_.width; ++x) {
        const uint32_t pixel = read[static_cast<size_t>(area_.height - 1 - y) * area_.width + x] & 0xFFFFFF;
        differing += pixel != shown.At(x, y);
      }
    }
    EXPECT_EQ(differing, 0u) << (hardware ? "on the card" : "in software");
    ShutDown();
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, Sampled, testing::Values(2, 4, 6));

// The fourth generation's window keeps its samples side by side too, and a swap resolves them.
struct FourthGenerationSampled : TwoRoads, testing::WithParamInterface<int> {
  FourthGenerationSampled() : TwoRoads(kPictureArea, sim::Generation::kG4) {}
  void SetUp() override { Set(gl::setting::kFullSceneAaScale, GetParam()); }
};

TEST_P(FourthGenerationSampled, ASwapShowsWhatTheSoftwareDraws) {
  ExpectTheRoadsAgree(Shapes);
  ExpectTheRoadsAgree(BlendedFrames);
}

INSTANTIATE_TEST_SUITE_P(Samples, FourthGenerationSampled, testing::Values(2, 4, 6));

// Shapes drawn into the front buffer, which the window's samples stand in for, and then copied back whole so that
// the swap shows them.
void FrontShapesCopiedBack(int width, int height) {
  glDrawBuffer(GL_FRONT);
  Shapes(width, height);
  glFlush();
  glColor3f(0, 1, 1);
  glRectf(30, 30, 90, 60);
  glFlush();
  glDrawBuffer(GL_BACK);
  glReadBuffer(GL_FRONT);
  glRasterPos2i(0, 0);
  glCopyPixels(0, 0, width, height, GL_COLOR);
}

// The second generation copies between a window's samples and its pixels by drawing one as a texture onto the
// other, of sizes that are not powers of two and addressed in texels: the resolve into the pixels (at four samples
// by one unit, which the card paints as a plain rectangle), and the stretch of what the screen shows over the samples
// of a front buffer.
struct SecondGenerationSampled : TwoRoads, testing::WithParamInterface<int> {
  SecondGenerationSampled() : TwoRoads(kPictureArea, sim::Generation::kG2) {}
  void SetUp() override { Set(gl::setting::kFullSceneAaScale, GetParam()); }
};

TEST_P(SecondGenerationSampled, ASwapShowsWhatTheSoftwareDraws) {
  ExpectTheRoadsAgree(Shapes);
  ExpectTheRoadsAgree(BlendedFrames);
  ExpectTheRoadsAgree(FrontShapesCopiedBack);
}

INSTANTIATE_TEST_SUITE_P(Samples, SecondGenerationSampled, testing::Values(2, 4));

// Thin slanted stripes, whose edges cover much of the window, so that samples change many of its pixels.
void Stripes(int width, int height) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, 0, height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0.1f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  constexpr int kStripes = 24;
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < kStripes; ++i) {
    const float x = static_cast<float>(i * width) / kStripes - 0.3f * static_cast<float>(width);
    glColor3f(1, 0.9f, 0.2f);
    glVertex2f(x, 0);
    glVertex2f(x + 5.3f, 0);
    glColor3f(0.2f, 0.8f, 1);
    glVertex2f(x + 0.6f * static_cast<float>(width), static_cast<float>(height));
  }
  glEnd();
}

// The first generation keeps a window's samples as a larger picture and resolves it by drawing it as a filtered
// texture onto the pixels.
struct FirstGenerationSampled : TwoRoads, testing::WithParamInterface<int> {
  FirstGenerationSampled() : TwoRoads(kPictureArea, sim::Generation::kG1) {}
  void SetUp() override { Set(gl::setting::kFullSceneAaScale, GetParam()); }
};

TEST_P(FirstGenerationSampled, ASwapShowsWhatTheSoftwareDraws) {
  // Coverage that the program asks for, which a window without sample buffers does not apply: its samples are the
  // driver's own.
  const Program coveredShapes = [this](int width, int height) {
    GLint sampleBuffers = -1;
    glGetIntegerv(GL_SAMPLE_BUFFERS_ARB, &sampleBuffers);
    EXPECT_EQ(sampleBuffers, 0);
    glEnable(GL_SAMPLE_COVERAGE_ARB);
    ext.glSampleCoverage(0.5f, GL_TRUE);
    Shapes(width, height);
  };
  for (const Program& program :
       {Program(Shapes), Program(BlendedFrames), Program(FrontShapesCopiedBack), Program(Stripes), coveredShapes}) {
    ExpectTheRoadsAgree(program);
  }
  const sim::Image sampled = Picture(true, Stripes);
  Set(gl::setting::kFullSceneAaScale, 0);
  EXPECT_GT(ShareDiffering(sampled, Picture(true, Stripes)), 2 * kMostDiffering) << "the samples changed nothing";
}

INSTANTIATE_TEST_SUITE_P(Samples, FirstGenerationSampled, testing::Values(2, 3, 4, 6));

}  // namespace
}  // namespace zrv::test
