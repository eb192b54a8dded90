// Hit testing through the host's calls: regions, fences, and model-space geometry projected and clipped first.
#include <gmock/gmock.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/maxplugin/hit_scene.h"
#include "tests/maxplugin/max_host.h"

namespace zrv::test {
namespace {

class HitTesting : public MaxHost, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    Start(GetParam());
    OpenViewports(2);
    window(0).StartRendering(0, 0);
    EnterHitTesting(w());
  }
  HostGraphicsWindow& w() { return window(1); }
  bool Sdk5() const { return std::string(GetParam()) == "zrvmaxgl5"; }

  // A window point of GL's (y upward) from host coordinates.
  static IPoint3 G(int x, int y) { return {x, kHitViewHeight - y, 0}; }

  void SetFence(const std::vector<POINT>& points, int crossing) {
    fence_ = points;
    HitRegion region;
    region.type = kFenceRegion;
    region.crossing = crossing;
    region.distance = static_cast<int>(fence_.size());
    region.fence = fence_.data();
    w().SetHitRegion(region);
  }
  // Whether the window-coordinate polyline through these host points hits.
  bool PolylineHits(std::initializer_list<std::pair<int, int>> points, int closed = 0) {
    std::vector<IPoint3> gl;
    for (const auto& [x, y] : points) gl.push_back(G(x, y));
    w().ResetHitInfo();
    w().Forward77(static_cast<int>(gl.size()), gl.data(), 0, closed, nullptr);
    return w().GetHitCount() != 0;
  }

  std::vector<POINT> fence_;
};

// An L: a horizontal arm along the top, a vertical arm down the left, the notch between them empty.
const std::vector<POINT> kLetterL = {{10, 10}, {100, 10}, {100, 40}, {40, 40}, {40, 100}, {10, 100}, {10, 10}};

TEST_P(HitTesting, CrossingFenceOfAnL) {
  SetFence(kLetterL, 1);
  EXPECT_FALSE(PolylineHits({{60, 60}, {80, 80}})) << "in the notch";
  EXPECT_TRUE(PolylineHits({{20, 20}, {30, 30}})) << "in an arm";
  EXPECT_TRUE(PolylineHits({{90, 20}, {150, 20}})) << "one end in an arm";
  // Both ends outside, the segment across the vertical arm: only the newest host tests segments against the fence.
  EXPECT_EQ(PolylineHits({{5, 70}, {60, 70}}), Sdk5());
}

TEST_P(HitTesting, ContainmentFenceOfAnL) {
  SetFence(kLetterL, 0);
  EXPECT_TRUE(PolylineHits({{20, 20}, {20, 90}}));
  EXPECT_FALSE(PolylineHits({{20, 20}, {60, 60}}));
  // Both ends inside, the segment through the notch.
  EXPECT_EQ(PolylineHits({{30, 90}, {90, 30}}), !Sdk5());
}

TEST_P(HitTesting, FenceAsTheHostClosesIt) {
  // Five points, the last the first again: a quadrilateral of two triangles covering the whole square.
  SetFence({{10, 10}, {90, 10}, {90, 90}, {10, 90}, {10, 10}}, 0);
  EXPECT_TRUE(PolylineHits({{15, 80}, {85, 20}, {80, 85}}));
  EXPECT_FALSE(PolylineHits({{15, 80}, {95, 20}}));
  // A fence of three points has no inside.
  SetFence({{10, 10}, {90, 10}, {10, 10}}, 1);
  EXPECT_FALSE(PolylineHits({{30, 20}, {30, 22}}));
}

TEST_P(HitTesting, PointRegionAtExactlyThePickDistance) {
  w().SetHitRegion(PointRegion(50, 54, 4));
  EXPECT_TRUE(PolylineHits({{10, 50}, {100, 50}}));
  EXPECT_EQ(w().GetHitDistance(), 4u);
  EXPECT_FALSE(PolylineHits({{10, 49}, {100, 49}}));
  EXPECT_EQ(w().GetHitDistance(), 0xFFFFFFFFu);
}

TEST_P(HitTesting, ClosedPolylineTestsItsClosingSegmentWithoutReadingPastIt) {
  w().SetHitRegion(PointRegion(10, 50, 2));
  const std::vector<Point3> open = {{-0.9f, -0.5f, 0}, {0.9f, -0.5f, 0}, {-0.9f, 0.5f, 0}};
  const int edges[3] = {1, 1, 1};
  // Only as many points and values as the polyline has: the closing segment wraps to the first again.
  const auto points = std::make_unique<Point3[]>(3);
  std::copy(open.begin(), open.end(), points.get());
  w().ResetHitInfo();
  w().DrawPolyline(3, points.get(), nullptr, 0, edges);
  EXPECT_EQ(w().GetHitCount(), 0);
  w().DrawPolyline(3, points.get(), nullptr, 1, edges);
  EXPECT_EQ(w().GetHitCount(), 1);
}

TEST_P(HitTesting, GeometryBeyondOnePlaneIsNotTested) {
  HitRegion everything;
  everything.type = kRectangleRegion;
  everything.crossing = 1;
  everything.rectangle = {0, 0, kHitViewWidth, kHitViewHeight};
  w().SetHitRegion(everything);
  const Point3 behind[2] = {{-0.5f, 0, 2}, {0.5f, 0, 3}};
  w().ResetHitInfo();
  w().DrawPolyline(2, behind, nullptr, 0, nullptr);
  EXPECT_EQ(w().GetHitCount(), 0);
  const Point3 inside[2] = {{-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}};
  w().DrawPolyline(2, inside, nullptr, 0, nullptr);
  EXPECT_EQ(w().GetHitCount(), 1);
}

TEST_P(HitTesting, ASegmentThatLeavesAndReturnsIsSplit) {
  // It leaves through the right edge at host (159, 60) and comes back at (159, 43); nothing joins the two.
  const Point3 line[3] = {{-0.5f, 0, 0}, {3, 0, 0}, {-0.5f, 0.5f, 0}};
  w().SetHitRegion(PointRegion(159, 51, 2));
  w().ResetHitInfo();
  w().DrawPolyline(3, line, nullptr, 0, nullptr);
  EXPECT_EQ(w().GetHitCount(), 0);
  w().SetHitRegion(PointRegion(100, 60, 1));
  w().DrawPolyline(3, line, nullptr, 0, nullptr);
  EXPECT_EQ(w().GetHitCount(), 1);
}

TEST_P(HitTesting, StripsAndColouredTrianglesAreTestedAsPolygons) {
  w().SetHitRegion(PointRegion(112, 36, 0));
  const Point3 strip[4] = {{-0.9f, -0.9f, 0}, {-0.5f, -0.9f, 0}, {0.2f, 0.2f, 0}, {0.8f, 0.2f, 0}};
  w().ResetHitInfo();
  w().DrawTriangleStrip(3, strip, nullptr, nullptr, 1);
  EXPECT_EQ(w().GetHitCount(), 0);
  const Point3 more[4] = {strip[0], {0.2f, 0.8f, 0}, strip[2], strip[3]};
  w().DrawTriangleStrip(4, more, nullptr, nullptr, 1);
  EXPECT_EQ(w().GetHitCount(), 1);
  w().ResetHitInfo();
  w().DrawTriangleColored(kHitFaces[1].data(), nullptr);
  EXPECT_EQ(w().GetHitCount(), 1);
}

TEST_P(HitTesting, DepthOfThePickedPolygonIsTheClosestDistance) {
  w().SetRenderFlags(0x1000 | 0x20);
  w().SetHitRegion(PointRegion(112, 36, 0));
  const Point3 near[3] = {{0.2f, 0.2f, -0.5f}, {0.8f, 0.2f, -0.5f}, {0.2f, 0.8f, -0.5f}};
  const Point3 far[3] = {{0.2f, 0.2f, 0.5f}, {0.8f, 0.2f, 0.5f}, {0.2f, 0.8f, 0.5f}};
  w().ResetHitInfo();
  w().DrawTriangle(far, nullptr, nullptr, 1);
  const DWORD farDepth = w().GetHitDistance();
  w().DrawTriangle(near, nullptr, nullptr, 1);
  EXPECT_EQ(w().GetHitCount(), 1);
  EXPECT_LT(w().GetHitDistance(), farDepth);
  EXPECT_NEAR(static_cast<double>(farDepth), 32767.5 * 1.5, 1);
}

TEST_P(HitTesting, AKnownMeshAtKnownPixels) { ExpectTheMeshsHits(w()); }

INSTANTIATE_TEST_SUITE_P(Builds, HitTesting, ::testing::Values("zrvmaxgl5", "zrvmaxgl4"));

}  // namespace
}  // namespace zrv::test
