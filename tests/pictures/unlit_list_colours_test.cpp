// Unlit geometry of a display list whose vertices carry no colour of their own: replayed, it takes the colour that is
// current when the list is called, as it would drawn directly.
#include <GL/gl.h>

#include <string>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

constexpr GLuint kStrip = 1;

// A strip of 40 vertices, long enough to be kept in video memory, with positions alone.
void CompileColourlessStrip() {
  glNewList(kStrip, GL_COMPILE);
  glBegin(GL_TRIANGLE_STRIP);
  for (int i = 0; i < 40; ++i) {
    glVertex2f(-0.9f + 0.045f * static_cast<float>(i), i % 2 == 0 ? -0.4f : 0.4f);
  }
  glEnd();
  glEndList();
}

// The strip called twice, each time under its own current colour.
void ColourlessStripsUnderTwoColours(int, int) {
  glViewport(0, 0, kPictureArea.width, kPictureArea.height);
  glClearColor(0.1f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  SpanTheViewport(1, 1);
  glOrtho(-1, 1, -1, 1, -1, 1);
  CompileColourlessStrip();
  glPushMatrix();
  glTranslatef(0, 0.45f, 0);
  glColor3f(0.9f, 0.6f, 0.2f);
  glCallList(kStrip);
  glPopMatrix();
  glTranslatef(0, -0.45f, 0);
  glColor3f(0.2f, 0.8f, 0.5f);
  glCallList(kStrip);
  glDeleteLists(kStrip, 1);
}

class UnlitListColours : public TwoRoads, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  UnlitListColours() : TwoRoads(kPictureArea, GetParam()) {}
};

TEST_P(UnlitListColours, AreTheCurrentColourAtTheCall) { ExpectTheRoadsAgree(ColourlessStripsUnderTwoColours); }

INSTANTIATE_TEST_SUITE_P(Generations, UnlitListColours, ::testing::ValuesIn(kDrawingGenerations),
                         [](const auto& info) { return GenerationName(info.param); });

}  // namespace
}  // namespace zrv::test
