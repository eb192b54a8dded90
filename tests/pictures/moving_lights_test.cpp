// Lit objects drawn one after another with only the modelview matrix changed between them: each is lit by the light
// where it was given, on the card as on the processor.
#include <GL/gl.h>

#include <string>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

// A flat lit square facing the eye, of a white diffuse material.
void LitSquare() {
  glBegin(GL_QUADS);
  glNormal3f(0, 0, 1);
  glVertex3f(-0.5f, -0.5f, 0);
  glVertex3f(0.5f, -0.5f, 0);
  glVertex3f(0.5f, 0.5f, 0);
  glVertex3f(-0.5f, 0.5f, 0);
  glEnd();
}

// One directional light given under the identity, then three squares turned each their own way about the vertical:
// between the squares only the modelview changes, and each square's brightness follows its own turn.
void TurnedSquaresUnderOneLight(int, int) {
  glViewport(0, 0, kPictureArea.width, kPictureArea.height);
  glClearColor(0.1f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  LookFrom(4);
  glPushMatrix();
  glLoadIdentity();
  const float direction[] = {0.6f, 0, 0.8f, 0};
  glLightfv(GL_LIGHT0, GL_POSITION, direction);
  glPopMatrix();
  const float white[] = {1, 1, 1, 1}, none[] = {0, 0, 0, 1};
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_AMBIENT, none);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, none);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
  constexpr float kTurns[] = {-50, 0, 40};
  for (int i = 0; i < 3; ++i) {
    glPushMatrix();
    glTranslatef(-1.4f + 1.4f * static_cast<float>(i), 0, 0);
    glRotatef(kTurns[i], 0, 1, 0);
    LitSquare();
    glPopMatrix();
  }
  glDisable(GL_LIGHTING);
}

class MovingLights : public TwoRoads, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  MovingLights() : TwoRoads(kPictureArea, GetParam()) {}
};

TEST_P(MovingLights, FollowEachModelviewBetweenDraws) { ExpectTheRoadsAgree(TurnedSquaresUnderOneLight); }

INSTANTIATE_TEST_SUITE_P(Generations, MovingLights, ::testing::ValuesIn(kDrawingGenerations),
                         [](const auto& info) { return GenerationName(info.param); });

}  // namespace
}  // namespace zrv::test
