/*
 * Draws lines and points through the GL interface into the fixture's small window and checks the
 * pixels read back, which ties coverage, colour, stipple, smoothing and size limits to exact
 * results. A typical test sets state, draws a few vertices and compares a rectangle of red values
 * with a Picture, whose first string is the highest row. After CountFragments a digit in a picture
 * tells how often that pixel was drawn, so double hits show as well as gaps. Loops that reuse one
 * window clear it before each case, or the counts would add up.
 */
#include "opengl/state/point_state.h"
#include "tests/opengl/swrast/raster/raster_fixture.h"

namespace zrv::test {
namespace {

TEST_F(SoftwareRaster, ALineLeavesOutItsLastPixel) {
  struct Case {
    gl::Vec3 from, to;
    float width;
    Picture picture;
  };
  CountFragments();
  // From x 5.5 to 10.5 a line lights pixels 5 to 9, and in reverse 10 down to 6, so segments that
  // meet end to end draw their joint once. Width is added across the line's main direction: the
  // upright one of width 3 lights columns 5 to 7 on rows 4 and 3. A line of no length lights
  // nothing.
  for (const Case& c : {Case{{5.5f, 3.5f}, {10.5f, 3.5f}, 1, {"......", "11111.", "......"}},
                        {{10.5f, 3.5f}, {5.5f, 3.5f}, 1, {"......", ".11111", "......"}},
                        {{5.5f, 3.5f}, {10.5f, 3.5f}, 3, {"11111.", "11111.", "11111."}},
                        {{5.5f, 2.5f}, {8.5f, 5.5f}, 1, {"..1...", ".1....", "1....."}},
                        {{6.5f, 4.5f}, {6.5f, 2.5f}, 3, {"111...", "111...", "......"}},
                        {{5.5f, 2.5f}, {11.5f, 4.5f}, 1, {".....1", "..111.", "11...."}},
                        {{6.5f, 3.5f}, {6.5f, 3.5f}, 1, {"......", "......", "......"}}}) {
    glClear(GL_COLOR_BUFFER_BIT);
    glLineWidth(c.width);
    Draw(GL_LINES, {c.from, c.to});
    EXPECT_EQ(Reds({5, 2, 6, 3}), c.picture);
  }
}

// A fragment takes the colour of the place along the line that its centre lies at, not that of the line's start.
TEST_F(SoftwareRaster, ALineTakesItsColourAtEachPixelCentre) {
  glBegin(GL_LINES);
  glColor3ub(0, 0, 0);
  glVertex2f(0, 3.5f);
  glColor3ub(160, 0, 0);
  glVertex2f(8, 3.5f);
  glEnd();
  // Red rises by 160 / 8 = 20 a pixel, so the centre of pixel x holds 20x + 10; sampling at the
  // pixel's left edge would give 20x and miss the tolerance.
  for (int x = 0; x < 8; ++x) EXPECT_NEAR(int(Pixel(x, 3) >> 16 & 0xFF), 20 * x + 10, 1) << x;
}

TEST_F(SoftwareRaster, TheLineStippleRunsOnAlongAStripAndIsSharedByTheRunsOfAWideLine) {
  CountFragments();
  glEnable(GL_LINE_STIPPLE);
  // Each bit of the pattern, lowest first, lasts two pixels, which makes eight on and eight off.
  // The strip's 20 pixels thus go 8 on, 8 off, 4 on, while each separate line starts the pattern
  // afresh with 8 on and 2 off.
  glLineStipple(2, 0x0F0F);
  glLineWidth(2);
  Draw(GL_LINE_STRIP, {{0.5f, 3}, {10.5f, 3}, {20.5f, 3}});
  Draw(GL_LINES, {{0.5f, 1}, {10.5f, 1}, {10.5f, 1}, {20.5f, 1}});
  EXPECT_EQ(Reds({0, 0, 20, 4}),
            (Picture{"11111111........1111", "11111111........1111", "11111111..11111111..", "11111111..11111111.."}));
}

TEST_F(SoftwareRaster, ASmoothLineFadesAtItsEndsAndSides) {
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  // With red 8 and additive blending, the value read is eight times the coverage. The line from
  // 5.5 to 10.5 half covers pixels 5 and 10, hence 4; the one centred on x 20.75 spans 20.25 to
  // 21.25, hence 6 and 2.
  glColor4ub(8, 0, 0, 255);
  Draw(GL_LINES, {{5.5f, 3.5f}, {10.5f, 3.5f}});
  EXPECT_EQ(Reds({4, 2, 8, 3}), (Picture{"........", ".488884.", "........"}));
  Draw(GL_LINES, {{20.75f, 6}, {20.75f, 3}});
  EXPECT_EQ(Reds({19, 2, 4, 5}), (Picture{"....", ".62.", ".62.", ".62.", "...."}));

  glEnable(GL_LINE_STIPPLE);
  glLineStipple(1, 0x3333);
  Draw(GL_LINES, {{4, 10.5f}, {12, 10.5f}});
  EXPECT_EQ(Reds({4, 10, 8, 1}), Picture{"88..88.."});
}

TEST_F(SoftwareRaster, LinesTestAlphaBeforeDepthAndFollowTheDepthFunction) {
  const auto draw = [] { Draw(GL_LINES, {{0.5f, 0.5f, 0.5f}, {9.5f, 0.5f, 0.5f}}); };
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_NEVER);
  draw();
  glDepthFunc(GL_LESS);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_LESS, 0.5f);
  draw();
  // A depth written before the alpha test had rejected the fragment would show here.
  EXPECT_EQ(Depth(4, 0), 0xFFFFFFu);
  glDisable(GL_ALPHA_TEST);
  draw();
  EXPECT_EQ(Pixel(4, 0), kWhite);
  glClear(GL_COLOR_BUFFER_BIT);
  // The depth buffer is kept, so this draw passes only if the same line yields exactly the same
  // depth again.
  glDepthFunc(GL_EQUAL);
  draw();
  EXPECT_EQ(Pixel(4, 0), kWhite);
}

TEST_F(SoftwareRaster, SquarePointsCentreOnAPixelOrACorner) {
  struct Case {
    float size;
    gl::Vec3 at;
    Picture picture;
  };
  CountFragments();
  // Odd sizes centre on the pixel that holds the point, even sizes on the nearest pixel corner:
  // size 2 at (10.9, 20.9) goes to corner (11, 21) and lights columns 10 and 11 on rows 20 and 21.
  for (const Case& c : {Case{1, {10.3f, 20.9f}, {"....", ".1..", "...."}},
                        {2, {10.9f, 20.9f}, {".11.", ".11.", "...."}},
                        {3, {10.5f, 20.5f}, {"111.", "111.", "111."}}}) {
    glClear(GL_COLOR_BUFFER_BIT);
    glPointSize(c.size);
    Draw(GL_POINTS, {c.at});
    EXPECT_EQ(Reds({9, 19, 4, 3}), c.picture);
  }
}

// The size stays as it was asked for, and only what lies in the window is drawn, once.
TEST_F(SoftwareRaster, AHugePointCoversTheWindowOnceAndKeepsItsSize) {
  CountFragments();
  // Even 3e9 lies beyond a signed 32-bit integer, so the extent has to be limited before any
  // conversion to one.
  for (const auto& [size, at] : {std::pair{1e30f, gl::Vec3{16, 16}}, {3e9f, {0.5f, 0.5f}}, {3e9f, {31.5f, 31.5f}}}) {
    SCOPED_TRACE(size);
    glClear(GL_COLOR_BUFFER_BIT);
    glPointSize(size);
    Draw(GL_POINTS, {at});
    EXPECT_THAT(AllReds(), testing::Each(1));
    GLfloat stored = 0;
    glGetFloatv(GL_POINT_SIZE, &stored);
    EXPECT_EQ(stored, size);
  }
}

// A line of any width and length is drawn as wide as the widest that the context allows, and only in the window.
TEST_F(SoftwareRaster, AHugeLineCoversItsBandOfTheWindowOnceAndKeepsItsWidth) {
  CountFragments();
  GLint widest[2] = {};
  glGetIntegerv(GL_ALIASED_LINE_WIDTH_RANGE, widest);
  // If the widest line could fill the window, the upper bound on lit pixels below would say
  // nothing about the clamping.
  ASSERT_LT(widest[1], kSize);
  for (const bool smooth : {false, true}) {
    SCOPED_TRACE(smooth);
    if (smooth) glEnable(GL_LINE_SMOOTH);
    glClear(GL_COLOR_BUFFER_BIT);
    glLineWidth(1e30f);
    Draw(GL_LINES, {{-1e6f, 16}, {1e6f, 16}});
    EXPECT_THAT(AllReds(), testing::Each(testing::Le(1)));
    EXPECT_GE(LitPixels(), kSize * (smooth ? 8 : widest[1]));
    EXPECT_LT(LitPixels(), kSize * kSize);
    GLfloat stored = 0;
    glGetFloatv(GL_LINE_WIDTH, &stored);
    EXPECT_EQ(stored, 1e30f);
  }
}

TEST_F(SoftwareRaster, SmoothPointsCountSixteenSamples) {
  glEnable(GL_POINT_SMOOTH);
  Draw(GL_POINTS, {{10.5f, 20.5f}});
  // Twelve of the sixteen samples lie within the radius of 0.5, and 12/16 of 255 is 191.
  EXPECT_EQ(Alpha(10, 20), 191);
  EXPECT_EQ(LitPixels(), 1);
  glPointSize(4);
  Draw(GL_POINTS, {{10.5f, 20.5f}});
  // A radius of 2 about a pixel centre reaches a 5 by 5 block except its four corner pixels, hence
  // 21.
  EXPECT_EQ(LitPixels(), 21);
}

TEST_F(SoftwareRaster, AttenuatedSizesStayWithinTheirBounds) {
  glPointSize(8);
  glMatrixMode(GL_PROJECTION);
  glScalef(1, 1, -0.1f);
  // The size 8 is divided by the root of a + b*d + c*d*d, where d is the eye depth 2: 8 / sqrt(4)
  // = 4 and 8 / sqrt(16) = 2. A zero sum gives the upper bound, 10, and a negative one the lower
  // bound, 1.
  for (const auto& [coefficients, side] :
       {std::pair<gl::Vec3, int>{{0, 0, 1}, 4}, {{0, 8, 0}, 2}, {{0, 0, 0}, 10}, {{-1, 0, 0}, 1}}) {
    glClear(GL_COLOR_BUFFER_BIT);
    gl::glPointParameterfvARB(GL_POINT_DISTANCE_ATTENUATION, coefficients.data());
    Draw(GL_POINTS, {{16, 16, -2}});
    EXPECT_EQ(LitPixels(), side * side);
  }
}

TEST_F(SoftwareRaster, SmoothPointsInQuadModeAreDiscs) {
  glEnable(GL_POINT_SMOOTH);
  glPointSize(6);
  Draw(GL_POINTS, {{10, 10}});
  const Picture disc = Reds({6, 6, 8, 8});
  const int edge = Alpha(7, 8);

  glClear(GL_COLOR_BUFFER_BIT);
  gl::glPointParameterfARB(gl::kPointQuadModeParameter, gl::kPointQuadModeOn);
  Draw(GL_POINTS, {{10, 10}, {31, 20}});
  EXPECT_EQ(Reds({6, 6, 8, 8}), disc);
  EXPECT_EQ(Alpha(7, 8), edge);
  EXPECT_EQ(Alpha(28, 18), edge) << "of a disc that the window cuts";
}

TEST_F(SoftwareRaster, PointsInQuadModeIgnoreThePolygonStateAndLeaveItInForce) {
  gl::glPointParameterfARB(gl::kPointQuadModeParameter, gl::kPointQuadModeOn);
  glPointSize(3);
  CountFragments();
  const std::array<GLubyte, 128> nothing{};
  glPolygonStipple(nothing.data());
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glFrontFace(GL_CW);
  for (const GLenum capability : {GL_POLYGON_SMOOTH, GL_CULL_FACE, GL_POLYGON_STIPPLE}) {
    glEnable(capability);
    glClear(GL_COLOR_BUFFER_BIT);
    Draw(GL_POINTS, {{10.25f, 20.25f}});
    // This quad covers the point's own nine pixels and is a back face under GL_CW, so with culling
    // in force it adds nothing and the counts stay at 1. The first round leaves it out because
    // culling is not yet on.
    if (capability != GL_POLYGON_SMOOTH) Draw(GL_QUADS, {{9, 19}, {12, 19}, {12, 22}, {9, 22}});
    EXPECT_EQ(Reds({8, 19, 5, 3}), Picture(3, ".111.")) << std::hex << capability;
    EXPECT_EQ(LitPixels(), 9);
  }
}

// Under multisampling a point whose size falls below the fade threshold keeps the threshold's size and fades by the
// square of its size over the threshold; without multisampling the threshold does nothing.
TEST_F(SoftwareRaster, PointsBelowTheFadeThresholdFadeUnderMultisampling) {
  struct Case {
    int samples;
    bool multisample;
    float size;
    float constant;  // of the distance attenuation, which divides the size by its root
    int side;
    int alpha;
  };
  const Case kCases[]{
      {4, true, 2, 1, 4, 64},   {4, true, 4, 4, 4, 64},  {4, true, 8, 1, 8, 255}, {4, true, 3, 1, 4, 143},  // (3/4)^2
      {4, false, 2, 1, 2, 255}, {0, true, 2, 1, 2, 255},
  };
  for (const Case& c : kCases) {
    gl::DrawableFormat format = UsualFormat();
    format.samples = c.samples;
    Start(format);
    if (!c.multisample) glDisable(GL_MULTISAMPLE);
    gl::glPointParameterfARB(GL_POINT_FADE_THRESHOLD_SIZE, 4);
    const gl::Vec3 attenuation{c.constant, 0, 0};
    gl::glPointParameterfvARB(GL_POINT_DISTANCE_ATTENUATION, attenuation.data());
    glPointSize(c.size);
    glColor4f(1, 1, 1, 1);
    Draw(GL_POINTS, {{16, 16, 0.5f}});
    const std::string label =
        std::to_string(c.samples) + ' ' + std::to_string(c.size) + ' ' + std::to_string(c.constant);
    EXPECT_EQ(LitPixels(), c.side * c.side) << label;
    EXPECT_NEAR(Alpha(16, 16), c.alpha, 1) << label;
  }
}

}  // namespace
}  // namespace zrv::test
