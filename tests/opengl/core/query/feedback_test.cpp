/*
 * Checks the raster position and the feedback buffer by reading their values back through glGet
 * and the Feedback helper. Both go through the vertex pipeline, so transform, lighting, texture
 * generation and clipping are tested without looking at a pixel. Expected positions follow from
 * identity matrices and a 100 by 100 view: -1 maps to 0, 0 to 50 and 1 to 100, with depth running
 * from 0 to 1.
 */
#include "opengl/base/vector.h"
#include "tests/opengl/core/query/query_fixture.h"

namespace zrv::gl {
namespace {

using namespace test;
using RasterPos = GlTest;
using FeedbackMode = GlTest;

// Feedback returns everything as floats, so the tokens are kept as floats too.
constexpr float kPoint = GL_POINT_TOKEN, kLine = GL_LINE_TOKEN, kReset = GL_LINE_RESET_TOKEN,
                kPolygon = GL_POLYGON_TOKEN;

TEST_F(RasterPos, IsTransformedLikeAVertex) {
  glTranslatef(0, 0, -0.5f);
  glColor3f(0.5f, 0.25f, 0);
  glRasterPos4d(1, -1, 0, 2);
  // The translation is scaled by w: z is -0.5 * 2 = -1, and after division by 2 the point is (0.5,
  // -0.5, -0.5). The fourth value is the clip w, not its inverse.
  EXPECT_THAT(GetFloats(GL_CURRENT_RASTER_POSITION), About({75, 25, 0.25f, 2}));
  EXPECT_THAT(GetFloats(GL_CURRENT_RASTER_COLOR), About({0.5f, 0.25f, 0, 1}));
  glRasterPos2s(0, 0);
  EXPECT_THAT(GetFloats(GL_CURRENT_RASTER_DISTANCE), About({0.5f}));
}

TEST_F(RasterPos, OutsideAPlaneOnlyBecomesInvalid) {
  glClipPlane(GL_CLIP_PLANE0, std::array{1.0, 0.0, 0.0, 0.0}.data());
  glEnable(GL_CLIP_PLANE0);
  // Beyond the far plane, behind the user plane, and NaN, which is neither below nor above any
  // limit and must still count as outside.
  for (const Vec3& outside : {Vec3{0, 0, 2}, Vec3{-0.5f, 0, 0}, Vec3{NAN, 0, 0}}) {
    glColor3f(1, 0, 0);
    // Every round starts from a valid red position. The refused green one may clear the valid flag
    // but must leave position and colour alone.
    glRasterPos2f(0.5f, 0);
    EXPECT_EQ(GetInts(GL_CURRENT_RASTER_POSITION_VALID), Ints{1});
    glColor3f(0, 1, 0);
    glRasterPos3fv(outside.data());
    EXPECT_EQ(GetInts(GL_CURRENT_RASTER_POSITION_VALID), Ints{0});
    EXPECT_THAT(GetFloats(GL_CURRENT_RASTER_POSITION), About({75, 50, 0.5f, 1}));
    EXPECT_THAT(GetFloats(GL_CURRENT_RASTER_COLOR), About({1, 0, 0, 1}));
  }
}

TEST_F(RasterPos, IsLit) {
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glNormal3f(0, 0.6f, 0.8f);
  glRasterPos2i(0, 0);
  // Default light and material: 0.2 * 0.2 ambient plus 0.8 * 0.8 diffuse is 0.68. The rotation
  // turns the normal's z into 0.6, which gives 0.04 + 0.48 = 0.52.
  EXPECT_THAT(GetFloats(GL_CURRENT_RASTER_COLOR), About({0.68f, 0.68f, 0.68f, 1}));
  glRotatef(90, 1, 0, 0);
  glRasterPos2i(0, 0);
  EXPECT_THAT(GetFloats(GL_CURRENT_RASTER_COLOR), About({0.52f, 0.52f, 0.52f, 1}));
}

TEST_F(RasterPos, GeneratesTheCoordinatesOfEveryUnit) {
  glTranslatef(0.25f, 0, 0);
  glActiveTextureARB(GL_TEXTURE1);
  glEnable(GL_TEXTURE_GEN_S);
  // Unit 0 is active while the position is set, so unit 1 has to be handled without being selected
  // and without changing the active unit.
  glActiveTextureARB(GL_TEXTURE0);
  glRasterPos2f(0.5f, 0);
  EXPECT_EQ(GetInts(GL_ACTIVE_TEXTURE), Ints{GL_TEXTURE0});
  glActiveTextureARB(GL_TEXTURE1);
  // The default plane takes S from eye x, 0.5 + 0.25. The other coordinates stay at their current
  // values.
  EXPECT_THAT(GetFloats(GL_CURRENT_RASTER_TEXTURE_COORDS), About({0.75f, 0, 0, 1}));
}

TEST_F(RasterPos, HitsInSelectionModeWhenItIsValid) {
  GLuint hits[3]{};
  glSelectBuffer(3, hits);
  glRenderMode(GL_SELECT);
  // The first two are valid and share one record, with no names, the smallest depth 0 and a
  // largest depth near half of the 32-bit range. The third lies outside and must not raise it.
  for (const float z : {-1.0f, 0.0f, 2.0f}) glRasterPos3f(0, 0, z);
  EXPECT_EQ(glRenderMode(GL_RENDER), 1);
  EXPECT_THAT(hits, testing::ElementsAre(0, 0, 2147482496));
}

TEST_F(FeedbackMode, TheTypeChoosesTheValuesOfAVertex) {
  glColor4f(1, 0.5f, 0, 0.25f);
  glTexCoord4f(5, 6, 7, 8);
  const auto point = [] {
    glBegin(GL_POINTS);
    glVertex4f(1, -1, 0, 2);
    glEnd();
  };
  EXPECT_THAT(Feedback(GL_2D, point), About({kPoint, 75, 25}));
  EXPECT_THAT(Feedback(GL_3D, point), About({kPoint, 75, 25, 0.5f}));
  EXPECT_THAT(Feedback(GL_3D_COLOR, point), About({kPoint, 75, 25, 0.5f, 1, 0.5f, 0, 0.25f}));
  // The w of 2 appears only in the 4D type, while x, y and z are already divided by it.
  EXPECT_THAT(Feedback(GL_4D_COLOR_TEXTURE, point), About({kPoint, 75, 25, 0.5f, 2, 1, 0.5f, 0, 0.25f, 5, 6, 7, 8}));
}

TEST_F(FeedbackMode, TheTextureMatrixAppliesOnceToSharedAndClippedVertices) {
  glEnable(GL_TEXTURE_GEN_S);
  glMatrixMode(GL_TEXTURE);
  glTranslatef(10, 0, 0);
  const Floats values = Feedback(GL_3D_COLOR_TEXTURE, [] { Draw(GL_LINE_STRIP, {{0, 0}, {0.5f, 0}, {3, 0}}); });
  // Two segments of one token and two vertices of 11 values each; the indexes below pick the S of
  // each vertex. The middle vertex belongs to both segments and would show 20.5 if the matrix were
  // applied twice. The last is clipped at x = 1 and interpolated to 11.
  ASSERT_EQ(values.size(), 46u);
  EXPECT_THAT((Floats{values[8], values[19], values[31], values[42]}), About({10, 10.5f, 10.5f, 11}));
}

TEST_F(FeedbackMode, LinesSayWhereTheStippleRestarts) {
  const std::vector<Vec2> vertices{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  EXPECT_THAT(Feedback(GL_2D, [&] { Draw(GL_LINE_STRIP, vertices); }),
              About({kReset, 50, 50, 100, 50, kLine, 100, 50, 100, 100, kLine, 100, 100, 50, 100}));
  // Separate lines restart the stipple for each segment, a strip only at its first.
  EXPECT_THAT(Feedback(GL_2D, [&] { Draw(GL_LINES, vertices); }),
              About({kReset, 50, 50, 100, 50, kReset, 100, 100, 50, 100}));
}

TEST_F(FeedbackMode, TrianglesFollowCullingModeEdgesAndShading) {
  const auto triangle = [] {
    glBegin(GL_TRIANGLES);
    for (const Vec2& corner : {Vec2{0, 0}, Vec2{1, 0}, Vec2{0, 1}}) {
      // The flag belongs to the edge that starts at the vertex, so the slanted edge from (1, 0) to
      // (0, 1) is the one left out. In point mode the same flag drops the vertex (1, 0).
      glEdgeFlag(corner[kX] == 0);
      glColor3f(corner[kY], 0, 0);
      glVertex2fv(corner.data());
    }
    glEnd();
  };
  glEnable(GL_CULL_FACE);
  EXPECT_THAT(Feedback(GL_2D, triangle), About({kPolygon, 3, 50, 50, 100, 50, 50, 100}));
  // Index 5 is the red of the first vertex, after the token, the count and three coordinates.
  // Smooth shading keeps its own 0, while flat shading takes the 1 of the last vertex.
  EXPECT_EQ(Feedback(GL_3D_COLOR, triangle).at(5), 0);
  glShadeModel(GL_FLAT);
  EXPECT_EQ(Feedback(GL_3D_COLOR, triangle).at(5), 1);
  glPolygonMode(GL_FRONT, GL_LINE);
  EXPECT_THAT(Feedback(GL_2D, triangle), About({kReset, 50, 50, 100, 50, kLine, 50, 100, 50, 50}));
  glPolygonMode(GL_FRONT, GL_POINT);
  EXPECT_THAT(Feedback(GL_2D, triangle), About({kPoint, 50, 50, kPoint, 50, 100}));
  // The triangle winds the other way from the new front, so it is now a back face and is culled.
  glFrontFace(GL_CW);
  EXPECT_EQ(Feedback(GL_2D, triangle), Floats{});
}

TEST_F(FeedbackMode, ARectangleIsOneQuad) {
  EXPECT_EQ(Feedback(GL_2D, [] { glRecti(0, -1, 1, 0); }), Feedback(GL_2D, [] {
              Draw(GL_QUADS, {{0, -1}, {1, -1}, {1, 0}, {0, 0}});
            }));
  glBegin(GL_POINTS);
  glRectf(0, 0, 1, 1);
  // The error comes from the rectangle inside glBegin. It can be read only after glEnd, because
  // glGetError is not allowed in between.
  EXPECT_GL_ERROR(GL_INVALID_OPERATION, glEnd());
}

TEST_F(FeedbackMode, ImagesReportTheRasterPosition) {
  const GLubyte pixel[4]{};
  glRasterPos2i(0, 0);
  const auto images = [&] {
    glPassThrough(5);
    // The bitmap reports the position before its own move of 2, so the images after it are at 52.
    glBitmap(1, 1, 0, 0, 2, 0, pixel);
    glDrawPixels(1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glCopyPixels(0, 0, 1, 1, GL_COLOR);
  };
  EXPECT_THAT(Feedback(GL_2D, images), About({GL_PASS_THROUGH_TOKEN, 5, GL_BITMAP_TOKEN, 50, 50, GL_DRAW_PIXEL_TOKEN,
                                              52, 50, GL_COPY_PIXEL_TOKEN, 52, 50}));
}

TEST_F(FeedbackMode, ARecordIsCutOffAtTheEndOfTheBuffer) {
  Floats buffer(3);
  // Type and size are both wrong here, and the type is reported.
  EXPECT_GL_ERROR(GL_INVALID_ENUM, glFeedbackBuffer(-1, GL_2D - 1, buffer.data()));
  EXPECT_GL_ERROR(GL_INVALID_VALUE, glFeedbackBuffer(-1, GL_2D, buffer.data()));
  // One float less than a point needs. The part that fits is written, the third element keeps its
  // 0, and leaving feedback mode returns -1 instead of a count.
  glFeedbackBuffer(2, GL_2D, buffer.data());
  glRenderMode(GL_FEEDBACK);
  // The buffer cannot be replaced while feedback is writing to it.
  EXPECT_GL_ERROR(GL_INVALID_OPERATION, glFeedbackBuffer(3, GL_2D, buffer.data()));
  Draw(GL_POINTS, {{0, 0}});
  EXPECT_EQ(glRenderMode(GL_RENDER), -1);
  EXPECT_THAT(buffer, About({kPoint, 50, 0}));
}

}  // namespace
}  // namespace zrv::gl
