// Mipmapped lines: the card picks the level by how far a line's coordinates move in one pixel of its length, as the
// software does, whether the line is thin or wide and whichever way it runs.
#include <GL/glext.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

constexpr int kBase = 32;
constexpr int kLevels = 6;

// Each level one grey of its own.
constexpr GLubyte GreyOf(int level) { return static_cast<GLubyte>(30 + 40 * level); }

struct Run {
  float x0, y0, x1, y1;
};
// Along x, on the diagonal and along y, in window pixels.
constexpr Run kRuns[] = {{10, 10, 110, 10}, {10, 30, 80, 100}, {120, 10, 120, 90}};

// Every line moves four texels of the base in each pixel of its length: it samples the level of 8 texels.
void DrawLines(float width) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  for (int level = 0, size = kBase; level < kLevels; ++level, size /= 2) {
    const std::vector<GLubyte> texels(static_cast<size_t>(size * size * 4), GreyOf(level));
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glLineWidth(width);
  glBegin(GL_LINES);
  for (const Run& run : kRuns) {
    const float reach = 4.0f * std::hypot(run.x1 - run.x0, run.y1 - run.y0) / kBase;
    glTexCoord2f(0, 0);
    glVertex2f(run.x0, run.y0);
    glTexCoord2f(reach, 0);
    glVertex2f(run.x1, run.y1);
  }
  glEnd();
  glDeleteTextures(1, &texture);
}

class LineLevels : public TwoRoads, public ::testing::WithParamInterface<std::tuple<sim::Generation, float>> {
 protected:
  LineLevels() : TwoRoads(kPictureArea, std::get<0>(GetParam())) {}
};

TEST_P(LineLevels, TheCardSamplesTheLevelTheLengthAsksFor) {
  const float width = std::get<1>(GetParam());
  const Program program = [width](int w, int h) {
    glViewport(0, 0, w, h);
    SpanTheViewport(w, h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawLines(width);
  };
  const sim::Image software = Picture(false, program);
  const sim::Image hardware = Picture(true, program);
  EXPECT_LE(ShareDiffering(hardware, software), kMostDiffering);
  // Every lit pixel of either picture is level 2's grey.
  const uint32_t grey = GreyOf(2) * 0x010101u;
  size_t lit = 0;
  for (size_t i = 0; i < hardware.pixels.size(); ++i) {
    for (const sim::Image* picture : {&software, &hardware}) {
      const uint32_t pixel = picture->pixels[i] & 0xFFFFFF;
      if (pixel == 0) continue;
      ++lit;
      ASSERT_EQ(pixel, grey) << (picture == &hardware ? "card" : "software") << " at pixel " << i;
    }
  }
  EXPECT_GT(lit, 400u);
}

std::string NameOf(const ::testing::TestParamInfo<std::tuple<sim::Generation, float>>& info) {
  return GenerationName(std::get<0>(info.param)) + "Width" + std::to_string(static_cast<int>(std::get<1>(info.param)));
}

// The fourth generation's card works out its levels from the shader's neighbouring pixels, which a line does not
// give it yet.
INSTANTIATE_TEST_SUITE_P(Lines, LineLevels,
                         ::testing::Combine(::testing::Values(sim::Generation::kG1, sim::Generation::kG2,
                                                              sim::Generation::kG3),
                                            ::testing::Values(1.0f, 3.0f)),
                         NameOf);

}  // namespace
}  // namespace zrv::test
