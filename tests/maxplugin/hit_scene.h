// A small known mesh hit-tested the way the host finds faces, edges and vertices under the cursor, for any build's
// window table.
#pragma once

#include <gtest/gtest.h>

#include <maxsdk.h>

#include <array>
#include <string>

namespace zrv::test {

inline constexpr int kHitViewWidth = 160, kHitViewHeight = 120;

// Two triangles in normalised coordinates, one in the lower left and one in the upper right.
inline constexpr std::array<std::array<Point3, 3>, 2> kHitFaces = {{
    {{{-0.8f, -0.8f, 0}, {0, -0.8f, 0}, {-0.8f, 0, 0}}},
    {{{0.2f, 0.2f, 0}, {0.8f, 0.2f, 0}, {0.2f, 0.8f, 0}}},
}};

inline HitRegion PointRegion(int x, int y, int distance) {
  HitRegion region;
  region.type = kPointRegion;
  region.crossing = 1;
  region.distance = distance;
  region.point = {x, y};
  return region;
}

// Sets an identity camera over the whole window and turns hit testing on.
template <typename Window>
void EnterHitTesting(Window& w) {
  w.SetViewport(0, 0, kHitViewWidth, kHitViewHeight);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  w.SetProjection(identity, Matrix3{}, 0, 1, 1000);
  w.SetHitMode(1);
  w.SetRenderFlags(0x1000);
}

// Which of the mesh's faces, edges (face 0's first edge, face 1's first edge) and vertices (first of each face) the
// host's region at host pixel (x, y) finds, as a string of 0s and 1s.
template <typename Window>
std::string HitsAt(Window& w, int x, int y) {
  w.SetHitRegion(PointRegion(x, y, 2));
  std::string hits;
  const auto took = [&] {
    hits += w.GetHitCount() != 0 ? '1' : '0';
    w.ResetHitInfo();
  };
  w.ResetHitInfo();
  for (const auto& face : kHitFaces) {
    w.DrawTriangle(face.data(), nullptr, nullptr, 1);
    took();
  }
  hits += ' ';
  for (const auto& face : kHitFaces) {
    w.DrawPolyline(2, face.data(), nullptr, 0, nullptr);
    took();
  }
  hits += ' ';
  for (const auto& face : kHitFaces) {
    w.DrawMarker(face[0], 2);
    took();
  }
  return hits;
}

// Host pixels of the mesh: inside each face, on face 0's first edge, on face 1's first vertex, and away from all.
template <typename Window>
void ExpectTheMeshsHits(Window& w) {
  EnterHitTesting(w);
  EXPECT_EQ(HitsAt(w, 30, 95), "10 00 00") << "inside face 0";
  EXPECT_EQ(HitsAt(w, 112, 36), "01 00 00") << "inside face 1";
  EXPECT_EQ(HitsAt(w, 40, 108), "10 10 00") << "on face 0's first edge";
  EXPECT_EQ(HitsAt(w, 96, 48), "01 01 01") << "on face 1's first vertex";
  EXPECT_EQ(HitsAt(w, 150, 110), "00 00 00") << "away from the mesh";
}

}  // namespace zrv::test
