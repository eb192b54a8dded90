// Shading that changes between draws: flat quads drawn over smooth strips. Each picture is the same on both roads,
// and where the card draws, it decodes each of the program's primitives once.
#include <GL/gl.h>

#include <string>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

void ClearTheView() {
  glViewport(0, 0, kPictureArea.width, kPictureArea.height);
  glClearColor(0.1f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

// Two smooth strips of 16 triangles each across the view.
void SmoothStrips(int, int) {
  ClearTheView();
  for (int strip = 0; strip < 2; ++strip) {
    glBegin(GL_TRIANGLE_STRIP);
    for (int k = 0; k < 18; ++k) {
      const float t = static_cast<float>(k / 2) / 8;
      glColor3f(t, 1 - t, 0.3f + 0.5f * static_cast<float>(k % 2));
      glVertex2f(-0.9f + 1.8f * t, (strip == 0 ? -0.9f : 0.05f) + 0.85f * static_cast<float>(k % 2));
    }
    glEnd();
  }
}

// The strips, and over them a grid of 4 by 4 flat quads whose corners each have their own colour: 64 triangles in
// all, of which none is clipped.
void FlatQuadsOverSmoothStrips(int width, int height) {
  SmoothStrips(width, height);
  glShadeModel(GL_FLAT);
  glBegin(GL_QUADS);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      const float x = -0.8f + 0.42f * static_cast<float>(column), y = -0.8f + 0.42f * static_cast<float>(row);
      constexpr float kCorners[4][2] = {{0, 0}, {0.3f, 0}, {0.3f, 0.3f}, {0, 0.3f}};
      for (int corner = 0; corner < 4; ++corner) {
        glColor3f(corner == 1 || corner == 3, corner == 2 || corner == 3, static_cast<float>(row * 4 + column) / 16);
        glVertex2f(x + kCorners[corner][0], y + kCorners[corner][1]);
      }
    }
  }
  glEnd();
  glShadeModel(GL_SMOOTH);
}

class FlatQuads : public TwoRoads, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  FlatQuads() : TwoRoads(kPictureArea, GetParam()) {}
};

// The fourth generation's card has no shade model and shades every primitive smoothly, so its layer leaves flat
// primitives to the processor: there the card decodes the strips alone. The other cards draw the quads too.
TEST_P(FlatQuads, OverSmoothStripsAreDecodedOnceWhereTheCardDrawsThem) {
  const bool cardShadesFlat = GetParam() != sim::Generation::kG4;
  ExpectTheRoadsAgreeDecoding(FlatQuadsOverSmoothStrips, cardShadesFlat ? FlatQuadsOverSmoothStrips : SmoothStrips);
}

INSTANTIATE_TEST_SUITE_P(Generations, FlatQuads, ::testing::ValuesIn(kDrawingGenerations),
                         [](const auto& info) { return GenerationName(info.param); });

}  // namespace
}  // namespace zrv::test
