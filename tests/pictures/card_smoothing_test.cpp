// The third generation's card draws smooth points and lines, and the outlines of polygons drawn as lines, through the
// pattern texture that its layer binds to a spare unit. GL leaves the way a smooth primitive's coverage is found to
// the implementation: what it asks is that each pixel's alpha be the share of the pixel that the primitive's region
// covers. The card's pictures are held to that share, counted here on a fine grid, and not to the software
// rasteriser's samples, which are another way of finding it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

constexpr int kSide = 64;
constexpr WindowArea kArea = {40, 30, kSide, kSide};

// The region of a smooth primitive in window coordinates: whether a point of the window lies inside it.
using Region = std::function<bool(double x, double y)>;

// A disc of the point's size about its centre.
Region Disc(double cx, double cy, double size) {
  return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) < size * size / 4; };
}

// The rectangle of the line's width along the segment, which ends square at its two ends.
Region Band(double ax, double ay, double bx, double by, double width) {
  const double length = std::hypot(bx - ax, by - ay);
  const double ux = (bx - ax) / length, uy = (by - ay) / length;
  return [=](double x, double y) {
    const double along = (x - ax) * ux + (y - ay) * uy;
    const double across = (y - ay) * ux - (x - ax) * uy;
    return along >= 0 && along < length && std::fabs(across) < width / 2;
  };
}

// The share of the pixel whose lower left corner is (x, y) that `region` covers, counted on 64 by 64 samples: a
// straight edge across the pixel moves it by at most one column of them, 1/64.
double CoveredShare(const Region& region, int x, int y) {
  constexpr int kSamples = 64;
  int inside = 0;
  for (int j = 0; j < kSamples; ++j) {
    for (int i = 0; i < kSamples; ++i) {
      inside += region(x + (i + 0.5) / kSamples, y + (j + 0.5) / kSamples);
    }
  }
  return static_cast<double>(inside) / (kSamples * kSamples);
}

// How far a pixel's alpha may lie from its covered share. The card ramps a point's edge and a line's sides linearly
// over one pixel by the distance from the point's centre or the line's axis, the usual approximation of the area:
// against the exact area it is furthest out where the edge bends most within a pixel, at a point of one pixel (the
// disc covers pi / 4 of the pixel under its centre, the ramp gives nearly all of it), and a little across the corners
// of straight edges at a slant (0.04). The nicest hint widens the ramp to two pixels, which moves a pixel on the
// edge of a point or line by up to an eighth. The disc and the profile stand in texels, and the alpha in steps of
// 1/255: a few hundredths more at most. Measured here at worst 0.17, away from a line's ends.
constexpr double kPixelApart = 0.25;
// A line's ends are square and lie where GL puts them, but the card covers a pixel there wholly or not at all, by
// whether its centre lies inside the segment: such a pixel may lie its whole share out, half a pixel where an end
// crosses its middle, with the 1/64 by which the count of its share may be out.
constexpr double kEndPixelApart = 0.5 + 1.0 / 64;
// The light of a whole primitive, the sum of its pixels' alphas, against the area of its region: a share of it, or
// for the smallest points, whose pixels all lie on the edge, half a pixel's light.
constexpr double kAreaApart = 0.15;
constexpr double kSmallAreaApart = 0.5;

struct Shape {
  std::string name;
  GLenum enable;
  float size;  // of the point, or the line's width
  GLenum hint;
  std::array<double, 4> at;  // the point's centre, or the line's two ends
  // Where set, a triangle with these corners drawn as its outline, each edge a smooth line of the width.
  std::vector<std::array<double, 2>> outline{};

  // The segments that the shape's lines run along: the line's, or the outline's edges.
  std::vector<std::array<double, 4>> Segments() const {
    if (outline.empty()) return {at};
    std::vector<std::array<double, 4>> edges;
    for (size_t i = 0; i < outline.size(); ++i) {
      const auto& [ax, ay] = outline[i];
      const auto& [bx, by] = outline[(i + 1) % outline.size()];
      edges.push_back({ax, ay, bx, by});
    }
    return edges;
  }
};

// The red channel of the picture at window pixel (x, y), with y counted up from the window's bottom.
double AlphaAt(const sim::Image& picture, int x, int y) {
  return static_cast<double>(picture.At(x, picture.height - 1 - y) >> 16 & 0xFF) / 255.0;
}

class CardSmoothing : public TwoRoads, public ::testing::WithParamInterface<Shape> {
 protected:
  CardSmoothing() : TwoRoads(kArea, sim::Generation::kG3) {}

  // One white primitive added to black by its alpha: each pixel's red is then its alpha.
  static void Draw(const Shape& shape) {
    glViewport(0, 0, kSide, kSide);
    SpanTheViewport(kSide, kSide);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(shape.enable);
    glColor4f(1, 1, 1, 1);
    if (shape.enable == GL_POINT_SMOOTH) {
      glHint(GL_POINT_SMOOTH_HINT, shape.hint);
      glPointSize(shape.size);
      glBegin(GL_POINTS);
      glVertex2d(shape.at[0], shape.at[1]);
    } else if (!shape.outline.empty()) {
      glHint(GL_LINE_SMOOTH_HINT, shape.hint);
      glLineWidth(shape.size);
      glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
      glBegin(GL_TRIANGLES);
      for (const auto& [x, y] : shape.outline) glVertex2d(x, y);
    } else {
      glHint(GL_LINE_SMOOTH_HINT, shape.hint);
      glLineWidth(shape.size);
      glBegin(GL_LINES);
      glVertex2d(shape.at[0], shape.at[1]);
      glVertex2d(shape.at[2], shape.at[3]);
    }
    glEnd();
  }
};

// Each line of an outline is blended by itself: a pixel that two edges cover takes both shares, up to full light. At a
// corner two square ends cross, each of which may be out by its own allowance, so those pixels count in the light only.
TEST_P(CardSmoothing, EachPixelsAlphaIsTheShareOfItThatThePrimitiveCovers) {
  const Shape shape = GetParam();
  const bool point = shape.enable == GL_POINT_SMOOTH;
  std::vector<Region> regions;
  if (point) {
    regions.push_back(Disc(shape.at[0], shape.at[1], shape.size));
  } else {
    for (const auto& [ax, ay, bx, by] : shape.Segments()) regions.push_back(Band(ax, ay, bx, by, shape.size));
  }
  const sim::Image picture = Picture(true, [&](int, int) { Draw(shape); });
  EXPECT_GT(programDraws_, 0u) << "the card drew none of it";
  double light = 0, area = 0, worst = 0;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      double share = 0;
      for (const Region& region : regions) share += CoveredShare(region, x, y);
      share = std::min(share, 1.0);
      const double alpha = AlphaAt(picture, x, y);
      light += alpha;
      area += share;
      // Within half a pixel of a line's end, along it.
      const auto nearEnd = [&](double ex, double ey) {
        return std::hypot(x + 0.5 - ex, y + 0.5 - ey) < shape.size / 2 + 1;
      };
      int ends = 0;
      if (!point) {
        for (const auto& [ax, ay, bx, by] : shape.Segments()) ends += nearEnd(ax, ay) + nearEnd(bx, by);
      }
      if (ends > 1) continue;
      const double apart = std::fabs(alpha - share);
      if (ends == 0) worst = std::max(worst, apart);
      EXPECT_LE(apart, ends == 1 ? kEndPixelApart : kPixelApart)
          << "at " << x << ", " << y << ": alpha " << alpha << ", covered " << share;
    }
  }
  EXPECT_NEAR(light, area, std::max(kAreaApart * area, kSmallAreaApart));
  RecordProperty("worst", std::to_string(worst));
}

INSTANTIATE_TEST_SUITE_P(
    G3, CardSmoothing,
    ::testing::Values(
        Shape{"PointOfOneOnAPixelCentre", GL_POINT_SMOOTH, 1, GL_DONT_CARE, {20.5, 20.5}},
        Shape{"PointOfOneOnACorner", GL_POINT_SMOOTH, 1, GL_DONT_CARE, {20, 20}},
        Shape{"PointOfTwo", GL_POINT_SMOOTH, 2, GL_DONT_CARE, {20.3, 31.7}},
        Shape{"PointOfOneAndThreeQuarters", GL_POINT_SMOOTH, 1.75f, GL_DONT_CARE, {40.5, 21.25}},
        Shape{"PointOfThreeAndAHalf", GL_POINT_SMOOTH, 3.5f, GL_DONT_CARE, {30.25, 30.5}},
        Shape{"PointOfSix", GL_POINT_SMOOTH, 6, GL_DONT_CARE, {32, 32}},
        Shape{"PointOfTenNicest", GL_POINT_SMOOTH, 10, GL_NICEST, {32.4, 31.1}},
        Shape{"PointOfTheLargestSize", GL_POINT_SMOOTH, 64, GL_NICEST, {32.3, 32.6}},
        Shape{"PointOfFourNicest", GL_POINT_SMOOTH, 4, GL_NICEST, {20.5, 40}},
        Shape{"LineAcross", GL_LINE_SMOOTH, 1, GL_DONT_CARE, {6, 20.5, 58, 20.5}},
        Shape{"LineBetweenRows", GL_LINE_SMOOTH, 1, GL_DONT_CARE, {6, 20, 58, 20}},
        Shape{"LineAtASlant", GL_LINE_SMOOTH, 1, GL_DONT_CARE, {6, 10, 58, 40}},
        Shape{"LineOfTwoUp", GL_LINE_SMOOTH, 2, GL_DONT_CARE, {30.3, 5, 30.3, 60}},
        Shape{"LineOfThreeDiagonal", GL_LINE_SMOOTH, 3, GL_DONT_CARE, {8, 8, 56, 56}},
        Shape{"LineOfOneAndThreeQuarters", GL_LINE_SMOOTH, 1.75f, GL_DONT_CARE, {10, 6, 40, 58}},
        Shape{"LineOfTwoAndAHalfNicest", GL_LINE_SMOOTH, 2.5f, GL_NICEST, {6, 50, 58, 12}},
        Shape{"LineOfOneAndAHalfNicest", GL_LINE_SMOOTH, 1.5f, GL_NICEST, {6, 50, 58, 12}},
        Shape{"OutlineOfATriangle", GL_LINE_SMOOTH, 2, GL_DONT_CARE, {}, {{8.25, 6.5}, {56.5, 19.25}, {30.75, 58.5}}},
        Shape{"OutlineOfATriangleNicest",
              GL_LINE_SMOOTH,
              1.5f,
              GL_NICEST,
              {},
              {{10.5, 52.3}, {14.2, 8.6}, {57.1, 33.4}}}),
    [](const auto& info) { return info.param.name; });

// The first two generations' cards smooth a polygon's edges by a coverage of their own, which the software road's
// samples do not match; they are held to GL's rule like the third generation's points and lines. A polygon's edges
// are straight, so a pixel's alpha may lie from its share by what a linear ramp across an edge gives at a slant and
// at a corner, where two ramps meet.
constexpr double kPolygonPixelApart = 0.25;

// The convex polygon of `corners`, counter-clockwise.
Region ConvexPolygon(std::vector<std::array<double, 2>> corners) {
  return [corners = std::move(corners)](double x, double y) {
    for (size_t i = 0; i < corners.size(); ++i) {
      const auto& [ax, ay] = corners[i];
      const auto& [bx, by] = corners[(i + 1) % corners.size()];
      if ((bx - ax) * (y - ay) - (by - ay) * (x - ax) < 0) return false;
    }
    return true;
  };
}

struct SmoothPolygon {
  std::string name;
  sim::Generation generation;
  std::vector<std::array<double, 2>> corners;  // counter-clockwise
};

class CardPolygonSmoothing : public TwoRoads, public ::testing::WithParamInterface<SmoothPolygon> {
 protected:
  CardPolygonSmoothing() : TwoRoads(kArea, GetParam().generation) {}
};

TEST_P(CardPolygonSmoothing, EachPixelsAlphaIsTheShareOfItThatThePolygonCovers) {
  const SmoothPolygon& polygon = GetParam();
  const Region region = ConvexPolygon(polygon.corners);
  const sim::Image picture = Picture(true, [&](int, int) {
    glViewport(0, 0, kSide, kSide);
    SpanTheViewport(kSide, kSide);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_POLYGON_SMOOTH);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_POLYGON);
    for (const auto& [x, y] : polygon.corners) glVertex2d(x, y);
    glEnd();
  });
  EXPECT_GT(programDraws_, 0u) << "the card drew none of it";
  double light = 0, area = 0, worst = 0;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const double share = CoveredShare(region, x, y), alpha = AlphaAt(picture, x, y);
      light += alpha;
      area += share;
      worst = std::max(worst, std::fabs(alpha - share));
      EXPECT_LE(std::fabs(alpha - share), kPolygonPixelApart)
          << "at " << x << ", " << y << ": alpha " << alpha << ", covered " << share;
    }
  }
  EXPECT_NEAR(light, area, kAreaApart * area);
  RecordProperty("worst", std::to_string(worst));
}

INSTANTIATE_TEST_SUITE_P(
    FirstTwo, CardPolygonSmoothing,
    ::testing::Values(
        SmoothPolygon{"SquareOnPixelsG1", sim::Generation::kG1, {{10, 10}, {40, 10}, {40, 40}, {10, 40}}},
        SmoothPolygon{
            "SquareOnFractionsG1", sim::Generation::kG1, {{10.3, 9.6}, {40.75, 9.6}, {40.75, 41.2}, {10.3, 41.2}}},
        SmoothPolygon{"TriangleAtASlantG1", sim::Generation::kG1, {{6.2, 8.7}, {57.4, 20.1}, {25.3, 55.8}}},
        SmoothPolygon{"SliverG1", sim::Generation::kG1, {{4.5, 30.2}, {60.1, 33.7}, {4.5, 31.4}}},
        SmoothPolygon{"SquareOnPixelsG2", sim::Generation::kG2, {{10, 10}, {40, 10}, {40, 40}, {10, 40}}},
        SmoothPolygon{
            "SquareOnFractionsG2", sim::Generation::kG2, {{10.3, 9.6}, {40.75, 9.6}, {40.75, 41.2}, {10.3, 41.2}}},
        SmoothPolygon{"TriangleAtASlantG2", sim::Generation::kG2, {{6.2, 8.7}, {57.4, 20.1}, {25.3, 55.8}}},
        SmoothPolygon{"SliverG2", sim::Generation::kG2, {{4.5, 30.2}, {60.1, 33.7}, {4.5, 31.4}}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zrv::test
