/*
 * Sends primitives across the borders of the viewport and across a user clip plane, and checks the
 * pieces that reach the recording rasterisers. Cuts are judged by the area or the end points that
 * remain, and new vertices by attributes that were drawn as linear functions of the position, so
 * that their right values can be worked out from where they lie. Further cases cover edge flags,
 * flat and two-sided colours, and coordinates that are huge or not finite.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "tests/opengl/swrast/geometry/capture.h"

#include "opengl/base/current_context.h"
#include "opengl/state/current_state.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/vertex_buffer.h"
#include "opengl/state/vertex_edge_flag.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::IsEmpty;

class Clipping : public CaptureTest {
 protected:
  // Colour and fog coordinate are linear in the position, so they must still be on any vertex that clipping makes,
  // and its fog factor must be that of its own coordinate, though the ends' factors are clamped at the fog's start
  // and end.
  static void DrawGradient(GLenum mode, const std::vector<Vec3>& positions) {
    glEnable(GL_FOG);
    glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, 40);
    glFogf(GL_FOG_END, 80);
    glBegin(mode);
    for (const Vec3& position : positions) {
      // The scale keeps colours between 0 and 1 for positions from -500 to 500, so clamping cannot
      // bend the gradient before the cut: x = 450 gives 0.95.
      glColor3f(position[kX] / 1000 + 0.5f, position[kY] / 1000 + 0.5f, 0);
      CurrentContext().current->fogCoord = position[kX];
      glVertex3fv(position.data());
    }
    glEnd();
  }

  void ExpectOnGradient(const SwVertex& vertex) {
    const auto [x, y] = WindowOf(vertex);
    EXPECT_THAT(vertex.frontColor, Near(Color{x / 1000 + 0.5f, y / 1000 + 0.5f, 0, 1}));
    EXPECT_NEAR(vertex.fogCoord, x, 0.01f);
    // At x = 60 the factor is (80 - 60) / 40 = 0.5. Mixing the clamped factors of the ends would
    // give another value wherever an end lies beyond 40 or 80.
    EXPECT_NEAR(vertex.fogFactor, std::clamp((80 - std::fabs(x)) / 40, 0.0f, 1.0f), 0.01f);
  }

  static void KeepRightOf(double x) {
    // Keeps the points where 1 * x - x0 is not negative. The plane goes through the current
    // model-view matrix, which these tests leave at the identity.
    const GLdouble plane[] = {1, 0, 0, -x};
    glClipPlane(GL_CLIP_PLANE3, plane);
    glEnable(GL_CLIP_PLANE3);
  }
};

TEST_F(Clipping, ACutCornerLeavesTwoTrianglesWithoutAnInnerEdge) {
  Draw(GL_TRIANGLES, {{80, 10, 0}, {120, 30, 0}, {80, 50, 0}});
  const std::vector<Primitive> triangles = Take();
  ASSERT_EQ(triangles.size(), 2u);
  // The whole triangle has 800, and the corner beyond x = 100 is 20 wide and 20 high at the cut,
  // which takes off 200.
  EXPECT_NEAR(AreaOf(triangles), 600, 0.1f);
  // A flag belongs to the edge that starts at its vertex. The two triangles share the edge from
  // vertex 2 back to 0 in the first and from 0 to 1 in the second; the edge that closes the second
  // is a real one.
  EXPECT_FALSE(triangles[0].vertices[2].flags & SW_VTX_EDGE);
  EXPECT_FALSE(triangles[1].vertices[0].flags & SW_VTX_EDGE);
  EXPECT_TRUE(triangles[1].vertices[2].flags & SW_VTX_EDGE);
}

TEST_F(Clipping, AFanAroundTheViewportCoversExactlyWhatThePlanesLeave) {
  KeepRightOf(30);
  std::mt19937 random(1);
  std::uniform_real_distribution<float> radius(150, 400), inside(5, 95);
  for (int round = 0; round < 20; ++round) {
    std::vector<Vec3> fan{{inside(random), inside(random), 0}};
    for (int i = 0; i < 12; ++i) {
      // 0.5236 is a twelfth of a turn. With radii of 150 and more, the rim stays clear of the
      // viewport, whose corners are about 71 from its centre.
      const float angle = static_cast<float>(i) * 0.5236f, distance = radius(random);
      fan.push_back({50 + distance * std::cos(angle), 50 + distance * std::sin(angle), 0});
    }
    // Repeating the first rim vertex closes the fan.
    fan.push_back(fan[1]);
    DrawGradient(GL_TRIANGLE_FAN, fan);

    const std::vector<Primitive> triangles = Take();
    // The viewport is 100 by 100 and the plane removes the 30 on the left, which leaves 70 * 100
    // wherever the centre of the fan lies.
    EXPECT_NEAR(AreaOf(triangles), 7000, 0.5f);
    for (const Primitive& triangle : triangles) {
      for (const SwVertex& vertex : triangle.vertices) ExpectOnGradient(vertex);
    }
  }
}

TEST_F(Clipping, ALineIsCutAtEachPlaneThatItCrosses) {
  KeepRightOf(30);
  // The first line climbs 0.2 per unit and is cut at x = 30 and x = 100. The second passes outside
  // the top right corner, though its ends are not beyond one common plane, and yields nothing. The
  // third is cut at y = 0, where x = 50.
  DrawGradient(GL_LINES, {{-50, 20, 0}, {150, 60, 0}, {90, 200, 0}, {200, 90, 0}, {20, -60, 0}, {60, 20, 0}});
  const std::vector<Primitive> lines = Take();
  ASSERT_EQ(lines.size(), 2u);
  const Vec2 expected[2][2] = {{{30, 36}, {100, 50}}, {{50, 0}, {60, 20}}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_THAT(WindowOf(lines[i / 2].vertices[i % 2]), Near(expected[i / 2][i % 2], 0.01f));
    ExpectOnGradient(lines[i / 2].vertices[i % 2]);
  }
}

TEST_F(Clipping, AFlatLineKeepsTheColourOfTheEndThatWasCutOff) {
  glShadeModel(GL_FLAT);
  DrawGradient(GL_LINES, {{50, 0, 0}, {300, 0, 0}});
  // The second vertex gives a flat line its colour, so red is 300 / 1000 + 0.5 = 0.8, not the 0.6
  // that belongs to the cut at x = 100.
  EXPECT_THAT(Take().at(0).vertices[1].frontColor, Near(Color{0.8f, 0.5f, 0, 1}));
}

TEST_F(Clipping, BothFacesAreLitBeforeAnEdgeIsCut) {
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  glNormal3f(0, 0, -1);
  // Two corners lie beyond x = 100, so two of the three vertices checked are made by the cut.
  // Their back colours are right only if those of the corners were worked out first.
  Draw(GL_TRIANGLES, {{80, 10, 0}, {120, 30, 0}, {120, 50, 0}});
  const Primitive triangle = Take().at(0);
  for (const SwVertex& vertex : triangle.vertices) {
    EXPECT_THAT(vertex.backColor, Near(Color{0.84f, 0.84f, 0.84f, 1}));
  }
}

TEST_F(Clipping, HugeCoordinatesAreCutAndThoseThatAreNoNumbersDropped) {
  // The triangle covers the whole viewport, 100 * 100.
  Draw(GL_TRIANGLES, {{-1e12f, -1e12f, 0}, {1e12f, -1e12f, 0}, {0, 1e12f, 0}});
  EXPECT_NEAR(AreaOf(Take()), 10000, 1);

  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    for (const GLenum mode : {GL_POINTS, GL_LINE_STRIP, GL_TRIANGLES}) {
      // The bad vertex is in the middle of the strip, so both of its lines have to go.
      Draw(mode,
           mode == GL_POINTS ? std::vector<Vec3>{{bad, 5, 0}} : std::vector<Vec3>{{5, 5, 0}, {bad, 5, 0}, {9, 9, 0}});
      EXPECT_THAT(Numbered(Take()), IsEmpty());
    }
  }

  glBegin(GL_POINTS);
  // With w = 0 and the rest 0 as well, the point passes the clip tests and has to land in the
  // middle of the viewport.
  glVertex4f(0, 0, 0, 0);
  glEnd();
  EXPECT_THAT(WindowOf(Take().at(0).vertices[0]), Near(Vec2{50, 50}, 0.01f));
}

TEST_F(Clipping, AWholePolygonIsCutInOnePiece) {
  Draw(GL_POLYGON, {{-50, 10, 0}, {20, 10, 0}, {40, 20, 0}, {20, 30, 0}, {-50, 30, 0}});
  const float byTriangles = AreaOf(Take());
  // Uses the five vertices that the draw above left in the vertex buffer, so no other draw may
  // come between them.
  ctx().geometry->ClipPolygon(ctx(), ctx().vertexBuffer->vertices, 5);
  const std::vector<Primitive> fan = Take();
  // The cut at x = 0 replaces two corners by two new ones, which makes five again and hence three
  // triangles. Their area is 20 * 20 for the rectangle and 200 for the tip.
  EXPECT_EQ(fan.size(), 3u);
  EXPECT_NEAR(AreaOf(fan), 600, 0.1f);
  EXPECT_NEAR(byTriangles, 600, 0.1f);
}

}  // namespace
}  // namespace zrv::test
