/*
 * Checks evaluators by what they draw: a map is defined, evaluated in feedback mode, and the
 * values that come back are compared with ones worked out by hand or with the same points drawn
 * one at a time. The expected window positions follow from a 100 by 100 view in which 0 maps to 50
 * and 1 to 100. The automatic normal is caught earlier, by replacing entries of the immediate
 * dispatch table. Other tests read maps back with glGetMap to check how they are stored and that a
 * refused definition changes nothing.
 */
#include "opengl/base/limits.h"
#include "opengl/core/query/eval_maps.h"
#include "opengl/state/dispatch_table.h"
#include "tests/opengl/core/query/query_fixture.h"

namespace zrv::gl {
namespace {

using namespace test;

class Evaluators : public GlTest {
 protected:
  // Three points, (-1, 0), (0, 1) and (1, 0), at a stride of 4. The 9s between them are padding
  // that must never be read as coordinates.
  static void DefineArch() {
    static constexpr GLdouble kPoints[]{-1, 0, 0, 9, 0, 1, 0, 9, 1, 0, 0};
    glMap1d(GL_MAP1_VERTEX_3, 0, 1, 4, 3, kPoints);
    glEnable(GL_MAP1_VERTEX_3);
  }

  // (u, v, 0) on the unit square.
  static void DefineSquare() {
    // u advances by 3 floats and v by 6, so the points lie with u changing fastest.
    static constexpr GLfloat kPoints[]{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    glMap2f(GL_MAP2_VERTEX_3, 0, 1, 3, 2, 0, 1, 6, 2, kPoints);
    glEnable(GL_MAP2_VERTEX_3);
  }

  // Returns the feedback values of the points that the callback evaluates between glBegin and
  // glEnd.
  static Floats Points(GLenum type, const std::function<void()>& evaluate) {
    return Feedback(type, [&] {
      glBegin(GL_POINTS);
      evaluate();
      glEnd();
    });
  }

  static void Primitive(GLenum mode, const std::vector<std::pair<int, int>>& steps) {
    glBegin(mode);
    for (const auto& [i, j] : steps) glEvalPoint2(i, j);
    glEnd();
  }
};

TEST_F(Evaluators, ACurveIsWeightedByBernsteinPolynomials) {
  DefineArch();
  // At 0.5 the weights are 0.25, 0.5 and 0.25, so the height is 0.5 * 1 and lands at 75.
  EXPECT_THAT(Points(GL_2D, [] { glEvalCoord1f(0.5f); }), About({GL_POINT_TOKEN, 50, 75}));

  // Evenly spaced points give a straight line at even speed, whatever the order.
  Floats ramp;
  // The w of 2 halves every x. At 14 in the domain 10 to 20 the parameter is 0.4, so x is 0.4 / 2
  // = 0.2 and lands at 60. The arch is still enabled, but the four-component map takes precedence.
  for (int i = 0; i < kMaxEvalOrder; ++i) ramp.insert(ramp.end(), {i / (kMaxEvalOrder - 1.0f), 0, 0, 2});
  glMap1f(GL_MAP1_VERTEX_4, 10, 20, 4, kMaxEvalOrder, ramp.data());
  glEnable(GL_MAP1_VERTEX_4);
  EXPECT_THAT(Points(GL_2D, [] { glEvalCoord1d(14); }), About({GL_POINT_TOKEN, 60, 50}));
}

TEST_F(Evaluators, AttributeMapsReachTheVertexAndLeaveTheCurrentValues) {
  DefineArch();
  // The colour domain ends at 2, so 0.5 is a quarter of the way and gives {0.25, 0, 0.25, 0}. The
  // texture map has order 1 and is therefore constant.
  glMap1f(GL_MAP1_COLOR_4, 0, 2, 4, 2, Floats{0, 0, 0, 0, 1, 0, 1, 0}.data());
  glMap1f(GL_MAP1_TEXTURE_COORD_2, 0, 1, 2, 1, Floats{3, 4}.data());
  // Two texture maps are enabled together, and the one with more components must win.
  for (const GLenum map : {GL_MAP1_COLOR_4, GL_MAP1_NORMAL, GL_MAP1_TEXTURE_COORD_1, GL_MAP1_TEXTURE_COORD_2})
    glEnable(map);
  glNormal3f(1, 2, 3);
  glTexCoord4f(5, 6, 7, 8);

  EXPECT_THAT(Points(GL_3D_COLOR_TEXTURE, [] { glEvalCoord1f(0.5f); }),
              About({GL_POINT_TOKEN, 50, 75, 0.5f, 0.25f, 0, 0.25f, 0, 3, 4, 0, 1}));
  // Evaluated attributes go with the vertex only, so the values set before the evaluation are
  // still current.
  EXPECT_EQ(GetInts(GL_CURRENT_TEXTURE_COORDS), (Ints{5, 6, 7, 8}));
  EXPECT_EQ(GetFloats(GL_CURRENT_NORMAL), (Floats{1, 2, 3}));
  EXPECT_EQ(GetFloats(GL_CURRENT_COLOR), Floats(4, 1));
}

TEST_F(Evaluators, TheAutomaticNormalIsThatOfTheSurface) {
  // Static, because the lambda that fills it becomes a plain function pointer and cannot capture.
  static std::vector<Floats> normals;
  ctx().immediate->glNormal3fv = [](const GLfloat* n) { normals.emplace_back(n, n + 3); };
  ctx().immediate->glVertex3fv = ctx().immediate->glVertex4fv = [](const GLfloat*) {};
  // Points are passed with v changing fastest: size floats to the next v and 2 * size to the next
  // u. The at(0) fails loudly if no normal was sent.
  const auto normalOf = [](GLenum target, int size, int uorder, const Floats& points) {
    normals.clear();
    glMap2f(target, 0, 1, 2 * size, uorder, 0, 1, size, 2, points.data());
    glEnable(target);
    glEvalCoord2f(0.375f, 0.5f);
    return normals.at(0);
  };
  glEnable(GL_AUTO_NORMAL);
  // z = u squared, whose slope here is 0.75; then a plane of that slope, with uneven weights.
  EXPECT_THAT(normalOf(GL_MAP2_VERTEX_3, 3, 3, {0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 0.5f, 1, 0, 1, 0, 1, 1, 1, 1}),
              About({-0.6f, 0, 0.8f}));
  // With order 1 in u the surface is only a line, so the cross product is zero. The result has to
  // be zero as well, not the NaN of dividing by its length.
  EXPECT_THAT(normalOf(GL_MAP2_VERTEX_3, 3, 1, {0, 0, 0, 0, 1, 0}), About({0, 0, 0}));
  // Divided by their weights, the points are (0, 0, 1), (0, 1, 1), (4, 0, 4) and (4, 1, 4): z
  // rises by 3 over an x of 4, the slope of 0.75 again. Ignoring the weights would tilt the normal
  // differently.
  EXPECT_THAT(normalOf(GL_MAP2_VERTEX_4, 4, 2, {0, 0, 1, 1, 0, 2, 2, 2, 12, 0, 12, 3, 4, 1, 4, 1}),
              About({-0.6f, 0, 0.8f}));
}

TEST_F(Evaluators, AMeshIsItsPointsOneByOne) {
  DefineSquare();
  // The second is taller than the column of points that a mesh keeps.
  for (const int rows : {2, 1030}) {
    glMapGrid2f(3, 0, 1, rows, 0, 1);
    // Lists the points from the top row down, for each row one point per side, which is the order
    // of a quad strip. With a single side it is one vertical line.
    const auto column = [&](std::vector<int> sides) {
      std::vector<std::pair<int, int>> steps;
      for (int j = rows; j >= 0; --j) {
        for (const int i : sides) steps.emplace_back(i, j);
      }
      return steps;
    };
    const auto strips = [&] {
      for (const int i : {1, 2}) Primitive(GL_QUAD_STRIP, column({i, i + 1}));
    };
    const auto lines = [&] {
      for (const int i : {1, 2}) {
        // Each cell contributes its left and bottom edge. The top edge of the column and the right
        // edge of the mesh are added separately, so no edge is drawn twice.
        for (int j = 0; j < rows; ++j) Primitive(GL_LINE_STRIP, {{i, j + 1}, {i, j}, {i + 1, j}});
        Primitive(GL_LINE_STRIP, {{i, rows}, {i + 1, rows}});
      }
      Primitive(GL_LINE_STRIP, column({3}));
    };
    // The order of the primitives counts as well as their values. Comparing inside EXPECT_TRUE
    // keeps a mismatch from printing thousands of numbers.
    EXPECT_TRUE(Feedback(GL_2D, [&] { glEvalMesh2(GL_FILL, 1, 3, 0, rows); }) == Feedback(GL_2D, strips)) << rows;
    EXPECT_TRUE(Feedback(GL_2D, [&] { glEvalMesh2(GL_LINE, 1, 3, 0, rows); }) == Feedback(GL_2D, lines)) << rows;
  }
}

TEST_F(Evaluators, MeshesEndAtTheLargestIndex) {
  DefineArch();
  DefineSquare();
  // The last index is also the largest int, so a loop that steps past it before testing would
  // overflow. It maps to the end of the grid: u = 0.5 here, the top of the arch.
  glMapGrid1f(INT32_MAX, 0, 0.5f);
  glMapGrid2f(INT32_MAX, 0, 0.5f, INT32_MAX, 0, 1);
  EXPECT_THAT(Feedback(GL_2D, [] { glEvalMesh1(GL_POINT, INT32_MAX, INT32_MAX); }), About({GL_POINT_TOKEN, 50, 75}));
  EXPECT_THAT(Feedback(GL_2D, [] { glEvalMesh2(GL_POINT, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX); }),
              About({GL_POINT_TOKEN, 75, 100}));
}

TEST_F(Evaluators, AMeshCompiledAndExecutedIsDrawnOnceAndKeptAsTheMesh) {
  DefineArch();
  glMapGrid1f(2, 0, 1);
  const Floats once = Feedback(GL_2D, [] { glEvalMesh1(GL_POINT, 0, 2); });
  // Three points with a token and two coordinates each.
  ASSERT_EQ(once.size(), 9u);

  // Drawing the mesh and also its points while compiling would return more than these nine values.
  EXPECT_EQ(Feedback(GL_2D,
                     [] {
                       glNewList(1, GL_COMPILE_AND_EXECUTE);
                       glEvalMesh1(GL_POINT, 0, 2);
                       glEndList();
                     }),
            once);
  // The list follows the grid of the time it is called, so it holds the mesh and none of its points.
  glMapGrid1f(2, 0, 0.5f);
  EXPECT_EQ(Feedback(GL_2D, [] { glCallList(1); }), Feedback(GL_2D, [] { glEvalMesh1(GL_POINT, 0, 2); }));
  EXPECT_NE(Feedback(GL_2D, [] { glCallList(1); }), once);
}

TEST_F(Evaluators, MapsAreKeptPacked) {
  EXPECT_EQ(Ask<GLint>(glGetMapiv, GL_MAP2_NORMAL, GL_COEFF), (Ints{0, 0, 1}));
  EXPECT_EQ(Ask<GLint>(glGetMapiv, GL_MAP1_TEXTURE_COORD_4, GL_COEFF), (Ints{0, 0, 0, 1}));
  DefineSquare();
  const Floats packed = Ask<GLfloat>(glGetMapfv, GL_MAP2_VERTEX_3, GL_COEFF);
  // The stored order has v changing fastest, whatever the strides of the source were.
  EXPECT_EQ(packed, (Floats{0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0}));

  // The 50 and 7 have no effect on reading: the 4 * 1 points of three floats are taken as they
  // lie, already packed.
  CoreStoreMap2(ctx(), GL_MAP2_NORMAL, {1, 2, 50, 4}, {3, 4, 7, 1}, packed.data());
  EXPECT_EQ(Ask<GLfloat>(glGetMapfv, GL_MAP2_NORMAL, GL_COEFF), packed);
  EXPECT_EQ(Ask<GLint>(glGetMapiv, GL_MAP2_NORMAL, GL_ORDER), (Ints{4, 1}));
  EXPECT_EQ(Ask<GLint>(glGetMapiv, GL_MAP2_NORMAL, GL_DOMAIN), (Ints{1, 2, 3, 4}));
}

TEST_F(Evaluators, ARefusedMapStaysAsItWas) {
  DefineArch();
  const Floats points(128);
  // The valid parts are chosen so that each call below has one thing wrong: the target, an empty
  // domain, a stride shorter than a point, or too high an order.
  const auto define = [&](GLenum target, float end, int stride, int order) {
    glMap1f(target, 0, end, stride, order, points.data());
  };
  EXPECT_GL_ERROR(GL_INVALID_ENUM, define(GL_MAP2_VERTEX_3, 2, 3, 2));
  EXPECT_GL_ERROR(GL_INVALID_VALUE, define(GL_MAP1_VERTEX_3, 0, 3, 2));
  EXPECT_GL_ERROR(GL_INVALID_VALUE, define(GL_MAP1_VERTEX_3, 2, 2, 2));
  EXPECT_GL_ERROR(GL_INVALID_VALUE, define(GL_MAP1_VERTEX_3, 2, 3, kMaxEvalOrder + 1));
  // The definition itself is valid here, so the old map may be given up only once memory for the
  // new one has been obtained.
  machine().faults().Fail(sim::Service::kUserAllocation);
  EXPECT_GL_ERROR(GL_OUT_OF_MEMORY, define(GL_MAP1_VERTEX_3, 2, 3, 9));
  // Maps cannot be defined while a texture unit other than 0 is active.
  glActiveTextureARB(GL_TEXTURE1);
  EXPECT_GL_ERROR(GL_INVALID_OPERATION, define(GL_MAP1_VERTEX_3, 2, 3, 2));
  EXPECT_GL_ERROR(GL_INVALID_VALUE, glMapGrid2f(1, 0, 1, 0, 0, 1));
  EXPECT_GL_ERROR(GL_INVALID_ENUM, glEvalMesh1(GL_FILL, 0, 1));

  // Still the packed arch with its first domain, after all the refusals.
  EXPECT_EQ(Ask<GLint>(glGetMapiv, GL_MAP1_VERTEX_3, GL_COEFF), (Ints{-1, 0, 0, 0, 1, 0, 1, 0, 0}));
  EXPECT_EQ(Ask<GLint>(glGetMapiv, GL_MAP1_VERTEX_3, GL_DOMAIN), (Ints{0, 1}));
}

}  // namespace
}  // namespace zrv::gl
