// Separate stencil state for each face of a polygon.
#include "opengl/base/vector.h"
#include "tests/opengl/swrast/raster/raster_fixture.h"

namespace zrv::test {
namespace {

// Front faces always pass and write the reference; back faces never pass and count their failures.
class StencilFaces : public SoftwareRaster {
 protected:
  StencilFaces() {
    glEnable(GL_STENCIL_TEST);
    gl::glStencilFuncSeparateZRV(GL_ALWAYS, GL_NEVER, 5, 0xFF);
    gl::glStencilOpSeparateZRV(GL_FRONT, GL_KEEP, GL_KEEP, GL_REPLACE);
    gl::glStencilOpSeparateZRV(GL_BACK, GL_INCR, GL_KEEP, GL_KEEP);
    glColor3ub(7, 0, 0);
  }

  // Counter-clockwise is the front.
  static void DrawSquare(bool front) {
    const std::initializer_list<gl::Vec3> kCorners{{2.5f, 2.5f, 0}, {8.5f, 2.5f, 0}, {8.5f, 8.5f, 0}, {2.5f, 8.5f, 0}};
    glBegin(GL_QUADS);
    if (front) {
      for (const gl::Vec3& corner : kCorners) glVertex3fv(corner.data());
    } else {
      for (auto corner = std::rbegin(kCorners); corner != std::rend(kCorners); ++corner) glVertex3fv(corner->data());
    }
    glEnd();
  }
};

TEST_F(StencilFaces, EachFaceOfAPolygonHasItsOwnTestAndOperations) {
  struct Case {
    bool front;
    GLenum mode;
    GLenum frontFace;
    int red, stencil;
  };
  const Case kCases[]{
      {true, GL_FILL, GL_CCW, 7, 5},   {false, GL_FILL, GL_CCW, 0, 1}, {true, GL_FILL, GL_CW, 0, 1},
      {false, GL_FILL, GL_CW, 7, 5},   {true, GL_LINE, GL_CCW, 7, 5},  {false, GL_LINE, GL_CCW, 0, 1},
      {false, GL_POINT, GL_CCW, 0, 1},
  };
  for (const Case& c : kCases) {
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, c.mode);
    glFrontFace(c.frontFace);
    DrawSquare(c.front);
    // Inside, on the lower edge, or at the first corner.
    const int x = c.mode == GL_POINT ? 2 : 5;
    const int y = c.mode == GL_FILL ? 5 : 2;
    const std::string trace = testing::PrintToString(std::tuple{c.front, c.mode, c.frontFace});
    EXPECT_EQ(Red(x, y), c.red) << trace;
    EXPECT_EQ(Stencil(x, y), c.stencil) << trace;
  }
}

// Points, lines and pixel rectangles face the front, even right after a back face.
TEST_F(StencilFaces, WhatIsNoPolygonIsFrontFacing) {
  DrawSquare(false);
  Draw(GL_POINTS, {{12.5f, 12.5f}});
  Draw(GL_LINES, {{14, 14.5f}, {20, 14.5f}});
  glRasterPos2i(24, 24);
  const GLubyte red = 7;
  glDrawPixels(1, 1, GL_RED, GL_UNSIGNED_BYTE, &red);
  for (const auto& [x, y] : {std::pair{12, 12}, {15, 14}, {24, 24}}) {
    EXPECT_EQ(Red(x, y), 7) << x << ',' << y;
    EXPECT_EQ(Stencil(x, y), 5) << x << ',' << y;
  }
  EXPECT_EQ(Stencil(5, 5), 1);
}

}  // namespace
}  // namespace zrv::test
