// The first generation's engine outlines an unfilled polygon, or draws its corners, from the vertices that it is
// given: once for each edge or corner that the polygons of a strip or fan share, and without the edges and corners
// that user clip planes make across it. Where that would show, the processor draws them, as each polygon's own.
#include <cmath>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

constexpr WindowArea kArea = {40, 30, 96, 96};

void Zigzag(GLenum mode) {
  glBegin(mode);
  for (int i = 0; i < 8; ++i) {
    glColor4f(0.2f, 0.15f + 0.05f * static_cast<float>(i % 3), 0.1f, 0.5f);
    glVertex2f(-0.8f + 0.45f * static_cast<float>(i / 2), i % 2 ? 0.7f : -0.7f);
  }
  glEnd();
}

void Fan() {
  glBegin(GL_TRIANGLE_FAN);
  glColor4f(0.2f, 0.2f, 0.1f, 0.5f);
  glVertex2f(0, 0);
  for (int i = 0; i < 6; ++i) {
    const float angle = 6.2831853f * (static_cast<float>(i) + 0.3f) / 8;
    glVertex2f(0.85f * std::cos(angle), 0.85f * std::sin(angle));
  }
  glEnd();
}

// Wide points are the processor's in any case.
void Unfilled(GLenum polygonMode) {
  glPolygonMode(GL_FRONT_AND_BACK, polygonMode);
  glLineWidth(2);
}

// The edges and corners that neighbours share add up twice.
void StripUnderBlending(int, int) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  Unfilled(GL_LINE);
  Zigzag(GL_TRIANGLE_STRIP);
}

void QuadStripUnderBlending(int, int) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  Unfilled(GL_LINE);
  Zigzag(GL_QUAD_STRIP);
}

void FanCornersUnderBlending(int, int) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  Unfilled(GL_POINT);
  Fan();
}

// A second fragment at a pixel turns it back.
void StripUnderLogicOp(int, int) {
  glEnable(GL_COLOR_LOGIC_OP);
  glLogicOp(GL_XOR);
  Unfilled(GL_LINE);
  Zigzag(GL_TRIANGLE_STRIP);
}

// The stencil counts the fragments at each pixel, and a second pass shows where it counted two.
void FanUnderACountingStencil(int, int) {
  glClear(GL_STENCIL_BUFFER_BIT);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 0, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  Unfilled(GL_LINE);
  Fan();
  glStencilFunc(GL_EQUAL, 2, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColor3f(1, 1, 1);
  glRectf(-1, -1, 1, 1);
}

// A plane cuts across the middle of each polygon: the edge that it makes is drawn, and so are the corners.
void CutByAPlane(GLenum polygonMode) {
  const GLdouble equation[] = {1, 0.4, 0, 0.1};
  glClipPlane(GL_CLIP_PLANE1, equation);
  glEnable(GL_CLIP_PLANE1);
  Unfilled(polygonMode);
  glColor3f(0.9f, 0.8f, 0.2f);
  glBegin(GL_TRIANGLES);
  glVertex2f(-0.9f, -0.9f);
  glVertex2f(0.5f, -0.8f);
  glVertex2f(-0.3f, 0.1f);
  glEnd();
  glBegin(GL_QUADS);
  glVertex2f(-0.7f, 0.2f);
  glVertex2f(0.8f, 0.25f);
  glVertex2f(0.7f, 0.9f);
  glVertex2f(-0.6f, 0.85f);
  glEnd();
}

void OutlinesCutByAPlane(int, int) { CutByAPlane(GL_LINE); }
void CornersCutByAPlane(int, int) { CutByAPlane(GL_POINT); }

// Plain outlines, which the engine draws as GL does.
void PlainOutlines(int, int) {
  Unfilled(GL_LINE);
  Zigzag(GL_TRIANGLE_STRIP);
  Fan();
}

// Flat outlines and corners take the colours of each polygon's provoking vertex, whichever edge they belong to: the
// engine draws an edge in the colours that it is given at its ends, so the layer gives every corner of a flat polygon
// the provoking vertex's.
void Rainbow(GLenum mode, int count) {
  glBegin(mode);
  for (int i = 0; i < count; ++i) {
    const float angle = 6.2831853f * (static_cast<float>(i) + 0.4f) / static_cast<float>(count);
    glColor3f(static_cast<float>(i % 3 == 0), static_cast<float>(i % 3 == 1), 0.2f + 0.15f * static_cast<float>(i));
    const float radius = mode == GL_TRIANGLE_STRIP ? 0.5f + 0.35f * static_cast<float>(i % 2) : 0.85f;
    glVertex2f(radius * std::cos(angle), radius * std::sin(angle));
  }
  glEnd();
}

void Flat(GLenum polygonMode) {
  glShadeModel(GL_FLAT);
  Unfilled(polygonMode);
}

void FlatTriangles(int, int) {
  Flat(GL_LINE);
  Rainbow(GL_TRIANGLES, 6);
}

void FlatStrip(int, int) {
  Flat(GL_LINE);
  Rainbow(GL_TRIANGLE_STRIP, 7);
}

void FlatQuads(int, int) {
  Flat(GL_LINE);
  Rainbow(GL_QUADS, 8);
}

void FlatPolygon(int, int) {
  Flat(GL_LINE);
  Rainbow(GL_POLYGON, 7);
}

void FlatCorners(int, int) {
  Flat(GL_POINT);
  glPointSize(3);
  Rainbow(GL_TRIANGLE_FAN, 7);
}

// Faces of two modes are taken apart by the processor's own polygon procedure before the engine draws the edges.
void FlatFacesOfTwoModes(int, int) {
  Flat(GL_LINE);
  glPolygonMode(GL_BACK, GL_POINT);
  Rainbow(GL_TRIANGLE_STRIP, 7);
}

void FlatCutByAPlane(int, int) {
  const GLdouble equation[] = {1, 0.4, 0, 0.1};
  glClipPlane(GL_CLIP_PLANE1, equation);
  glEnable(GL_CLIP_PLANE1);
  Flat(GL_LINE);
  Rainbow(GL_POLYGON, 6);
}

struct Case {
  const char* name;
  void (*program)(int, int);
  int differing;           // Pixels that may differ: the ends of wide lines, and lone corners, round apart at a few.
  bool onTheCard = false;  // The card draws them, not the processor.
};

constexpr Case kCases[] = {
    {"StripUnderBlending", StripUnderBlending, 20},
    {"QuadStripUnderBlending", QuadStripUnderBlending, 20},
    {"FanCornersUnderBlending", FanCornersUnderBlending, 3},
    {"StripUnderLogicOp", StripUnderLogicOp, 20},
    {"FanUnderACountingStencil", FanUnderACountingStencil, 20},
    {"OutlinesCutByAPlane", OutlinesCutByAPlane, 20},
    {"CornersCutByAPlane", CornersCutByAPlane, 3},
    {"PlainOutlines", PlainOutlines, 20},
    {"FlatTriangles", FlatTriangles, 20, true},
    {"FlatStrip", FlatStrip, 20, true},
    {"FlatQuads", FlatQuads, 20, true},
    {"FlatPolygon", FlatPolygon, 20, true},
    {"FlatCorners", FlatCorners, 3, true},
    {"FlatFacesOfTwoModes", FlatFacesOfTwoModes, 20, true},
    {"FlatCutByAPlane", FlatCutByAPlane, 20, true},
};

class FirstGenerationOutlines : public TwoRoads, public ::testing::WithParamInterface<Case> {
 protected:
  FirstGenerationOutlines() : TwoRoads(kArea, sim::Generation::kG1) {}
};

TEST_P(FirstGenerationOutlines, LookAsEachPolygonsOwn) {
  const auto program = [](int width, int height) {
    glViewport(0, 0, width, height);
    glClearColor(0.1f, 0.1f, 0.2f, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    GetParam().program(width, height);
  };
  const sim::Image software = Picture(false, program);
  const sim::Image hardware = Picture(true, program);
  if (GetParam().onTheCard) {
    EXPECT_GT(programDraws_, 0u) << "the card drew none of them";
  }
  EXPECT_LE(ShareDiffering(hardware, software) * static_cast<double>(software.pixels.size()), GetParam().differing);
  EXPECT_GT(PixelsUnlikeTheFirst(software), 6) << "the picture is nearly empty";
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstGenerationOutlines, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zrv::test
