// Primitives long enough to cross several buffers and streams, of every mode, with the colour, normal or material
// changing at each vertex: the card decodes each point, line and triangle of them once, on every generation.
#include <GL/gl.h>

#include <cmath>
#include <string>
#include <tuple>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

constexpr int kVertices = 6000;

enum class Change { kColour, kMaterial };

// Vertex k of n of a primitive of the mode: strips zigzag across the window, fans and polygons go round its centre,
// a loop spirals out from it, separate triangles and quads overlap along it, and points and lines wander across it.
// No two vertices coincide and each lies well inside the view volume.
void Vertex(GLenum mode, int k, int n) {
  const float t = static_cast<float>(k) / static_cast<float>(n);
  if (mode == GL_LINE_LOOP || mode == GL_TRIANGLE_FAN || mode == GL_POLYGON) {
    if (mode == GL_TRIANGLE_FAN && k == 0) return glVertex2f(0, 0);
    const float angle = 6.2831853f * t * (mode == GL_LINE_LOOP ? 40 : 1);
    const float radius = mode == GL_LINE_LOOP ? 0.1f + 0.8f * t : 0.8f;
    return glVertex2f(radius * std::cos(angle), radius * std::sin(angle));
  }
  if (mode == GL_TRIANGLES || mode == GL_QUADS) {
    constexpr float kCorners[][2][2] = {{{0, -0.7f}, {0.06f, -0.7f}}, {{0.03f, 0.7f}, {0.06f, 0.7f}}};
    const int corners = mode == GL_TRIANGLES ? 3 : 4, corner = k % corners;
    const float x = -0.9f + 1.5f * static_cast<float>(k / corners * corners) / static_cast<float>(n);
    const float* at = kCorners[corner / 2][mode == GL_QUADS && corner >= 2 ? 3 - corner : corner % 2];
    return glVertex2f(x + at[0], at[1]);
  }
  const float x = -0.9f + 1.8f * static_cast<float>(k / 2 * 2) / static_cast<float>(n);
  const bool wanders = mode == GL_POINTS || mode == GL_LINES || mode == GL_LINE_STRIP;
  glVertex2f(x, wanders ? 0.8f * std::sin(40 * t + 0.3f * static_cast<float>(k % 3)) : (k % 2 == 0 ? -0.7f : 0.7f));
}

void LongPrimitive(GLenum mode, Change change) {
  glViewport(0, 0, kPictureArea.width, kPictureArea.height);
  glClearColor(0.1f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  if (change == Change::kMaterial) {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
  }
  glBegin(mode);
  for (int k = 0; k < kVertices; ++k) {
    const float t = static_cast<float>(k) / kVertices;
    const GLfloat colour[] = {t, 1 - t, 0.5f + 0.4f * std::sin(30 * t), 1};
    if (change == Change::kColour) glColor4fv(colour);
    if (change == Change::kMaterial) {
      glMaterialfv(GL_FRONT_AND_BACK, k % 2 == 0 ? GL_DIFFUSE : GL_AMBIENT, colour);
      glNormal3f(0.3f * std::sin(20 * t), 0.2f, 1);
    }
    Vertex(mode, k, kVertices);
  }
  glEnd();
  glDisable(GL_LIGHTING);
}

// A fan or strip whose first vertices all lie at the centre of the view, as degenerate geometry may: its empty
// triangles are the program's like the rest.
void CoincidentVertices(GLenum mode) {
  constexpr int kCoincident = 5000;
  glViewport(0, 0, kPictureArea.width, kPictureArea.height);
  glClearColor(0.1f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glBegin(mode);
  for (int k = 0; k < kVertices; ++k) {
    const float t = static_cast<float>(k) / kVertices;
    glColor3f(t, 1 - t, 0.5f);
    k < kCoincident ? glVertex2f(0, 0) : Vertex(mode, k, kVertices);
  }
  glEnd();
}

class LongPrimitives : public TwoRoads,
                       public ::testing::WithParamInterface<std::tuple<GLenum, Change, sim::Generation>> {
 protected:
  LongPrimitives() : TwoRoads(kPictureArea, std::get<2>(GetParam())) {}
};

TEST_P(LongPrimitives, AreDecodedOnceAcrossBuffers) {
  const auto [mode, change, generation] = GetParam();
  ExpectTheRoadsAgreeAndDecodeOnce([mode, change](int, int) { LongPrimitive(mode, change); });
}

std::string NameOf(const ::testing::TestParamInfo<LongPrimitives::ParamType>& info) {
  constexpr const char* kModes[] = {"Points",        "Lines",       "LineLoop", "LineStrip", "Triangles",
                                    "TriangleStrip", "TriangleFan", "Quads",    "QuadStrip", "Polygon"};
  constexpr const char* kChanges[] = {"Coloured", "Lit"};
  const auto [mode, change, generation] = info.param;
  return std::string(kChanges[static_cast<int>(change)]) + kModes[mode] + "On" + GenerationName(generation);
}

class CoincidentPrimitives : public TwoRoads,
                             public ::testing::WithParamInterface<std::tuple<GLenum, sim::Generation>> {
 protected:
  CoincidentPrimitives() : TwoRoads(kPictureArea, std::get<1>(GetParam())) {}
};

TEST_P(CoincidentPrimitives, AreDecodedOnceWithTheirEmptyTriangles) {
  const GLenum mode = std::get<0>(GetParam());
  ExpectTheRoadsAgreeAndDecodeOnce([mode](int, int) { CoincidentVertices(mode); });
}

std::string CoincidentName(const ::testing::TestParamInfo<CoincidentPrimitives::ParamType>& info) {
  const auto [mode, generation] = info.param;
  return std::string(mode == GL_TRIANGLE_FAN ? "TriangleFan" : "TriangleStrip") + "On" + GenerationName(generation);
}

INSTANTIATE_TEST_SUITE_P(Modes, CoincidentPrimitives,
                         ::testing::Combine(::testing::Values(GLenum{GL_TRIANGLE_STRIP}, GLenum{GL_TRIANGLE_FAN}),
                                            ::testing::ValuesIn(kDrawingGenerations)),
                         CoincidentName);

INSTANTIATE_TEST_SUITE_P(Modes, LongPrimitives,
                         ::testing::Combine(::testing::Range(GLenum{GL_POINTS}, GLenum{GL_POLYGON + 1}),
                                            ::testing::Values(Change::kColour),
                                            ::testing::ValuesIn(kDrawingGenerations)),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(LitModes, LongPrimitives,
                         ::testing::Combine(::testing::Range(GLenum{GL_POINTS}, GLenum{GL_POLYGON + 1}),
                                            ::testing::Values(Change::kMaterial),
                                            ::testing::ValuesIn(kDrawingGenerations)),
                         NameOf);

}  // namespace
}  // namespace zrv::test
