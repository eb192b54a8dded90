// Lines that lie exactly on an edge of the window: where the software pipeline draws one into the window's outermost
// row or column, the card draws it there too.
#include <GL/gl.h>

#include <string>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

constexpr WindowArea kSmallArea = {40, 30, 32, 16};

// A horizontal and a vertical line along each edge of the window, in its pixels.
void LinesOnTheEdges(int width, int height) {
  SpanTheViewport(width, height);
  glClearColor(0.1f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  const float lines[][4] = {{2, 0, w - 2, 0}, {2, h, w - 2, h}, {0, 2, 0, h - 2}, {w, 2, w, h - 2}};
  glBegin(GL_LINES);
  for (int i = 0; i < 4; ++i) {
    glColor3f(i == 0 || i == 3 ? 1.0f : 0.2f, i == 1 || i == 3 ? 1.0f : 0.3f, i == 2 ? 1.0f : 0.1f);
    glVertex2f(lines[i][0], lines[i][1]);
    glVertex2f(lines[i][2], lines[i][3]);
  }
  glEnd();
  // A frame through the centres of the outermost pixels, and one along the window's edges.
  for (const float inset : {0.5f, 0.0f}) {
    glColor3f(0.6f, inset, 0.9f);
    glBegin(GL_LINE_LOOP);
    glVertex2f(inset, inset);
    glVertex2f(w - inset, inset);
    glVertex2f(w - inset, h - inset);
    glVertex2f(inset, h - inset);
    glEnd();
  }
  // Something inside, so that a picture shows whatever the edges do.
  glColor3f(0.8f, 0.6f, 0.2f);
  glRectf(8, 4, 24, 12);
}

class WindowEdgeLines : public TwoRoads, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  WindowEdgeLines() : TwoRoads(kSmallArea, GetParam()) {}
};

TEST_P(WindowEdgeLines, AreDrawnWhereTheSoftwareDrawsThem) {
  const sim::Image software = Picture(false, LinesOnTheEdges);
  const sim::Image hardware = Picture(true, LinesOnTheEdges);
  EXPECT_GT(programDraws_, 0u) << "the card drew none of the program's draws";
  EXPECT_EQ(ShareDiffering(hardware, software), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Generations, WindowEdgeLines, ::testing::ValuesIn(kDrawingGenerations),
                         [](const auto& info) { return GenerationName(info.param); });

}  // namespace
}  // namespace zrv::test
