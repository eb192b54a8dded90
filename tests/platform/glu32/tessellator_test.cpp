// The tessellator through its callbacks: which triangles and outlines a program is handed for its contours.
#include <GL/glu.h>
#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace zrv::test {
namespace {

using testing::ElementsAre;
using Point = std::array<double, 3>;
using Path = std::vector<Point>;

// Everything the callbacks were told, in order.
struct Record {
  // One entry for each begin, so begins[i] is the type of primitives[i].
  std::vector<GLenum> begins;
  std::vector<GLenum> errors;
  std::vector<std::vector<const Point*>> primitives;  // The vertices between each begin and end.
  // This list runs on across primitives, so with triangles alone the flag of corner c in triangle
  // t is at t * 3 + c.
  std::vector<bool> flags;                            // Beside each vertex, the edge flag in force.
  // Empty until the flag callback first speaks. Vertices before that count as flagged, which is
  // the state GLU starts from.
  std::optional<bool> flag;
  int ends = 0;
  int flagCalls = 0;
};

// What is reported before any polygon has given its data.
Record unattached;

// Errors reported before a polygon has begun come with null data and land in the shared record.
// All other reports go to the record given to gluTessBeginPolygon.
Record& Of(void* data) { return data != nullptr ? *static_cast<Record*>(data) : unattached; }

void Begin(GLenum type, void* data) {
  Of(data).begins.push_back(type);
  Of(data).primitives.emplace_back();
}
void Vertex(void* vertex, void* data) {
  // A begin must have come first, since it is what adds the list that back() refers to. The
  // pointer is the one passed as vertex data and is stored without being read.
  Of(data).primitives.back().push_back(static_cast<const Point*>(vertex));
  Of(data).flags.push_back(Of(data).flag.value_or(true));
}
void End(void* data) { ++Of(data).ends; }
void Error(GLenum code, void* data) { Of(data).errors.push_back(code); }
void Flag(GLboolean flag, void* data) {
  Of(data).flag = flag != GL_FALSE;
  ++Of(data).flagCalls;
}

template <typename Function>
void (*Callback(Function* function))() {
  // GLU takes every callback as a function without parameters and picks the real signature by the
  // name it is registered under. The name and the function must therefore match, because the
  // compiler no longer checks them.
  return reinterpret_cast<void (*)()>(function);
}

// The fixture feeds contours to one tessellator and gathers what the callbacks say in record. It
// registers no combine callback, so crossing edges cannot be resolved by a new vertex, and no edge
// flag callback, which the test that needs it adds. Properties and the normal stay set from one
// polygon to the next.
class Tessellator : public testing::Test {
 protected:
  Tessellator() : tess_(gluNewTess(), gluDeleteTess) {
    gluTessCallback(tess(), GLU_TESS_BEGIN_DATA, Callback(Begin));
    gluTessCallback(tess(), GLU_TESS_VERTEX_DATA, Callback(Vertex));
    gluTessCallback(tess(), GLU_TESS_END_DATA, Callback(End));
    gluTessCallback(tess(), GLU_TESS_ERROR_DATA, Callback(Error));
  }

  GLUtesselator* tess() { return tess_.get(); }

  // The points live as long as the test, so that the callbacks' pointers stay good.
  void Contour(const Path& path) {
    gluTessBeginContour(tess());
    for (const Point& point : path) {
      // A deque does not move its elements when it grows at the end, so earlier pointers stay
      // valid. In a vector they would dangle as soon as it had to grow.
      Point& kept = points_.emplace_back(point);
      // The same point serves as coordinates and as vertex data, so the callbacks give back
      // exactly the vertices that went in.
      gluTessVertex(tess(), kept.data(), &kept);
    }
    gluTessEndContour(tess());
  }

  Record& Polygon(const std::vector<Path>& contours) {
    // Results are added to the record, so a test that draws several polygons must reset it between
    // them or the coverage of all would be summed.
    gluTessBeginPolygon(tess(), &record);
    for (const Path& path : contours) Contour(path);
    gluTessEndPolygon(tess());
    return record;
  }

  void Rule(GLenum rule) { gluTessProperty(tess(), GLU_TESS_WINDING_RULE, rule); }

  std::vector<std::array<const Point*, 3>> Triangles() const {
    std::vector<std::array<const Point*, 3>> triangles;
    for (size_t i = 0; i < record.begins.size(); ++i) {
      // The corners are read in threes, which would be wrong for a fan or a strip, so any other
      // type fails the test here.
      EXPECT_EQ(record.begins[i], GLenum{GL_TRIANGLES});
      const auto& v = record.primitives[i];
      EXPECT_EQ(v.size() % 3, 0u);
      for (size_t k = 0; k + 2 < v.size(); k += 3) triangles.push_back({v[k], v[k + 1], v[k + 2]});
    }
    return triangles;
  }

  // How many triangles cover each of a grid of points, none of which lies on an edge of the shapes below.
  std::vector<int> Coverage(double size = 4) const {
    std::vector<int> counts;
    const auto triangles = Triangles();
    // The step of 0.125 gives 32 by 32 points over a size of 4. The odd starting values keep them
    // off the edges. Inside() has to walk the same grid in the same order, as the two results are
    // compared entry by entry.
    for (double y = 0.0371; y < size; y += 0.125) {
      for (double x = 0.0527; x < size; x += 0.125) {
        int count = 0;
        for (const auto& t : triangles) {
          // Twice the signed area of a, b and the grid point, positive when the point lies left of
          // the edge from a to b.
          const auto side = [&](const Point* a, const Point* b) {
            return ((*b)[0] - (*a)[0]) * (y - (*a)[1]) - ((*b)[1] - (*a)[1]) * (x - (*a)[0]);
          };
          const double ab = side(t[0], t[1]), bc = side(t[1], t[2]), ca = side(t[2], t[0]);
          // A triangle counts whichever way it turns. An overlap therefore shows as 2 and a gap as
          // 0, where Inside() expects 1.
          count += (ab > 0 && bc > 0 && ca > 0) || (ab < 0 && bc < 0 && ca < 0);
        }
        counts.push_back(count);
      }
    }
    return counts;
  }

  // The share of the grid of Coverage() that a path of straight edges holds.
  static std::vector<int> Inside(const std::vector<Path>& filled, const std::vector<Path>& holes = {},
                                 double size = 4) {
    const auto contains = [](const Path& path, double x, double y) {
      bool inside = false;
      for (size_t i = 0; i < path.size(); ++i) {
        const Point& a = path[i];
        const Point& b = path[(i + 1) % path.size()];
        // A ray towards +x flips the answer at each edge it meets. Comparing both ends with the
        // same strict test counts a corner shared by two edges correctly, and it skips level
        // edges, for which the division would be by zero.
        if ((a[1] > y) != (b[1] > y) && x < a[0] + (y - a[1]) * (b[0] - a[0]) / (b[1] - a[1])) inside = !inside;
      }
      return inside;
    };
    std::vector<int> counts;
    for (double y = 0.0371; y < size; y += 0.125) {
      for (double x = 0.0527; x < size; x += 0.125) {
        const bool in = std::ranges::any_of(filled, [&](const Path& p) { return contains(p, x, y); });
        const bool out = std::ranges::any_of(holes, [&](const Path& p) { return contains(p, x, y); });
        // Holes are taken away last, so a shape within a hole cannot be described in one call and
        // has to be added by the caller.
        counts.push_back(in && !out);
      }
    }
    return counts;
  }

  Record record;

 private:
  std::unique_ptr<GLUtesselator, void (*)(GLUtesselator*)> tess_;
  std::deque<Point> points_;
};

Path Reversed(Path path) { return {path.rbegin(), path.rend()}; }

// Both squares run counterclockwise seen from +z. Used together as they stand they wind the same
// way, and a test reverses one of them where the direction matters.
const Path kSquare = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
const Path kHole = {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}};
// A comb with three teeth, every one of whose corners but the outer ones is reflex or flat.
const Path kComb = {{0, 0, 0},   {4, 0, 0},   {4, 4, 0},   {3.5, 4, 0}, {3.5, 1, 0}, {2.5, 1, 0}, {2.5, 4, 0},
                    {1.5, 4, 0}, {1.5, 1, 0}, {0.5, 1, 0}, {0.5, 4, 0}, {0, 4, 0},   {0, 2, 0}};

TEST_F(Tessellator, AConvexPolygonBecomesTrianglesOfItsOwnVerticesThatTurnLikeIt) {
  Polygon({kSquare});
  EXPECT_THAT(record.errors, ElementsAre());
  EXPECT_THAT(record.begins, ElementsAre(GLenum{GL_TRIANGLES}));
  EXPECT_EQ(record.ends, 1);
  EXPECT_EQ(Triangles().size(), 2u);
  EXPECT_EQ(Coverage(), Inside({kSquare}));
}

TEST_F(Tessellator, AConcavePolygonIsCoveredOnceEverywhereAndNowhereElse) {
  Polygon({kComb});
  EXPECT_THAT(record.errors, ElementsAre());
  // A simple outline of n corners splits into n - 2 triangles, here 13 - 2 = 11. The flat corner
  // at (0, 2) is among them, so it may not be dropped.
  EXPECT_EQ(Triangles().size(), kComb.size() - 2);
  EXPECT_EQ(Coverage(), Inside({kComb}));
}

TEST_F(Tessellator, AStarOfManyPointsIsCoveredOnce) {
  Path star;
  for (int i = 0; i < 40; ++i) {
    // The radius switches between 1.9 and 0.7 round the centre (2, 2), so every second corner is
    // reflex and the star stays within the grid.
    const double angle = i * std::numbers::pi / 20, radius = i % 2 == 0 ? 1.9 : 0.7;
    star.push_back({2 + radius * std::cos(angle), 2 + radius * std::sin(angle), 0});
  }
  Polygon({star});
  EXPECT_EQ(Triangles().size(), star.size() - 2);
  EXPECT_EQ(Coverage(), Inside({star}));
}

// A ring of random radii round one centre cannot cross itself, nor another inside the nearest reach of its edges.
Path RandomStar(std::mt19937& random, int corners, double least, double most, double turn) {
  std::uniform_real_distribution<double> radius(least, most);
  Path star;
  for (int i = 0; i < corners; ++i) {
    // The angles rise in equal steps of at most 120 degrees, and only the radius is random.
    const double angle = turn + i * 2 * std::numbers::pi / corners;
    const double r = radius(random);
    star.push_back({2 + r * std::cos(angle), 2 + r * std::sin(angle), 0});
  }
  return star;
}

TEST_F(Tessellator, RandomStarsWithRandomHolesAreCoveredOnce) {
  // A fixed seed repeats the same shapes on every run, so a failing round can be run again.
  std::mt19937 random(17);
  std::uniform_int_distribution<int> corners(3, 60);
  std::uniform_real_distribution<double> turn(0, 1);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    // The number of corners is kept because it decides how far in the edges of the outer star can
    // reach.
    const int outerCorners = corners(random);
    const Path outer = RandomStar(random, outerCorners, 1.2, 1.95, turn(random));
    // An edge between two neighbours at radius 1.2 or more comes no closer to the centre than 1.2
    // * cos(pi / n). For a triangle that is 0.6, and the margin leaves 0.55 as the largest radius
    // of a hole.
    const double within = 1.2 * std::cos(std::numbers::pi / outerCorners) - 0.05;
    std::vector<Path> contours = {outer};
    // Every third round goes without a hole, and the list of holes expected below is then empty.
    if (round % 3 != 0) contours.push_back(Reversed(RandomStar(random, corners(random), 0.2, within, turn(random))));
    record = {};
    Polygon(contours);
    EXPECT_THAT(record.errors, ElementsAre());
    EXPECT_EQ(Coverage(), Inside({outer}, {contours.begin() + 1, contours.end()}));
  }
}

TEST_F(Tessellator, ClockwiseContoursComeOutCounterClockwiseAboutTheNormal) {
  gluTessNormal(tess(), 0, 0, -1);
  Polygon({kComb});
  for (const auto& t : Triangles()) {
    // The comb turns counterclockwise about +z and so clockwise about the given normal. Triangles
    // that turn counterclockwise about -z have a negative area in x and y.
    const double turn =
        ((*t[1])[0] - (*t[0])[0]) * ((*t[2])[1] - (*t[0])[1]) - ((*t[1])[1] - (*t[0])[1]) * ((*t[2])[0] - (*t[0])[0]);
    EXPECT_LT(turn, 0);
  }
}

// One winding rule with one direction of the comb. With the normal on +z the comb winds once
// positively as written and once negatively when clockwise.
struct WindingCase {
  GLenum rule;
  bool normalGiven;
  bool clockwise;
  bool filled;
};

TEST_F(Tessellator, EachWindingRuleFillsASingleContourByTheWayItTurns) {
  const WindingCase cases[] = {
      {GLU_TESS_WINDING_ODD, true, false, true},
      {GLU_TESS_WINDING_ODD, true, true, true},
      {GLU_TESS_WINDING_NONZERO, true, false, true},
      {GLU_TESS_WINDING_NONZERO, true, true, true},
      {GLU_TESS_WINDING_POSITIVE, true, false, true},
      {GLU_TESS_WINDING_POSITIVE, true, true, false},
      {GLU_TESS_WINDING_NEGATIVE, true, false, false},
      {GLU_TESS_WINDING_NEGATIVE, true, true, true},
      {GLU_TESS_WINDING_ABS_GEQ_TWO, true, false, false},
      {GLU_TESS_WINDING_ABS_GEQ_TWO, true, true, false},
      // Without a normal, the one worked out makes any single contour turn positively.
      {GLU_TESS_WINDING_POSITIVE, false, true, true},
      {GLU_TESS_WINDING_NEGATIVE, false, false, false},
  };
  for (const WindingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "rule " << c.rule << (c.clockwise ? ", clockwise" : "")
                                    << (c.normalGiven ? ", normal +z" : ""));
    record = {};
    // A normal of zero asks GLU to work one out from the contours again. It has to be set each
    // time, as the value from the case before would otherwise remain.
    gluTessNormal(tess(), 0, 0, c.normalGiven ? 1 : 0);
    Rule(c.rule);
    Polygon({c.clockwise ? Reversed(kComb) : kComb});
    EXPECT_THAT(record.errors, ElementsAre());
    // An empty list of shapes gives zeros over the whole grid, which is what a rule that fills
    // nothing must match.
    EXPECT_EQ(Coverage(), c.filled ? Inside({kComb}) : Inside({}));
  }
}

TEST_F(Tessellator, NestedContoursFillByTheirWindingNumbers) {
  struct Case {
    GLenum rule;
    bool holeTurnsBack;
    std::vector<int> expected;
  };
  // The square alone winds once. Within the hole the number is 2 if both turn the same way and 0
  // if the hole turns back. Odd therefore leaves the hole open in both cases, nonzero only when it
  // turns back, and the last rule fills nothing but the hole.
  const Case cases[] = {
      {GLU_TESS_WINDING_ODD, false, Inside({kSquare}, {kHole})},
      {GLU_TESS_WINDING_ODD, true, Inside({kSquare}, {kHole})},
      {GLU_TESS_WINDING_NONZERO, false, Inside({kSquare})},
      {GLU_TESS_WINDING_NONZERO, true, Inside({kSquare}, {kHole})},
      {GLU_TESS_WINDING_ABS_GEQ_TWO, false, Inside({kHole})},
  };
  // With the normal fixed, the signs of the winding numbers follow the contours as given and not a
  // normal derived from them.
  gluTessNormal(tess(), 0, 0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rule " << c.rule << (c.holeTurnsBack ? ", hole clockwise" : ""));
    record = {};
    Rule(c.rule);
    Polygon({kSquare, c.holeTurnsBack ? Reversed(kHole) : kHole});
    EXPECT_THAT(record.errors, ElementsAre());
    EXPECT_EQ(Coverage(), c.expected);
  }
}

TEST_F(Tessellator, SeveralHolesAndAnIslandInAHole) {
  const Path left = {{0.5, 0.5, 0}, {1.5, 0.5, 0}, {1.5, 3.5, 0}, {0.5, 3.5, 0}};
  const Path right = {{2, 0.5, 0}, {3.5, 0.5, 0}, {3.5, 3.5, 0}, {2, 3.5, 0}};
  const Path island = {{2.5, 1.5, 0}, {3, 1.5, 0}, {3, 2.5, 0}, {2.5, 2.5, 0}};
  // Under the odd rule only the depth matters: 1 in the square, 2 in the holes and 3 on the
  // island. One hole is reversed, and the island comes before the hole round it, since neither
  // direction nor order may change the result.
  Polygon({kSquare, left, island, Reversed(right)});
  EXPECT_THAT(record.errors, ElementsAre());
  std::vector<int> expected = Inside({kSquare}, {left, right});
  const std::vector<int> islandCells = Inside({island});
  for (size_t i = 0; i < expected.size(); ++i) expected[i] |= islandCells[i];
  EXPECT_EQ(Coverage(), expected);
}

TEST_F(Tessellator, HolesThatPointAtACornerOrLineUpWithEachOther) {
  const Path outer = {{0, 0, 0}, {3, 0, 0}, {4, 2, 0}, {3, 4, 0}, {0, 4, 0}};
  // The right tip at (3, 2) lies level with the outer corner at (4, 2), so the shortest way out of
  // the hole leads straight to a vertex.
  const Path diamond = {{2, 1, 0}, {3, 2, 0}, {2, 3, 0}, {1, 2, 0}};
  Polygon({outer, diamond});
  EXPECT_EQ(Coverage(), Inside({outer}, {diamond}));

  // Two holes with the same rightmost x, one above the other, beside an outer corner at their height.
  const Path upper = {{2, 2.5, 0}, {3, 2.5, 0}, {3, 3.5, 0}, {2, 3.5, 0}};
  const Path lower = {{2, 0.5, 0}, {3, 0.5, 0}, {3, 2, 0}, {2, 2, 0}};
  // Coverage() reads every triangle in the record, so those of the diamond have to go first.
  record = {};
  Polygon({outer, Reversed(upper), lower});
  EXPECT_THAT(record.errors, ElementsAre());
  EXPECT_EQ(Coverage(), Inside({outer}, {upper, lower}));
}

TEST_F(Tessellator, EdgeFlagsMarkTheEdgesOfTheRegionAndNoDiagonal) {
  gluTessCallback(tess(), GLU_TESS_EDGE_FLAG_DATA, Callback(Flag));
  Polygon({kSquare, kHole});
  const auto triangles = Triangles();
  int flagged = 0;
  for (size_t t = 0; t < triangles.size(); ++t) {
    for (int corner = 0; corner < 3; ++corner) {
      // The flag belongs to the edge that starts at this corner and runs to the next one of the
      // same triangle.
      if (!record.flags[t * 3 + corner]) continue;
      ++flagged;
      const Point& from = *triangles[t][corner];
      const Point& to = *triangles[t][(corner + 1) % 3];
      // Every edge of both squares is axis-aligned, unlike any diagonal between them.
      EXPECT_TRUE(from[0] == to[0] || from[1] == to[1]) << from[0] << "," << from[1] << " " << to[0] << "," << to[1];
    }
  }
  // The region has the four edges of each square, and each may be flagged only once.
  EXPECT_EQ(flagged, 8);
  // The callback is meant to be told only of changes, so it must be called less often than once
  // for each vertex.
  EXPECT_LT(record.flagCalls, static_cast<int>(triangles.size() * 3));
}

double SignedArea(const std::vector<const Point*>& loop) {
  double area = 0;
  for (size_t i = 0; i < loop.size(); ++i) {
    const Point& a = *loop[i];
    const Point& b = *loop[(i + 1) % loop.size()];
    // The shoelace sum, which is positive for a loop that runs counterclockwise in x and y.
    area += (a[0] * b[1] - b[0] * a[1]) / 2;
  }
  return area;
}

TEST_F(Tessellator, BoundaryOnlyGivesTheOutlinesWithTheRegionOnTheirLeft) {
  gluTessProperty(tess(), GLU_TESS_BOUNDARY_ONLY, GL_TRUE);
  gluTessNormal(tess(), 0, 0, 1);
  // Both contours are given the wrong way round on purpose. The outlines must come back with the
  // outer one counterclockwise, with an area of 16, and the hole clockwise, with -4.
  Polygon({Reversed(kSquare), kHole});
  EXPECT_THAT(record.begins, ElementsAre(GLenum{GL_LINE_LOOP}, GLenum{GL_LINE_LOOP}));
  ASSERT_EQ(record.primitives.size(), 2u);
  EXPECT_EQ(SignedArea(record.primitives[0]), 16);
  EXPECT_EQ(SignedArea(record.primitives[1]), -4);
}

TEST_F(Tessellator, CrossingEdgesAreRefusedWithNothingDrawn) {
  // The edges from (0, 0) to (4, 4) and from (4, 0) to (0, 4) cross at (2, 2), where the contour
  // has no vertex.
  const Path bowtie = {{0, 0, 0}, {4, 4, 0}, {4, 0, 0}, {0, 4, 0}};
  // No edges cross here, but the contour passes through (2, 2) twice. The third case lays two
  // equal squares on each other, so that all their edges coincide.
  const Path touching = {{0, 0, 0}, {2, 2, 0}, {4, 0, 0}, {4, 4, 0}, {2, 2, 0}, {0, 4, 0}};
  for (const std::vector<Path>& contours : std::vector<std::vector<Path>>{{bowtie}, {touching}, {kSquare, kSquare}}) {
    SCOPED_TRACE(testing::Message() << contours.size() << " contours of " << contours[0].size());
    record = {};
    Polygon(contours);
    // Each case would need the combine callback, which the fixture leaves out. The error must come
    // once and before any begin, so that a program is not left with half a polygon.
    EXPECT_THAT(record.errors, ElementsAre(GLU_TESS_NEED_COMBINE_CALLBACK));
    EXPECT_THAT(record.begins, ElementsAre());
  }
}

TEST_F(Tessellator, DegenerateContoursDrawNothing) {
  // Three points on one line, a contour of two points and an empty one enclose no area. That is
  // not an error, and not even an empty begin and end may be sent.
  Polygon({{{0, 0, 0}, {1, 1, 0}, {3, 3, 0}}, {{1, 0, 0}, {2, 0, 0}}, {}});
  EXPECT_THAT(record.errors, ElementsAre());
  EXPECT_THAT(record.begins, ElementsAre());
}

TEST_F(Tessellator, RepeatedPointsAndAPolygonInAnotherPlane) {
  // The first corner comes three times, twice at the start and once to close the contour, so 4
  // distinct corners remain and give 2 triangles. The polygon lies in y = 0, where a tessellator
  // that looked only at x and y would see a line.
  const Path upright = {{0, 0, 0}, {0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}, {0, 0, 0}};
  Polygon({upright});
  EXPECT_THAT(record.errors, ElementsAre());
  EXPECT_EQ(Triangles().size(), 2u);
  for (const auto& t : Triangles()) {
    for (const Point* p : t) EXPECT_EQ((*p)[1], 0);
  }
}

TEST_F(Tessellator, CallsOutOfOrderAreReportedAndMadeGood) {
  GLdouble point[3] = {};
  // No polygon has given its data yet, so both errors arrive with null and are found in
  // unattached.
  gluTessEndPolygon(tess());
  gluTessEndContour(tess());
  EXPECT_THAT(unattached.errors, ElementsAre(GLU_TESS_MISSING_BEGIN_POLYGON, GLU_TESS_MISSING_BEGIN_POLYGON));

  gluTessBeginPolygon(tess(), &record);
  // The stray end and the stray vertex each report a missing contour begin. Starting a polygon
  // inside an open one reports the missing end of the polygon.
  gluTessEndContour(tess());
  gluTessVertex(tess(), point, point);
  gluTessBeginContour(tess());
  gluTessBeginPolygon(tess(), &record);
  EXPECT_THAT(record.errors, ElementsAre(GLU_TESS_MISSING_BEGIN_CONTOUR, GLU_TESS_MISSING_BEGIN_CONTOUR,
                                         GLU_TESS_MISSING_END_CONTOUR, GLU_TESS_MISSING_END_POLYGON));

  // Only the errors are cleared. The polygon begun last is still open and takes the contour that
  // follows.
  record.errors.clear();
  gluTessBeginContour(tess());
  // The vertex data is null, so the record holds null pointers. Triangles() may count them but
  // nothing here may read a point through them. The cast is needed because GLU takes coordinates
  // through a pointer to non-const.
  for (const Point& corner : kSquare) gluTessVertex(tess(), const_cast<double*>(corner.data()), nullptr);
  // The contour is still open, and ending the polygon must report that, close it and draw the
  // square all the same.
  gluTessEndPolygon(tess());
  EXPECT_THAT(record.errors, ElementsAre(GLU_TESS_MISSING_END_CONTOUR));
  EXPECT_EQ(Triangles().size(), 2u) << "only the last polygon is drawn";
}

// Tessellates one more triangle as the first polygon begins.
GLUtesselator* again = nullptr;
Record second;
std::array<Point, 3> triangle = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
void BeginThenTessellateAgain(GLenum type, void* data) {
  Begin(type, data);
  // The pointer is cleared before the inner polygon starts, because that polygon calls this same
  // function from its own begin. Without this the calls would nest without end.
  GLUtesselator* tess = std::exchange(again, nullptr);
  if (tess == nullptr) return;
  // The inner polygon has a record of its own. When it is done, the outer one still has its
  // vertices to send, and they must go on reaching the first record.
  gluTessBeginPolygon(tess, &second);
  gluTessBeginContour(tess);
  for (Point& corner : triangle) gluTessVertex(tess, corner.data(), &corner);
  gluTessEndContour(tess);
  gluTessEndPolygon(tess);
}

TEST_F(Tessellator, ACallbackMayTessellateTheNextPolygon) {
  gluTessCallback(tess(), GLU_TESS_BEGIN_DATA, Callback(BeginThenTessellateAgain));
  again = tess();
  Polygon({kSquare});
  // Both triangles of the square must arrive although the tessellator was used again between their
  // begin and their first vertex.
  EXPECT_EQ(Triangles().size(), 2u);
  EXPECT_THAT(second.errors, ElementsAre());
  ASSERT_EQ(second.primitives.size(), 1u);
  EXPECT_EQ(second.primitives[0].size(), 3u);
}

// The plain callbacks have nowhere to keep what they are told but here.
Record plain;
// These pass the shared record on to the callbacks above, so both styles are recorded by the same
// code and can be compared.
void PlainBegin(GLenum type) { Begin(type, &plain); }
void PlainVertex(void* vertex) { Vertex(vertex, &plain); }
void PlainEnd() { End(&plain); }
void PlainError(GLenum code) { Error(code, &plain); }

TEST_F(Tessellator, TheOlderCallsAndPlainCallbacksDrawTheSame) {
  Polygon({kSquare, kHole});
  const size_t triangles = Triangles().size();

  GLUtesselator* old = gluNewTess();
  gluTessCallback(old, GLU_BEGIN, Callback(PlainBegin));
  gluTessCallback(old, GLU_VERTEX, Callback(PlainVertex));
  gluTessCallback(old, GLU_END, Callback(PlainEnd));
  gluTessCallback(old, GLU_ERROR, Callback(PlainError));
  std::vector<Point> points(kSquare.begin(), kSquare.end());
  // All the points are in place before the first address is taken, since an insertion that grows
  // the vector would move them.
  points.insert(points.end(), kHole.begin(), kHole.end());
  gluBeginPolygon(old);
  for (size_t i = 0; i < points.size(); ++i) {
    // The older call opens the first contour by itself, so only the change from the square to the
    // hole, at index 4, has to be announced.
    if (i == kSquare.size()) gluNextContour(old, GLU_INTERIOR);
    gluTessVertex(old, points[i].data(), &points[i]);
  }
  gluEndPolygon(old);
  gluDeleteTess(old);

  EXPECT_THAT(plain.errors, ElementsAre());
  EXPECT_EQ(plain.begins, record.begins);
  ASSERT_EQ(plain.primitives.size(), 1u);
  EXPECT_EQ(plain.primitives[0].size(), triangles * 3);
}

TEST_F(Tessellator, PropertiesKeepWhatIsValidAndReportTheRest) {
  // The polygon is begun only so that errors carry this record, and it is left open until the
  // tessellator is deleted.
  gluTessBeginPolygon(tess(), &record);
  Rule(GLU_TESS_WINDING_NEGATIVE);
  // One below the first rule is no rule, and the tolerance of 2 further down is outside 0 to 1.
  // Both are reported as bad values, and the settings made just before them must stay.
  Rule(GLU_TESS_WINDING_ODD - 1);
  gluTessProperty(tess(), GLU_TESS_TOLERANCE, 0.25);
  gluTessProperty(tess(), GLU_TESS_TOLERANCE, 2);
  gluTessProperty(tess(), GLU_TESS_BOUNDARY_ONLY, 1);
  gluTessProperty(tess(), GLU_VERSION, 1);
  gluTessCallback(tess(), GLU_VERSION, nullptr);
  GLdouble value = -1;
  gluGetTessProperty(tess(), GLU_VERSION, &value);
  // A property that GLU does not know is reported and read as zero, so the -1 put there beforehand
  // must be gone.
  EXPECT_EQ(value, 0);
  EXPECT_THAT(record.errors,
              ElementsAre(GLU_INVALID_VALUE, GLU_INVALID_VALUE, GLU_INVALID_ENUM, GLU_INVALID_ENUM, GLU_INVALID_ENUM));
  gluGetTessProperty(tess(), GLU_TESS_WINDING_RULE, &value);
  EXPECT_EQ(value, GLU_TESS_WINDING_NEGATIVE);
  gluGetTessProperty(tess(), GLU_TESS_TOLERANCE, &value);
  EXPECT_EQ(value, 0.25);
  gluGetTessProperty(tess(), GLU_TESS_BOUNDARY_ONLY, &value);
  EXPECT_EQ(value, 1);
}

TEST_F(Tessellator, CoordinatesBeyondTheLimitAreReported) {
  // GLU limits coordinates to 1e150 in size. The point beyond that is reported, but the triangle
  // is still drawn with the vertex the program gave.
  Polygon({{{0, 0, 0}, {1e200, 0, 0}, {0, 1, 0}}});
  EXPECT_THAT(record.errors, ElementsAre(GLU_TESS_COORD_TOO_LARGE));
  EXPECT_EQ(Triangles().size(), 1u);
}

}  // namespace
}  // namespace zrv::test
