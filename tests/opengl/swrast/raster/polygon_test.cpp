/*
 * Checks how the software rasteriser fills, outlines, culls, clips, offsets, stipples and smooths
 * polygons, by drawing into the fixture's window and reading back colour and depth. Expected
 * values are worked out from geometry, or taken from a second rendering of the same input through
 * other pipeline stages. Random input comes from fixed seeds, so a failure repeats. Most drawing
 * goes through GL calls; the last two tests also hand vertices straight to the raster functions,
 * in window coordinates based on gl::kWindowOrigin, to reach sizes and values that the GL path
 * might alter first.
 */
#include <cmath>
#include <numeric>
#include <random>

#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/vertex.h"
#include "opengl/swrast/raster/line.h"
#include "opengl/swrast/raster/triangle.h"
#include "tests/opengl/swrast/raster/raster_fixture.h"

namespace zrv::test {
namespace {

using ::testing::Each;

TEST_F(SoftwareRaster, ACentreOnTheRightEdgeIsInAndOnTheLeftEdgeOut) {
  CountFragments();
  // The slanted edge x + y = 4 runs exactly through the centres of pixels (0, 3), (1, 2), (2, 1)
  // and (3, 0). It is the right edge of this triangle, which takes them, and the left edge of the
  // next, which leaves them. With no clear between the draws, the second picture shows each pixel
  // of the square hit once.
  Draw(GL_TRIANGLES, {{0, 0}, {4, 0}, {0, 4}});
  EXPECT_EQ(Reds({0, 0, 5, 5}), (Picture{".....", "1....", "11...", "111..", "1111."}));
  Draw(GL_TRIANGLES, {{4, 0}, {4, 4}, {0, 4}});
  EXPECT_EQ(Reds({0, 0, 5, 5}), (Picture{".....", "1111.", "1111.", "1111.", "1111."}));
}

TEST_F(SoftwareRaster, AMeshThatTilesTheWindowCoversEveryPixelOnce) {
  constexpr int kCells = 8;
  std::mt19937 random(1);
  CountFragments();
  // Half-pixel steps put many corners and edges exactly on pixel centres.
  for (const int steps : {2, 2, 16, 1000}) {
    gl::Vec2 grid[kCells + 1][kCells + 1];
    const auto place = [&](int i) {
      // The cast to int must come before the subtraction, as random() is unsigned and the result
      // may be negative. Corners move by at most half a pixel on a spacing of four, so no cell
      // folds over; for 2 steps the jitter is -0.5, 0 or 0.5.
      const float jitter = static_cast<float>(static_cast<int>(random() % (steps + 1)) - steps / 2) / steps;
      // Corners on the window's border stay put, or the mesh would leave bare pixels there.
      return i * 4.0f + (i % kCells ? jitter : 0);
    };
    for (int j = 0; j <= kCells; ++j) {
      for (int i = 0; i <= kCells; ++i) grid[j][i] = {place(i), place(j)};
    }
    glClear(GL_COLOR_BUFFER_BIT);
    for (int j = 0; j < kCells; ++j) {
      glBegin(GL_TRIANGLE_STRIP);
      for (int i = 0; i <= kCells; ++i) {
        // Neighbouring strips take their common corners from the same grid row, so the shared
        // edges have identical coordinates and any gap or double hit is the fill rule's doing.
        glVertex2fv(grid[j][i].data());
        glVertex2fv(grid[j + 1][i].data());
      }
      glEnd();
    }
    EXPECT_THAT(AllReds(), Each(1)) << steps;
  }
}

// The commonest state has its stages fused into one. A stipple without holes brings back the separate stages, which
// must draw the same pixels and depths, whatever the depth function and whether or not depths are written. An offset
// takes some depths past either end of the range, where they are clamped.
TEST_F(SoftwareRaster, TheFusedStageDrawsWhatTheSeparateStagesDraw) {
  constexpr int kWide = 100;  // so that rows are longer than a word of the fragment mask
  Start(UsualFormat(), kWide, kSize);
  GLubyte solid[128];
  std::fill(std::begin(solid), std::end(solid), GLubyte{0xFF});
  glPolygonStipple(solid);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_DEPTH_TEST);

  glEnable(GL_POLYGON_OFFSET_FILL);
  const auto pixelsAndDepths = [&](bool fused, GLenum function, bool writesDepth, float offset, uint32_t seed) {
    // Both runs of a pair get the same seed and so the same triangles.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0, 1), across(-10, kWide + 10);
    // glClear obeys the depth mask, which the previous run may have left off.
    glDepthMask(GL_TRUE);
    // A clear depth in the middle of the range lets both the less and the greater functions pass
    // some fragments and reject others.
    glClearDepth(0.5);
    glClearColor(0.25f, 0.5f, 0.75f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthFunc(function);
    glDepthMask(writesDepth);
    glPolygonOffset(0, offset);
    fused ? glDisable(GL_POLYGON_STIPPLE) : glEnable(GL_POLYGON_STIPPLE);
    glBegin(GL_TRIANGLES);
    for (int vertex = 0; vertex < 3 * 30; ++vertex) {
      glColor4f(unit(random), unit(random), unit(random), unit(random));
      glVertex3f(across(random), unit(random) * (kSize + 20) - 10, unit(random) * 1.2f - 0.1f);
    }
    glEnd();
    // Without this check both runs might take the same stages, and their equality would prove
    // nothing.
    EXPECT_EQ(ctx().pipeline->fusedSpanProc != nullptr, fused);
    std::vector<uint32_t> result;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kWide; ++x) result.insert(result.end(), {Pixel(x, y), Depth(x, y)});
    }
    return result;
  };

  uint32_t seed = 0;
  for (GLenum function = GL_NEVER; function <= GL_ALWAYS; ++function) {
    for (const bool writesDepth : {true, false}) {
      // An offset of 3e6 units is about 0.18 of the 24-bit depth range, so depths above roughly
      // 0.82 are clamped at the far end, and those below 0.18 at the near end with the negative
      // offset.
      for (const float offset : {0.0f, 3e6f, -3e6f}) {
        ++seed;
        EXPECT_EQ(pixelsAndDepths(true, function, writesDepth, offset, seed),
                  pixelsAndDepths(false, function, writesDepth, offset, seed))
            << function << " " << writesDepth << " " << offset;
      }
    }
  }
}

// Each pixel a flat quad of its own colour, through the fused stage and through the separate ones (a stipple without
// holes): every byte of every channel lands in its own place, the lowest and highest included.
TEST_F(SoftwareRaster, EveryChannelsBytesReachTheirPlaceInThePixel) {
  std::mt19937 random(34);
  std::uniform_int_distribution<uint32_t> word;
  std::vector<uint32_t> colours(kSize * kSize);
  for (uint32_t& colour : colours) colour = word(random);
  colours[0] = 0;
  colours[1] = kWhite;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  glShadeModel(GL_FLAT);
  GLubyte solid[128];
  std::fill(std::begin(solid), std::end(solid), GLubyte{0xFF});
  glPolygonStipple(solid);
  for (const bool fused : {true, false}) {
    glClear(GL_COLOR_BUFFER_BIT);
    fused ? glDisable(GL_POLYGON_STIPPLE) : glEnable(GL_POLYGON_STIPPLE);
    for (int y = 0; y < kSize; ++y) {
      glBegin(GL_QUAD_STRIP);
      for (int x = 0; x <= kSize; ++x) {
        // Under flat shading each quad of a strip takes the colour of its last vertex, so the
        // vertices at x carry the colour of pixel x - 1. Those at x = 0 set no quad's colour; max
        // only keeps their index valid.
        const uint32_t colour = colours[y * kSize + std::max(x - 1, 0)];
        // The word holds alpha, red, green and blue from the top byte down: 0x80102030 is red
        // 0x10, green 0x20, blue 0x30 and alpha 0x80.
        glColor4ub(colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF, colour >> 24);
        glVertex2i(x, y);
        glVertex2i(x, y + 1);
      }
      glEnd();
    }
    EXPECT_EQ(ctx().pipeline->fusedSpanProc != nullptr, fused);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) ASSERT_EQ(Pixel(x, y), colours[y * kSize + x]) << fused << " " << x << " " << y;
    }
  }
}

TEST_F(SoftwareRaster, ColourAndDepthAreTakenAtPixelCentres) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  const auto draw = [] {
    glBegin(GL_TRIANGLES);
    glColor3f(0, 0, 0);
    glVertex3f(0, 0, 0);
    glVertex3f(0, kSize, 1);
    glColor3f(1, 0, 0);
    glVertex3f(kSize, 0, 0);
    glEnd();
  };
  draw();
  for (const auto& [x, y] : {std::pair{0, 0}, {20, 3}, {3, 20}}) {
    EXPECT_NEAR(Red(x, y), (x + 0.5) / kSize * 255, 0.51);
    // Depth rises by 0xFFFFFF / 32, about 524288 steps, for each row, so with a tolerance of 1
    // even a tiny shift such as viewportEpsilon has to be taken off. Red changes by only about 8 a
    // pixel and needs no such correction.
    EXPECT_NEAR(Depth(x, y), (y + 0.5 - ctx().limits->viewportEpsilon) / kSize * 0xFFFFFF, 1);
  }
  glShadeModel(GL_FLAT);
  draw();
  // The last vertex is full red and colours the whole triangle, where smooth shading would give
  // about 4 here.
  EXPECT_EQ(Red(0, 0), 255);
}

TEST_F(SoftwareRaster, CullingFollowsTheWindingThatTheApplicationSees) {
  struct Case {
    GLenum frontFace, cullFace;
    bool drawn;
  };
  glEnable(GL_CULL_FACE);
  // Cover winds counter-clockwise as the application sees it, so it is a front face under GL_CCW
  // and a back face under GL_CW.
  for (const Case& c : {Case{GL_CCW, GL_BACK, true},
                        {GL_CCW, GL_FRONT, false},
                        {GL_CW, GL_BACK, false},
                        {GL_CW, GL_FRONT, true},
                        {GL_CCW, GL_FRONT_AND_BACK, false}}) {
    glClear(GL_COLOR_BUFFER_BIT);
    glFrontFace(c.frontFace);
    glCullFace(c.cullFace);
    Cover();
    EXPECT_EQ(LitPixels() != 0, c.drawn) << std::hex << c.frontFace << ' ' << c.cullFace;
  }
}

TEST_F(SoftwareRaster, BackFacesTakeTheBackMaterialOnlyUnderTwoSidedLighting) {
  const GLfloat red[]{1, 0, 0, 1};
  glEnable(GL_LIGHTING);
  glMaterialfv(GL_BACK, GL_EMISSION, red);
  glFrontFace(GL_CW);
  Cover();
  // One-sided lighting uses the front material even on a back face. What remains is the default
  // scene ambient times the default material ambient, 0.2 * 0.2 * 255 = 10; the back material's
  // emission would give 255.
  EXPECT_EQ(Red(5, 5), 10);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
  for (const GLenum model : {GL_SMOOTH, GL_FLAT}) {
    glClear(GL_COLOR_BUFFER_BIT);
    glShadeModel(model);
    Cover();
    EXPECT_EQ(Red(5, 5), 255);
  }
}

TEST_F(SoftwareRaster, OutlinesKeepToEdgeFlagsAndTheProvokingColour) {
  glShadeModel(GL_FLAT);
  const auto draw = [&](GLenum mode) {
    glClear(GL_COLOR_BUFFER_BIT);
    glPolygonMode(GL_FRONT, mode);
    glBegin(GL_TRIANGLES);
    glColor3ub(7, 0, 0);
    glEdgeFlag(GL_TRUE);
    glVertex2f(0.5f, 0.5f);
    glEdgeFlag(GL_FALSE);
    glVertex2f(3.5f, 0.5f);
    glEdgeFlag(GL_TRUE);
    glColor3ub(2, 0, 0);
    glVertex2f(0.5f, 3.5f);
    glEnd();
    return Reds({0, 0, 4, 4});
  };
  // A vertex's edge flag governs the edge that starts there, so the slanted edge from the second
  // vertex is missing. The bottom edge leaves out its last pixel, x = 3, and nothing else draws
  // it. The 2 is the last vertex's red, which flat shading gives to the whole outline.
  EXPECT_EQ(draw(GL_LINE), (Picture{"2...", "2...", "2...", "222."}));
  EXPECT_EQ(draw(GL_POINT), (Picture{"2...", "....", "....", "2..."}));
}

// Clip planes cut an outlined polygon as a whole: the edge that each plane makes across it is drawn whole and once,
// its corners are drawn as points, and the edges and corners left of the polygon's own keep to their edge flags. The
// cuts cross the fan's inner edges, and every corner and cut lies on a pixel centre.
TEST_F(SoftwareRaster, ClipPlanesCutOutlinesWhole) {
  struct Corner {
    float x, y;
    bool edge = true;
  };
  struct Case {
    const char* name;
    GLenum primitive, mode;
    std::vector<Corner> corners;
    std::vector<std::array<GLdouble, 4>> planes;
    Picture expected;
  };
  const std::vector<Corner> octagon{{2.5f, 0.5f}, {5.5f, 0.5f}, {7.5f, 2.5f}, {7.5f, 5.5f},
                                    {5.5f, 7.5f}, {2.5f, 7.5f}, {0.5f, 5.5f}, {0.5f, 2.5f}};
  std::vector<Corner> flagged = octagon;
  // This hides the bottom edge, from corner 0 to 1, and the left edge, from corner 6 to 7.
  flagged[0].edge = flagged[6].edge = false;
  // The planes keep x <= 4.5 and y <= 4.5, so the cuts run through the centres of column 4 and row
  // 4.
  const std::array<GLdouble, 4> leftOfFour{-1, 0, 0, 4.5}, belowFour{0, -1, 0, 4.5};
  const Picture leftHalf{"..111...", ".1..1...", "1...1...", "1...1...",
                         "1...1...", "1...1...", ".1..1...", "..111..."};
  const Picture lowerLeft{"........", "........", "........", "11111...",
                          "1...1...", "1...1...", ".1..1...", "..111..."};
  // The cut along row 4 runs from x = 4 to x = 0 and leaves out its last pixel. The hidden left
  // edge would have drawn that one, so the row reads ".1111..." here but "11111..." in lowerLeft.
  const Picture flaggedEdges{"........", "........", "........", ".1111...",
                             "....1...", "1...1...", ".1..1...", "....1..."};
  // A corner is drawn when the edge that starts at it is: (4, 0) and (4, 4) start the two cuts and
  // (0, 2) has its flag set, while (0, 4) starts what is left of the hidden left edge.
  const Picture flaggedCorners{"........", "........", "........", "....1...",
                               "........", "1.......", "........", "....1..."};
  const Case cases[] = {
      {"one plane", GL_POLYGON, GL_LINE, octagon, {leftOfFour}, leftHalf},
      {"one plane's corners",
       GL_POLYGON,
       GL_POINT,
       octagon,
       {leftOfFour},
       {"..1.1...", "........", "1.......", "........", "........", "1.......", "........", "..1.1..."}},
      {"two planes", GL_POLYGON, GL_LINE, octagon, {leftOfFour, belowFour}, lowerLeft},
      {"edge flags", GL_POLYGON, GL_LINE, flagged, {leftOfFour, belowFour}, flaggedEdges},
      {"edge flags' corners", GL_POLYGON, GL_POINT, flagged, {leftOfFour, belowFour}, flaggedCorners},
      {"a quad across its diagonal",
       GL_QUADS,
       GL_LINE,
       {{0.5f, 0.5f}, {6.5f, 0.5f}, {6.5f, 6.5f}, {0.5f, 6.5f}},
       {leftOfFour},
       {"........", "11111...", "1...1...", "1...1...", "1...1...", "1...1...", "1...1...", "11111..."}},
  };
  CountFragments();
  for (const Case& c : cases) {
    glClear(GL_COLOR_BUFFER_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, c.mode);
    for (size_t i = 0; i < c.planes.size(); ++i) {
      glClipPlane(GL_CLIP_PLANE0 + static_cast<GLenum>(i), c.planes[i].data());
      glEnable(GL_CLIP_PLANE0 + static_cast<GLenum>(i));
    }
    glBegin(c.primitive);
    for (const Corner& corner : c.corners) {
      glEdgeFlag(corner.edge);
      glVertex2f(corner.x, corner.y);
    }
    glEnd();
    glEdgeFlag(GL_TRUE);
    for (size_t i = 0; i < c.planes.size(); ++i) glDisable(GL_CLIP_PLANE0 + static_cast<GLenum>(i));
    EXPECT_EQ(Reds({0, 0, 8, 8}), c.expected) << c.name;
    // The picture shows only the 8 by 8 corner, so this count catches stray pixels elsewhere in
    // the window.
    const int expectedLit = std::accumulate(
        c.expected.begin(), c.expected.end(), 0,
        [](int lit, const std::string& row) { return lit + static_cast<int>(std::ranges::count(row, '1')); });
    EXPECT_EQ(LitPixels(), expectedLit) << c.name << ": pixels lit in the whole window";
  }
}

TEST_F(SoftwareRaster, PolygonOffsetIsAddedOnceAndClamped) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  glEnable(GL_POLYGON_OFFSET_FILL);
  const auto depthsWith = [&](float factor, float units) {
    glPolygonOffset(factor, units);
    // Depth goes from 0 at the left to 1 at the right, a slope of 1/32 a pixel, so factor 2 adds
    // 2/32. At column 31 the sum 31.5/32 + 2/32 passes 1, and at column 0 the difference 0.5/32 -
    // 2/32 falls below 0; both must be clamped.
    Draw(GL_QUADS, {{0, 0, 0}, {kSize, 0, 1}, {kSize, kSize, 1}, {0, kSize, 0}});
    return std::array{Depth(0, 20), Depth(10, 20), Depth(31, 2)};
  };
  const auto plain = depthsWith(0, 0);
  EXPECT_NEAR(depthsWith(0, 100)[1], plain[1] + 100, 2);
  EXPECT_NEAR(depthsWith(2, 0)[1], plain[1] + 2.0 * 0xFFFFFF / kSize, 2);
  EXPECT_EQ(depthsWith(2, 0)[2], 0xFFFFFFu);
  EXPECT_EQ(depthsWith(-2, 0)[0], 0u);
}

TEST_F(SoftwareRaster, OffsetOutlinesAndCornersStayInTheDepthRange) {
  struct Case {
    GLenum mode, offset;
    float units;
    uint32_t depth;
  };
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  for (const Case& c : {Case{GL_LINE, GL_POLYGON_OFFSET_LINE, -1e9f, 0},
                        {GL_LINE, GL_POLYGON_OFFSET_LINE, 1e9f, 0xFFFFFF},
                        {GL_POINT, GL_POLYGON_OFFSET_POINT, -1e9f, 0},
                        {GL_POINT, GL_POLYGON_OFFSET_POINT, 1e9f, 0xFFFFFF},
                        {GL_POINT, GL_POLYGON_OFFSET_POINT, -10, 0x7FFFF5}}) {
    // An untouched pixel would then hold a quarter of the range, which matches none of the
    // expected depths.
    glClearDepth(0.25);
    glClear(GL_DEPTH_BUFFER_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, c.mode);
    glEnable(c.offset);
    glPolygonOffset(0, c.units);
    Draw(GL_TRIANGLES, {{4.5f, 4.5f, 0.5f}, {20.5f, 4.5f, 0.5f}, {4.5f, 20.5f, 0.5f}});
    glDisable(c.offset);
    EXPECT_EQ(Depth(4, 4), c.depth) << std::hex << c.mode << ' ' << c.units;
  }
}

TEST_F(SoftwareRaster, TheStippleIsAnchoredAtTheWindowsLowerLeftCorner) {
  std::array<GLubyte, 128> pattern{};
  pattern[0] = 0xA0;
  pattern[4] = 0x50;
  glPolygonStipple(pattern.data());
  glEnable(GL_POLYGON_STIPPLE);
  glEnable(GL_SCISSOR_TEST);
  glScissor(1, 0, 10, 10);
  Cover();
  // Bits run from the highest at the left: 0xA0 sets columns 0 and 2 of the lowest row, and 0x50
  // columns 1 and 3 of the next. The scissor hides column 0; a pattern anchored to its box would
  // light columns 1 and 3 at the bottom instead.
  EXPECT_EQ(Reds({0, 0, 5, 3}), (Picture{".....", ".#.#.", "..#.."}));
}

TEST_F(SoftwareRaster, SmoothPolygonsWeightEachPixelOnceByItsCoveredArea) {
  glEnable(GL_POLYGON_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glColor4ub(128, 0, 0, 255);
  Draw(GL_QUADS, {{2.5f, 2.25f}, {9, 2.25f}, {9, 8}, {2.5f, 8}});
  // Additive blending makes red 128 times the covered area: half of pixel (2, 5) gives 64, three
  // quarters of (5, 2) gives 96, and the corner's 0.5 * 0.75 gives 48.
  EXPECT_EQ(Red(2, 5), 64);
  EXPECT_EQ(Red(5, 2), 96);
  EXPECT_EQ(Red(2, 2), 48);
  EXPECT_EQ(Red(9, 5), 0);
  // These pixels are split between the quad's two triangles, whose shares must add up to full
  // weight.
  for (int i = 3; i < 8; ++i) EXPECT_EQ(Red(i, 10 - i), 128) << "on the shared diagonal";

  glClear(GL_COLOR_BUFFER_BIT);
  glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
  Draw(GL_TRIANGLES, {{1, 1}, {31, 3}, {11, 4}});
  const std::vector<int> reds = AllReds();
  // The weights add up to the triangle's area, (30 * 3 - 2 * 10) / 2 = 35 pixels.
  EXPECT_NEAR(std::reduce(reds.begin(), reds.end()) / 128.0, 35.0, 0.5);
}

TEST_F(SoftwareRaster, RunsLongerThanASpanAreSplit) {
  constexpr int kWidth = 4000;
  Start(UsualFormat(), kWidth, 2);
  gl::SwVertex a{}, b{}, c{};
  const auto place = [](gl::SwVertex& vertex, float x, float y, float red) {
    // Rows of win count down from the top, so in a window two rows high y = 1.5 is the row that
    // Red calls 0, and y = 0.5 the one it calls 1.
    vertex.win = {gl::kWindowOrigin + x, gl::kWindowOrigin + y};
    vertex.frontColor = {red, 0, 0, 1};
  };
  glClear(GL_COLOR_BUFFER_BIT);
  place(a, 0, 1.5f, 0);
  place(b, kWidth, 1.5f, 1);
  gl::SwRenderLine(ctx(), a, b);
  // The colour must carry on correctly from one piece of the run to the next: 3000.5 / 4000 * 255
  // is about 191.
  EXPECT_NEAR(Red(3000, 0), 191, 1);

  place(a, 0, 0, 0);
  place(b, 2 * kWidth, 0, 1);
  place(c, 0, 2, 0);
  gl::SwFillTriangle(ctx(), a, b, c);
  // The triangle is twice as wide as the window, so its run is also cut at the right edge, yet red
  // keeps the full slope: 3999.5 / 8000 * 255 is about 127.
  EXPECT_NEAR(Red(3999, 1), 127, 1);
}

// The buffers are exact heap blocks, so the address sanitiser sees any stray write.
TEST_F(SoftwareRaster, NoCoordinateReachesOutsideTheScissorBox) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  glEnable(GL_STENCIL_TEST);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, kSize - 1, kSize - 1);
  glPointSize(9);
  glLineWidth(3);
  glClear(GL_COLOR_BUFFER_BIT);

  constexpr float kNear = gl::kWindowOrigin;
  // The values lie left of the window, on its edge, inside it, just past its 32 pixels and far
  // outside, with a tiny negative, a huge, an infinite and an undefined number for conversions and
  // divisions to meet.
  constexpr std::array kValues{kNear - 3, kNear, kNear + 9.3f, kNear + 33, kNear + 5000, -1e-30f, 1e9f, INFINITY, NAN};
  std::mt19937 random(2);
  for (int i = 0; i < 150; ++i) {
    std::array<gl::SwVertex, 3> v{};
    for (gl::SwVertex& vertex : v) {
      for (float& value : vertex.win) value = kValues[random() % kValues.size()];
      vertex.frontColor = {1, 1, 1, 1};
    }
    gl::SwFillTriangle(ctx(), v[0], v[1], v[2]);
    gl::SwFillSmoothPolygon(ctx(), v[0], v[1], v[2]);
    gl::SwRenderLine(ctx(), v[0], v[1]);
    gl::SwRenderSmoothLine(ctx(), v[0], v[1]);
    ctx().pipeline->PointProc(ctx(), v[2]);
  }
  // If every shape were rejected, the check below would pass without testing anything.
  EXPECT_GT(LitPixels(), 0);
  // The top row and last column belong to the buffer but not to the scissor box, so a write there
  // is one that the sanitiser cannot see.
  for (int i = 0; i < kSize; ++i) EXPECT_EQ(Pixel(i, kSize - 1) | Pixel(kSize - 1, i), 0u);
}

}  // namespace
}  // namespace zrv::test
