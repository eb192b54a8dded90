// Shading that changes between draws: flat quads drawn over smooth strips, and lit arrays whose shininess changes
// between their draws, outside glBegin and inside it. Each picture is the same on both roads, and where the card
// draws, it decodes each of the program's primitives once.
#include <GL/gl.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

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

// Where a lit array draw's shininess is changed.
enum class ShininessChange { kOutsideBegin, kInsideBegin };

// A row of lit spheres of a strong highlight, drawn from arrays, their shininess changed before each; inside glBegin
// the change comes with a vertex of a small quad drawn in immediate mode beside the sphere.
void LitArraysOfChangingShininess(ShininessChange change) {
  constexpr int kSlices = 24, kStacks = 12;
  std::vector<float> positions, normals;
  for (int stack = 0; stack < kStacks; ++stack) {
    for (int slice = 0; slice <= kSlices; ++slice) {
      for (int step = 0; step < 2; ++step) {
        const float theta = 3.1415927f * static_cast<float>(stack + step) / kStacks;
        const float phi = 6.2831853f * static_cast<float>(slice) / kSlices;
        const float n[3] = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
        normals.insert(normals.end(), n, n + 3);
        positions.insert(positions.end(), {0.2f * n[0], 0.2f * n[1], 0.2f * n[2]});
      }
    }
  }
  ClearTheView();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1, 1, -1, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const GLfloat light[] = {0.3f, 0.5f, 1, 0}, white[] = {1, 1, 1, 1}, blue[] = {0.1f, 0.2f, 0.6f, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, light);
  glLightfv(GL_LIGHT0, GL_SPECULAR, white);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, blue);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, positions.data());
  glNormalPointer(GL_FLOAT, 0, normals.data());
  constexpr float kShininess[] = {2, 40, 6, 100};
  for (int i = 0; i < 4; ++i) {
    const float x = -0.72f + 0.48f * static_cast<float>(i);
    if (change == ShininessChange::kOutsideBegin) {
      glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, kShininess[i]);
    } else {
      glBegin(GL_QUADS);
      glNormal3f(0, 0, 1);
      for (int corner = 0; corner < 4; ++corner) {
        if (corner == 2) glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, kShininess[i]);
        glVertex2f(x - 0.05f + 0.1f * static_cast<float>(corner == 1 || corner == 2),
                   0.55f + 0.1f * static_cast<float>(corner >= 2));
      }
      glEnd();
    }
    glPushMatrix();
    glTranslatef(x, -0.1f, 0);
    for (int stack = 0; stack < kStacks; ++stack)
      glDrawArrays(GL_TRIANGLE_STRIP, stack * 2 * (kSlices + 1), 2 * (kSlices + 1));
    glPopMatrix();
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
}

class LitArrays : public TwoRoads, public ::testing::WithParamInterface<std::tuple<ShininessChange, sim::Generation>> {
 protected:
  LitArrays() : TwoRoads(kPictureArea, std::get<1>(GetParam())) {}
};

TEST_P(LitArrays, TakeTheShininessOfTheirDraw) {
  const ShininessChange change = std::get<0>(GetParam());
  ExpectTheRoadsAgree([change](int, int) { LitArraysOfChangingShininess(change); });
}

std::string LitArraysName(const ::testing::TestParamInfo<LitArrays::ParamType>& info) {
  const auto [change, generation] = info.param;
  return std::string(change == ShininessChange::kOutsideBegin ? "OutsideBegin" : "InsideBegin") + "On" +
         GenerationName(generation);
}

INSTANTIATE_TEST_SUITE_P(Generations, LitArrays,
                         ::testing::Combine(::testing::Values(ShininessChange::kOutsideBegin,
                                                              ShininessChange::kInsideBegin),
                                            ::testing::ValuesIn(kDrawingGenerations)),
                         LitArraysName);

}  // namespace
}  // namespace zrv::test
