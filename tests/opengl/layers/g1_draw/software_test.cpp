// Vertices that the software pipeline transforms, and who rasterises them.
#include <GL/glext.h>

#include <utility>

#include "tests/opengl/layers/g1_draw/draw_fixture.h"

namespace zrv::test {
namespace {

using namespace testing;

constexpr uint32_t kViewportXScale = 0x766;

class SoftwareTransform : public G1DrawTest {
 protected:
  void SetUp() override {
    Set(gl::setting::kFastTcl, 0);
    Set(gl::setting::kNoTexturedWidePoints, 1);
    Start();
  }
};

TEST_F(SoftwareTransform, TheLayoutFollowsTheState) {
  const auto draw = [&] {
    Immediate(GL_TRIANGLES, {0, 1, 2});
    return TakeDraws().at(0);
  };
  EXPECT_EQ(draw().format, 0x80000007);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  // Drawn for its effect alone: the fog mode is dealt with while fog is off, so that afterwards
  // the enable by itself must bring the fog value into the vertices.
  draw();
  glEnable(GL_FOG);
  EXPECT_EQ(draw().vertices[0].fog[0], 0.75f);
  glEnable(GL_COLOR_SUM_EXT);
  EXPECT_EQ(draw().format, 0x80000037);

  BindTexture(GL_TEXTURE_3D);
  glTexCoord4f(1, 2, 3, 4);
  glBegin(GL_POINTS);
  glVertex2f(0, 0);
  glEnd();
  const sim::DrawVertex volume = TakeVertices().at(0);
  // A volume texture's coordinates are split over two sets: (1, 2, 3, 4) becomes s, t and q in the
  // first and r and q in the third. The q of 4 is in both, so both can be divided by it.
  EXPECT_EQ(volume.texCoord[0], (Vector{1, 2, 4}));
  EXPECT_EQ(volume.texCoord[2], (Vector{3, 0, 4}));
}

// The corner at x = 3 is cut off, which leaves four corners, sent as two triangles of three
// vertices. That corner is also the triangle's last vertex and so gives the flat colour: the new
// vertices must take it although its own position is gone.
TEST_F(SoftwareTransform, AClippedTriangleArrivesInsideTheVolumeInItsFlatColor) {
  glShadeModel(GL_FLAT);
  glBegin(GL_TRIANGLES);
  Send(0);
  Send(5120);
  glColor4f(1, 0, 1, 1);
  glVertex2f(3, 0);
  glEnd();
  const std::vector<sim::DrawVertex> vertices = TakeVertices();
  EXPECT_THAT(vertices, SizeIs(6));
  EXPECT_THAT(vertices, Each(Field(&sim::DrawVertex::colour, Vector{1, 0, 1, 1})));
  EXPECT_THAT(vertices, Each(Field(&sim::DrawVertex::position, Each(Le(1.0f)))));
}

// Both triangles use the same three vertices, the second in reverse order, and the emission is all
// the light there is. A difference in colour can therefore come only from the facing.
TEST_F(SoftwareTransform, EachFaceIsSentInItsOwnColors) {
  const Vector red{1, 0, 0, 1}, blue{0, 0, 1, 1}, black{0, 0, 0, 1};
  glEnable(GL_LIGHTING);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black.data());
  glMaterialfv(GL_FRONT, GL_EMISSION, red.data());
  glMaterialfv(GL_BACK, GL_EMISSION, blue.data());
  Immediate(GL_TRIANGLES, {0, 100, 51200, 0, 51200, 100});
  std::vector<Vector> colours;
  for (const sim::DrawVertex& vertex : TakeVertices()) colours.push_back(vertex.colour);
  EXPECT_THAT(colours, ElementsAre(red, red, red, blue, blue, blue));
}

TEST_F(SoftwareTransform, AWideSpriteIsAQuadInWindowSpaceAndLeavesNoStateBehind) {
  BindTexture();
  Immediate(GL_TRIANGLES, {0, 1, 2});
  glPointSize(4);
  glEnable(GL_POINT_SPRITE);
  glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
  Immediate(GL_POINTS, {0});
  Immediate(GL_TRIANGLES, {0, 1, 2});

  const std::vector<sim::Draw> draws = TakeDraws();
  ASSERT_THAT(draws, SizeIs(3));
  // The corners are already in pixels, so the viewport must not scale them. The triangles before
  // and after share the same GL state, so equal registers show that the sprite's changes were all
  // undone.
  EXPECT_EQ(std::bit_cast<float>(draws[1].Register(kViewportXScale)), 1.0f);
  EXPECT_EQ(draws[2].registers, draws[0].registers);
  // The engine samples the coordinates at each pixel's centre: they start nearly half a pixel before the square, so
  // that each pixel takes its low corner's, as the processor gives them.
  const std::array<float, 2> corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // For the size of 4 the coordinates run from about -0.1249 to 0.8751. At the first pixel's
  // centre, half a pixel in, that gives (0.5 - kLead) / 4 = 1/16384, just above 0 and not on the
  // border itself.
  constexpr float kLead = 0.5f - 1.0f / 4096;
  for (size_t i = 0; i < 4; ++i) {
    const sim::DrawVertex& vertex = draws[1].vertices.at(i);
    for (size_t axis : {0, 1}) {
      // The middle of the 64-pixel window is 32, less half the size of 4 gives 30. The tolerance
      // leaves room for a shift of half a pixel.
      EXPECT_NEAR(vertex.position[axis], 30 + 4 * corners[i][axis], 0.51f);
      EXPECT_FLOAT_EQ(vertex.texCoord[0][axis], (4 * corners[i][axis] - kLead) / 4);
    }
  }
}

TEST_F(SoftwareTransform, SmoothPointsAreCoverageGridsOrTexturedQuads) {
  const auto alphas = [&] {
    std::vector<float> values;
    // Divides the vertex's own alpha out, which leaves the coverage alone.
    for (const sim::DrawVertex& vertex : TakeVertices()) values.push_back(vertex.colour[3] / ColorOf(0)[3]);
    return values;
  };
  // Nine points in rows of three for a size of 3: the four corners are covered by 0.75 and the
  // rest fully.
  const auto disc = ElementsAre(0.75f, 1, 0.75f, 1, 1, 1, 0.75f, 1, 0.75f);
  glEnable(GL_POINT_SMOOTH);
  glPointSize(3);
  Immediate(GL_POINTS, {0});
  EXPECT_THAT(alphas(), disc);

  constexpr GLenum kQuadMode = 0x60B3, kOff = 0x60B4, kOn = 0x60B5;
  ext.glPointParameterfARB(kQuadMode, kOn);
  Immediate(GL_POINTS, {0});
  EXPECT_THAT(alphas(), disc);
  ext.glPointParameterfARB(kQuadMode, kOff);

  // The constant factor of 0.25, with the other two zero, scales the size by 1 / sqrt(0.25) = 2,
  // so the point of 3 becomes the quad 6 pixels wide that is checked below.
  ext.glPointParameterfvARB(GL_POINT_DISTANCE_ATTENUATION, Vector{0.25f}.data());
  Immediate(GL_POINTS, {0});
  const sim::Draw quad = TakeDraws().at(0);
  EXPECT_EQ(quad.vertices.at(2).position[0] - quad.vertices[0].position[0], 6);
  EXPECT_EQ(quad.vertices[2].texCoord[2], (Vector{1, 1, 1}));
  EXPECT_EQ(quad.Register(kEnablesRegister) & 0x4040, 0x4040);
  // Unit 2 samples the disc, an 8-bit alpha texture of 64 x 64, linearly and clamped to its edges, and multiplies the
  // fragment's alpha by it.
  EXPECT_EQ(quad.Register(0x721), 0x11000003u) << "filter";
  EXPECT_EQ(quad.Register(0x722), 0x2006640u) << "format";
  EXPECT_EQ(quad.Register(0x724), 0x800800u) << "colour";
  EXPECT_EQ(quad.Register(0x725), 0x800071u) << "alpha";
}

class RasterPath : public G1DrawTest {
 protected:
  // The colour in the middle of the window after a textured rectangle over all of it.
  uint32_t DrawAndRead() {
    // glRectf sends no texture coordinates, so the whole rectangle takes the current one. The
    // bytes are read as a little-endian word with red lowest, and the mask drops alpha: green is
    // 0x00FF00, but red would be 0x0000FF.
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    glRectf(-1, -1, 1, 1);
    uint32_t pixel = 0;
    glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    return pixel & 0xFFFFFF;
  }
};

TEST_F(RasterPath, TheSettingKeepsEveryDrawFromTheEngine) {
  Set(gl::setting::kForceSoftware, 1);
  Start();
  BindTexture();
  EXPECT_EQ(DrawAndRead(), 0x00FF00);
  EXPECT_THAT(TakeDraws(), IsEmpty());
}

// The square is drawn last and lies at z = 0.5 behind the triangle at 0, so the depth test alone
// keeps the triangle visible where they overlap.
TEST_F(RasterPath, WithTheSettingAClearADepthTestedTextureAndASwapReachTheWindow) {
  Set(gl::setting::kForceSoftware, 1);
  Start();
  const auto integer = [](GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
  };
  EXPECT_EQ(integer(GL_MAX_TEXTURE_UNITS_ARB), 3);
  EXPECT_EQ(integer(GL_MAX_TEXTURE_SIZE), 2048);
  EXPECT_EQ(integer(GL_MAX_3D_TEXTURE_SIZE), 512);
  std::array<GLfloat, 2> widths{};
  glGetFloatv(GL_LINE_WIDTH_RANGE, widths.data());
  EXPECT_EQ(widths, (std::array<GLfloat, 2>{0.5f, 10.0f}));

  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  // A green textured triangle over the lower left half, then a blue square behind it over the whole upper half.
  BindTexture();
  glColor3f(1, 1, 1);
  glBegin(GL_TRIANGLES);
  glVertex3f(-1, -1, 0);
  glVertex3f(1, -1, 0);
  glVertex3f(-1, 1, 0);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glColor3f(0, 0, 1);
  glBegin(GL_QUADS);
  for (const auto& [x, y] : {std::pair{-1, 0}, {1, 0}, {1, 1}, {-1, 1}}) glVertex3f(x, y, 0.5f);
  glEnd();
  SwapBuffers(dc());

  // The image counts rows from the top and holds red in the high byte. Pixel (4, 20) is about
  // (-0.86, 0.36) in GL's terms, inside both shapes; (60, 40) is about (0.89, -0.27), right of the
  // triangle's slope and below the square.
  const sim::Image window = WindowImage();
  EXPECT_EQ(window.At(8, 56) & 0xFFFFFF, 0x00FF00u);   // Under the triangle, and not behind the square.
  EXPECT_EQ(window.At(4, 20) & 0xFFFFFF, 0x00FF00u);   // The triangle in front of the square.
  EXPECT_EQ(window.At(56, 8) & 0xFFFFFF, 0x0000FFu);   // Only the square.
  EXPECT_EQ(window.At(60, 40) & 0xFFFFFF, 0xFF0000u);  // Only the clear.
  EXPECT_THAT(TakeDraws(), IsEmpty());
}

TEST_F(RasterPath, ATextureThatTheEngineCannotSampleIsRasterisedInSoftwareUntilItCan) {
  Start();
  BindTexture();
  const auto quadReachesEngine = [&] {
    Immediate(GL_QUADS, {0, 1, 2, 3});
    return !TakeDraws().empty();
  };
  // The second round proves that the texture went back to the engine after the limit returned to
  // GL's default of -1000, and that it can leave again.
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(quadReachesEngine());
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, -999);
    EXPECT_EQ(DrawAndRead(), 0x00FF00);
    // Throws away what DrawAndRead may have recorded, so that the next check sees its own quad and
    // nothing else.
    TakeDraws();
    EXPECT_FALSE(quadReachesEngine());
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, -1000);
  }
}

}  // namespace
}  // namespace zrv::test
