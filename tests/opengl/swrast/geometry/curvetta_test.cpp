/*
 * Tessellates curved triangles in two ways and checks the count, winding, surface, lighting and
 * clipping of the small triangles. DrawPatch goes through glBegin and glEnd to the recording
 * rasterisers, while Stage fills the staging streams by hand, runs one row of the render table and
 * collects what is passed downstream. Both use the same three corners, so their results can be
 * compared with each other. A level of n cuts each side into n + 1 parts and gives (n + 1) * (n +
 * 1) triangles.
 */
#include "opengl/swrast/curvetta/curvetta.h"
#include "opengl/base/repeated.h"

#include "opengl/state/context_proc.h"
#include "opengl/state/staging_state.h"
#include "tests/opengl/swrast/geometry/capture.h"

namespace zrv::test {
namespace {

using namespace gl;

// A bulging triangle.
constexpr std::array<Vec4, 3> kPositions{{{20, 20, 0, 1}, {40, 20, 0, 1}, {20, 40, 0, 1}}};
// Unit vectors that lean outwards from the triangle, which is what makes the surface rise above
// its flat corners.
constexpr std::array<Vec4, 3> kNormals{{{-0.48f, -0.36f, 0.8f}, {0.6f, 0, 0.8f}, {0, 0.6f, 0.8f}}};
// One pure primary for each corner, so an interpolated colour spells out the weights of the three
// corners at that vertex.
constexpr std::array<Color, 3> kColors{{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}};

class Curvetta : public CaptureTest {
 protected:
  struct StagedVertex {
    Vec4 position, normal;
    Color color;
  };

  // The base class has already made a context with curvettaMode on; the feature still has to be
  // enabled in it.
  Curvetta() { glEnable(GL_PN_TRIANGLES_ZRV); }

  static void SetLevel(float level) { glPNTrianglesfZRV(GL_PN_TRIANGLES_TESSELATION_LEVEL_ZRV, level); }

  // The colour and normal have to precede each glVertex, which takes them up with the position.
  static std::vector<Primitive> DrawPatch() {
    glBegin(GL_TRIANGLES);
    for (size_t i = 0; i < 3; ++i) {
      glColor4fv(kColors[i].data());
      glNormal3fv(kNormals[i].data());
      glVertex3fv(kPositions[i].data());
    }
    glEnd();
    return Take();
  }

  // Has a row of the staging path draw the vertices, and answers what reaches the layer.
  std::vector<StagedVertex> Stage(size_t row, GLenum mode, std::span<const Vec4> positions,
                                  std::span<const Vec4> normals, std::span<const Color> colors) {
    // Static because the lambda below has to turn into a plain proc pointer and so can capture
    // nothing.
    static std::vector<StagedVertex> sent;
    // Every mode leads to the same collector, and the check inside it makes sure that strips and
    // fans have been turned into separate triangles by then.
    static constexpr ModeProcs kDownstream = Repeated<kPrimitiveModes, ContextProc>([](GlContext& context) {
      const VertexStreams& streams = context.staging->streams;
      EXPECT_EQ(context.staging->primitiveMode, GL_TRIANGLES);
      // Follows the index list, so a shared vertex is collected once for each triangle that uses
      // it.
      for (const int32_t i : std::span(streams.indexList, context.staging->vertexCount)) {
        sent.push_back(
            {streams.vectors[STREAM_POSITION][i], streams.vectors[STREAM_NORMAL][i], streams.vectors[STREAM_COLOR][i]});
      }
    });

    G2VertexBuffer& staging = *ctx().staging;
    // Points every stream at the colours first, so that none is left stale; position and normal
    // are then set to their own data.
    staging.streams.vectors.fill(colors.data());
    staging.streams.vectors[STREAM_POSITION] = positions.data();
    staging.streams.vectors[STREAM_NORMAL] = normals.data();
    staging.downstreamRowProcs = &kDownstream;
    staging.vertexCount = positions.size();
    staging.primitiveMode = mode;
    // Has to come after the level and modes are set and before the row is run.
    SwSetupCurvetta(ctx());
    CurvettaRenderRows[row][mode](ctx());

    // The row puts its own streams, count and mode in place for the layer below, and has to give
    // the caller's back when it is done.
    EXPECT_EQ(staging.vertexCount, positions.size());
    EXPECT_EQ(staging.primitiveMode, mode);
    EXPECT_EQ(staging.streams.vectors[STREAM_POSITION], positions.data());
    return std::exchange(sent, {});
  }
};

TEST_F(Curvetta, TheLevelIsCheckedAndTruncated) {
  // The level is cut down to a whole number: 6.9 counts as 6 and gives 7 * 7 = 49 triangles.
  for (const auto& [level, triangles] : {std::pair{0.0f, 1u}, {7.0f, 64u}, {6.9f, 49u}}) {
    SetLevel(level);
    EXPECT_EQ(DrawPatch().size(), triangles);
  }
  // 7.9 would truncate to the permitted 7, so its refusal shows that the range is checked before
  // the fraction is dropped.
  for (const float level : {7.9f, -1.0f, std::nanf("")}) {
    SetLevel(level);
    EXPECT_EQ(TakeError(), GL_INVALID_VALUE);
  }
  glPNTrianglesiZRV(GL_PN_TRIANGLES_POINT_MODE_ZRV, GL_PN_TRIANGLES_NORMAL_MODE_LINEAR_ZRV);
  EXPECT_EQ(TakeError(), GL_INVALID_ENUM);
  // Still the 49 of level 6.9, since a refused call changes nothing.
  EXPECT_EQ(DrawPatch().size(), 49u);
}

TEST_F(Curvetta, LinearPointsTileTheTriangleInItsWindingAndAreClipped) {
  SetLevel(3);
  glPNTrianglesiZRV(GL_PN_TRIANGLES_POINT_MODE_ZRV, GL_PN_TRIANGLES_POINT_MODE_LINEAR_ZRV);
  // With linear points the patch stays flat, so its area of 200 is shared equally by 16 triangles
  // of 12.5. The area is signed, so a flipped triangle would fail too.
  for (const Primitive& triangle : DrawPatch()) EXPECT_NEAR(AreaOf(triangle), 200.0f / 16, 0.02f);

  const GLdouble rightOf28[] = {1, 0, 0, -28};
  glClipPlane(GL_CLIP_PLANE0, rightOf28);
  glEnable(GL_CLIP_PLANE0);
  // What lies right of x = 28 is a right triangle with legs of 12, hence 12 * 12 / 2.
  EXPECT_NEAR(AreaOf(DrawPatch()), 72, 0.05f);
}

TEST_F(Curvetta, OtherPrimitivesAreFinishedAsEver) {
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  for (const GLenum mode : {GL_POINTS, GL_LINES, GL_QUADS}) {
    // The corner at x = 120 is outside the viewport, so the quad is clipped as well as lit.
    Draw(mode, {{10, 10, 0}, {120, 10, 0}, {20, 20, 0}, {10, 20, 0}});
    const std::vector<Primitive> primitives = Take();
    ASSERT_FALSE(primitives.empty());
    for (const SwVertex& vertex : primitives.back().vertices) {
      EXPECT_THAT(vertex.frontColor, Near(Color{0.84f, 0.84f, 0.84f, 1}));
      // Allows y from 10 to 20, the range of the four vertices, as the last primitive is a
      // different one in each mode.
      EXPECT_NEAR(WindowOf(vertex)[kY], 15, 5.01f);
    }
  }
}

// Under colour material each new vertex is lit with the colour mixed at its place, not with the colour given last.
TEST_F(Curvetta, ColorMaterialLightsEachNewVertexWithItsOwnColor) {
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_COLOR_MATERIAL);
  SetLevel(3);
  glPNTrianglesiZRV(GL_PN_TRIANGLES_POINT_MODE_ZRV, GL_PN_TRIANGLES_POINT_MODE_LINEAR_ZRV);
  glBegin(GL_TRIANGLES);
  for (size_t i = 0; i < 3; ++i) {
    // Halved, so that 1.2 times the colour stays below 1 and no clamping hides a wrong mix.
    const Color color{0.5f * kColors[i][kRed], 0.5f * kColors[i][kGreen], 0.5f * kColors[i][kBlue], 1};
    glColor4fv(color.data());
    glNormal3f(0, 0, 1);
    glVertex3fv(kPositions[i].data());
  }
  glEnd();
  const std::vector<Primitive> triangles = Take();
  ASSERT_EQ(triangles.size(), 16u);
  // Facing the light, a vertex takes the scene's ambient share and the full diffuse share of its colour: 1.2 times.
  for (const Primitive& triangle : triangles) {
    for (const SwVertex& vertex : triangle.vertices) {
      // The weights of the second and third corners, taken from the position. Halfway along the
      // bottom, at (30, 20), they are 0.5 and 0, which makes the expected colour 0.3, 0.3, 0.
      const float toRight = (vertex.obj[kX] - 20) / 20, toTop = (vertex.obj[kY] - 20) / 20;
      EXPECT_THAT(vertex.frontColor, Near(Color{0.6f * (1 - toRight - toTop), 0.6f * toRight, 0.6f * toTop, 1}, 1e-3f));
    }
  }
  // What the patch leaves behind is the material of the colour given last.
  std::array<GLfloat, 4> diffuse{};
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse.data());
  EXPECT_THAT(diffuse, ::testing::ElementsAre(0, 0, 0.5f, 1));
}

// A material given with each corner inside the primitive lights each new vertex with the materials mixed at its place,
// as a colour would be; one given after the last corner is not the patch's, and stays in force after it.
TEST_F(Curvetta, MaterialsGivenWithTheCornersAreMixedAtEachNewVertex) {
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const GLfloat black[] = {0, 0, 0, 1}, white[] = {1, 1, 1, 1};
  // Takes away the scene's ambient light and the material's ambient share, so only the diffuse
  // material shows in the result.
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
  glMaterialfv(GL_FRONT, GL_AMBIENT, black);
  SetLevel(3);
  glPNTrianglesiZRV(GL_PN_TRIANGLES_POINT_MODE_ZRV, GL_PN_TRIANGLES_POINT_MODE_LINEAR_ZRV);
  glBegin(GL_TRIANGLES);
  for (size_t i = 0; i < 3; ++i) {
    const Color diffuse{0.5f * kColors[i][kRed], 0.5f * kColors[i][kGreen], 0.5f * kColors[i][kBlue], 1};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse.data());
    glNormal3f(0, 0, 1);
    glVertex3fv(kPositions[i].data());
  }
  // Given after the third vertex but before glEnd, so the patch may still be waiting to be drawn
  // when the material changes.
  glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
  glEnd();
  const std::vector<Primitive> triangles = Take();
  ASSERT_EQ(triangles.size(), 16u);
  // Facing the light, a vertex takes the full diffuse share of its material and nothing else.
  for (const Primitive& triangle : triangles) {
    for (const SwVertex& vertex : triangle.vertices) {
      const float toRight = (vertex.obj[kX] - 20) / 20, toTop = (vertex.obj[kY] - 20) / 20;
      EXPECT_THAT(vertex.frontColor, Near(Color{0.5f * (1 - toRight - toTop), 0.5f * toRight, 0.5f * toTop, 1}, 1e-3f));
    }
  }
  // White from the late call has to survive, not the blue of the third corner or one of the mixed
  // materials.
  std::array<GLfloat, 4> diffuse{};
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse.data());
  EXPECT_THAT(diffuse, ::testing::ElementsAre(1, 1, 1, 1));

  // The next primitive's patch has the material in force, whatever the last one's corners had.
  glBegin(GL_TRIANGLES);
  // No material is given here, so the white left in force has to light all vertices alike; corner
  // materials kept from the first patch would tint them.
  for (const Vec4& position : kPositions) {
    glNormal3f(0, 0, 1);
    glVertex3fv(position.data());
  }
  glEnd();
  const std::vector<Primitive> plain = Take();
  ASSERT_EQ(plain.size(), 16u);
  for (const Primitive& triangle : plain) {
    for (const SwVertex& vertex : triangle.vertices) EXPECT_THAT(vertex.frontColor, Near(Color{1, 1, 1, 1}, 1e-3f));
  }
}

// One works from control points and the other from weight tables. The colour tells which grid point a vertex is.
TEST_F(Curvetta, BothTessellatorsEvaluateTheSameSurface) {
  for (size_t row = 0; row < CurvettaRenderRows.size(); ++row) {
    // The row number is a set of bits, and the GL modes are set to match them so that both paths
    // are asked for the same surface.
    const bool flat = row & kCurvettaLinearPointsRow, linearNormals = row & kCurvettaLinearNormalsRow;
    glPNTrianglesiZRV(GL_PN_TRIANGLES_POINT_MODE_ZRV,
                      flat ? GL_PN_TRIANGLES_POINT_MODE_LINEAR_ZRV : GL_PN_TRIANGLES_POINT_MODE_CUBIC_ZRV);
    glPNTrianglesiZRV(GL_PN_TRIANGLES_NORMAL_MODE_ZRV, linearNormals ? GL_PN_TRIANGLES_NORMAL_MODE_LINEAR_ZRV
                                                                     : GL_PN_TRIANGLES_NORMAL_MODE_QUADRATIC_ZRV);
    for (const float level : {0.0f, 3.0f, 6.0f}) {
      SCOPED_TRACE(::testing::Message() << "row " << row << ", level " << level);
      SetLevel(level);
      const std::vector<StagedVertex> staged = Stage(row, GL_TRIANGLES, kPositions, kNormals, kColors);
      const std::vector<Primitive> triangles = DrawPatch();
      // Both paths must give the same number of vertices, three for each triangle, though not in
      // the same order.
      ASSERT_EQ(staged.size(), 3 * triangles.size());

      float highest = 0;
      for (const Primitive& triangle : triangles) {
        for (const SwVertex& vertex : triangle.vertices) {
          // Looked up by colour because the order differs; the colours are mixed linearly and no
          // two grid points share one.
          const auto twin = std::ranges::find_if(staged, [&](const StagedVertex& other) {
            return ::testing::Value(other.color, Near(vertex.frontColor));
          });
          ASSERT_NE(twin, staged.end());
          EXPECT_THAT(twin->position, Near(vertex.obj, 0.01f));
          // The two weigh the mid-edge normals differently, so they agree only roughly between the corners.
          if (row & kCurvettaFullLayoutRow) {
            EXPECT_THAT(twin->normal, Near(vertex.normal, linearNormals ? 1e-4f : 0.05f));
          }
          highest = std::max(highest, vertex.obj[kZ]);
        }
      }
      // Only cubic points lift the surface, and level 0 has no vertices besides the corners, which
      // lie at z = 0.
      EXPECT_EQ(highest > 1, !flat && level > 0);
    }
  }
}

TEST_F(Curvetta, StagedStripsAndFansKeepTheirWindingEvenWithAnEmptyEdge) {
  SetLevel(2);
  const std::vector<Vec4> normals(5, Vec4{0, 0, 1, 0});
  // The last vertex is repeated, so the third triangle of the strip, and likewise of the fan, has
  // an edge of length 0.
  const std::vector<Vec4> strip{{0, 0, 0, 1}, {3, 0, 0, 1}, {0, 3, 0, 1}, {3, 3, 0, 1}, {3, 3, 0, 1}};
  const std::vector<Vec4> fan{{0, 0, 0, 1}, {3, 0, 0, 1}, {3, 3, 0, 1}, {0, 3, 0, 1}, {0, 3, 0, 1}};
  for (const auto& [mode, positions] : {std::pair{GL_TRIANGLE_STRIP, strip}, {GL_TRIANGLE_FAN, fan}}) {
    const std::vector<StagedVertex> sent = Stage(kCurvettaFullLayoutRow, mode, positions, normals, normals);
    // Five vertices make three triangles, and level 2 cuts each into 9, with 27 vertices.
    ASSERT_EQ(sent.size(), 3u * 27);
    for (size_t i = 0; i < sent.size(); i += 3) {
      const Vec4 &a = sent[i].position, &b = sent[i + 1].position, &c = sent[i + 2].position;
      const float doubleArea = (b[kX] - a[kX]) * (c[kY] - a[kY]) - (c[kX] - a[kX]) * (b[kY] - a[kY]);
      // Twice the area of a whole triangle is 9, so each of its 9 pieces has 1. The sign shows
      // that the odd strip triangle was turned round. The pieces of the third triangle, from
      // vertex 54 on, have no area.
      EXPECT_NEAR(doubleArea, i < 2 * 27 ? 1 : 0, 1e-4f);
      // Holds for the empty triangle too, where dividing by the length of its empty edge would
      // spoil the normal.
      EXPECT_THAT(sent[i].normal, Near(normals[0]));
    }
  }
}

TEST_F(Curvetta, WithoutMemoryForItsTablesTheStagingPathDrawsNothing) {
  machine().faults().Fail(sim::Service::kUserAllocation);
  EXPECT_TRUE(Stage(0, GL_TRIANGLES, kPositions, kNormals, kColors).empty());
  EXPECT_EQ(TakeError(), GL_OUT_OF_MEMORY);
  // The failure must not stick: the same call now gets its tables and sends the 4 triangles of the
  // default level 1, 12 vertices.
  EXPECT_EQ(Stage(0, GL_TRIANGLES, kPositions, kNormals, kColors).size(), 12u);
}

}  // namespace
}  // namespace zrv::test
