// The host libraries' few functions that a graphics driver calls: matrix inversion and the core interface.
#include <maxsdk.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>

namespace {

std::mutex coreMutex;
// The pointers are not owned. A process's entry stays until SetCOREInterface(nullptr) is called in
// that process, so that has to happen before its core goes away.
std::map<DWORD, HostCore*> cores;  // By process.

}  // namespace

// Inverts a transform whose rows 0 to 2 are the axes and whose row 3 is the translation. The upper
// 3x3 part is inverted by cofactors over the determinant, and the translation follows from that
// result.
Matrix3 Inverse(const Matrix3& matrix) {
  const auto& m = matrix.m;
  const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const float determinant = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  // Only an exact zero counts as singular and yields a default Matrix3; a tiny determinant is
  // still divided by.
  if (determinant == 0) return Matrix3{};
  const float d = 1 / determinant;
  Matrix3 inverse;
  inverse.flags = matrix.flags;
  auto& r = inverse.m;
  // The cofactors of the first row go into the first column, as the inverse takes them transposed.
  r[0][0] = c00 * d;
  r[1][0] = c01 * d;
  r[2][0] = c02 * d;
  r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * d;
  r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * d;
  r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * d;
  r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * d;
  r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * d;
  r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * d;
  for (int column = 0; column < 3; ++column) {
    // The old translation is sent through the inverted axes and negated. With a scale of 2 and a
    // shift of 6 along x, r[0][0] is 0.5 and r[3][0] is -3, so x = 1, which maps to 8, comes back
    // as 4 - 3 = 1.
    r[3][column] = -(m[3][0] * r[0][column] + m[3][1] * r[1][column] + m[3][2] * r[2][column]);
  }
  return inverse;
}

HostCore* GetCOREInterface() {
  // The lock guards the map only, not the use of the core that is returned.
  std::lock_guard lock(coreMutex);
  const auto found = cores.find(GetCurrentProcessId());
  return found != cores.end() ? found->second : nullptr;
}

void SetCOREInterface(HostCore* core) {
  std::lock_guard lock(coreMutex);
  if (core != nullptr) {
    cores[GetCurrentProcessId()] = core;
  } else {
    cores.erase(GetCurrentProcessId());
  }
}

namespace {

// The products are taken in 64 bits: 100000 times 100000 would already overflow an int.
int64_t Cross(int64_t ax, int64_t ay, int64_t bx, int64_t by) { return ax * by - ay * bx; }

// The side of c from the directed line a-b: 1 left, -1 right, 0 on it.
int Side(const IPoint3& a, const IPoint3& b, const IPoint3& c) {
  // For a = (0,0), b = (10,0) and c = (5,3) this is 10 * 3 - 0 * 5 = 30, so left means towards
  // growing y here.
  const int64_t cross = Cross(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y);
  return cross > 0 ? 1 : cross < 0 ? -1 : 0;
}

bool Within(int value, int low, int high) { return value >= std::min(low, high) && value <= std::max(low, high); }

bool OnSegment(const IPoint3& a, const IPoint3& b, const IPoint3& c) {
  // Side puts c on the endless line, and the two ranges keep it between the ends. If a equals b,
  // only that very point passes.
  return Side(a, b, c) == 0 && Within(c.x, a.x, b.x) && Within(c.y, a.y, b.y);
}

bool SegmentsMeet(const IPoint3& a, const IPoint3& b, const IPoint3& c, const IPoint3& d) {
  const int s1 = Side(a, b, c), s2 = Side(a, b, d), s3 = Side(c, d, a), s4 = Side(c, d, b);
  // A true crossing has the ends of each segment strictly on opposite sides of the other. Touching
  // and overlapping segments have a zero among the sides and are found by the end points below.
  if (s1 * s2 < 0 && s3 * s4 < 0) return true;
  return OnSegment(a, b, c) || OnSegment(a, b, d) || OnSegment(c, d, a) || OnSegment(c, d, b);
}

RECT Normalised(const RECT& rect) {
  return {std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::max(rect.left, rect.right),
          std::max(rect.top, rect.bottom)};
}

}  // namespace

int getAutoCross() {
  HostCore* core = GetCOREInterface();
  // A process without a core gets 0, as in the two functions after this one.
  return core != nullptr ? core->AutoCrossing() : 0;
}

int getAutoCrossDir() {
  HostCore* core = GetCOREInterface();
  return core != nullptr ? core->AutoCrossingDirection() : 0;
}

COLORREF GetUIColor(int index) {
  HostCore* core = GetCOREInterface();
  return core != nullptr ? core->UIColor(index) : 0;
}

// Gives the bounding box of a region, with its edges in ascending order for a rectangle dragged in
// any direction.
RECT getRegionRect(const HitRegion& region) {
  switch (region.type) {
    case kPointRegion:
      return {region.point.x - region.distance, region.point.y - region.distance, region.point.x + region.distance,
              region.point.y + region.distance};
    case kRectangleRegion: return Normalised(region.rectangle);
    case kCircleRegion:
      return {region.circle.x - region.circle.radius, region.circle.y - region.circle.radius,
              region.circle.x + region.circle.radius, region.circle.y + region.circle.radius};
    case kFenceRegion: {
      // For a fence, `distance` is the number of its points, not a length. No points give an empty
      // rectangle.
      if (region.fence == nullptr || region.distance <= 0) return {};
      RECT box{region.fence[0].x, region.fence[0].y, region.fence[0].x, region.fence[0].y};
      for (int i = 1; i < region.distance; ++i) {
        box = {std::min(box.left, region.fence[i].x), std::min(box.top, region.fence[i].y),
               std::max(box.right, region.fence[i].x), std::max(box.bottom, region.fence[i].y)};
      }
      return box;
    }
    default: return {};
  }
}

bool pointInRegion(int x, int y, const HitRegion& region) {
  switch (region.type) {
    case kPointRegion: {
      const int64_t dx = x - region.point.x, dy = y - region.point.y;
      // Comparing squares avoids a root, and the rim counts as inside: a point 3 and 4 away is
      // within a distance of 5, as 25 <= 25.
      return dx * dx + dy * dy <= int64_t{region.distance} * region.distance;
    }
    case kRectangleRegion: {
      const RECT r = Normalised(region.rectangle);
      // All four edges belong to the region, unlike with PtInRect, which leaves out the right and
      // bottom ones.
      return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
    }
    case kCircleRegion: {
      const int64_t dx = x - region.circle.x, dy = y - region.circle.y;
      return dx * dx + dy * dy <= int64_t{region.circle.radius} * region.circle.radius;
    }
    default: return false;
  }
}

// Measures to the segment, not to the endless line, and returns a negative distance when the point
// is on the side where Side gives -1.
float distToLine(int x, int y, const IPoint3& a, const IPoint3& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double px = x - a.x, py = y - a.y;
  const double length2 = dx * dx + dy * dy;
  if (length2 == 0) return static_cast<float>(std::sqrt(px * px + py * py));
  // Clamping picks the nearer end for points beyond the segment. From (0,0) to (10,0), the point
  // (13,4) has t = 1.3, cut to 1, which leaves (3,4) and a distance of 5; (13,-4) gives -5.
  const double t = std::clamp((px * dx + py * dy) / length2, 0.0, 1.0);
  const double ex = px - t * dx, ey = py - t * dy;
  const double distance = std::sqrt(ex * ex + ey * ey);
  return static_cast<float>(dx * py - dy * px < 0 ? -distance : distance);
}

// Tests the four edges only, touching included, so a segment wholly inside gives false;
// lineCrossesRect accepts that one as well.
bool segCrossesRect(const RECT& rect, const IPoint3& a, const IPoint3& b) {
  const RECT r = Normalised(rect);
  const IPoint3 corners[4] = {{r.left, r.top, 0}, {r.right, r.top, 0}, {r.right, r.bottom, 0}, {r.left, r.bottom, 0}};
  for (int i = 0; i < 4; ++i) {
    if (SegmentsMeet(a, b, corners[i], corners[(i + 1) % 4])) return true;
  }
  return false;
}

bool lineCrossesRect(const RECT& rect, const IPoint3& a, const IPoint3& b) {
  const RECT r = Normalised(rect);
  const auto inside = [&](const IPoint3& p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
  };
  return inside(a) || inside(b) || segCrossesRect(rect, a, b);
}

bool segCrossesCircle(int centreX, int centreY, int radius, const IPoint3& a, const IPoint3& b) {
  // The sign only tells the side, so it is dropped. A segment wholly inside the circle counts too.
  return std::fabs(distToLine(centreX, centreY, a, b)) <= static_cast<float>(radius);
}

bool insideTriangle(const IPoint3& p0, const IPoint3& p1, const IPoint3& p2, const IPoint3& q) {
  // With its corners on one line, all sides are 0 for any point of that line, even far beyond the
  // triangle, so the edges are tested instead.
  if (Side(p0, p1, p2) == 0) return OnSegment(p0, p1, q) || OnSegment(p1, p2, q) || OnSegment(p0, p2, q);
  const int s0 = Side(p0, p1, q), s1 = Side(p1, p2, q), s2 = Side(p2, p0, q);
  const bool hasLeft = s0 > 0 || s1 > 0 || s2 > 0;
  const bool hasRight = s0 < 0 || s1 < 0 || s2 < 0;
  // Accepts either winding, and points on an edge. For (0,0), (10,0), (0,10), the point (2,2) is
  // left of all three edges; (8,8) is left of the first but right of the second, so it is outside.
  return !(hasLeft && hasRight);
}

// Solves the triangle's plane for z at q's x and y; q.z is ignored, and a q outside the triangle
// gets the extended plane. With (0,0,0), (10,0,100), (0,10,0) and q at (5,2), the normal is
// (-1000, 0, 100) and z is 5000 / 100 = 50.
int getZfromTriangle(const IPoint3& p0, const IPoint3& p1, const IPoint3& p2, const IPoint3& q) {
  const double ux = p1.x - p0.x, uy = p1.y - p0.y, uz = p1.z - p0.z;
  const double vx = p2.x - p0.x, vy = p2.y - p0.y, vz = p2.z - p0.z;
  const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  // The triangle is seen edge-on, so its plane has no single z at q.
  if (nz == 0) return p0.z;
  return static_cast<int>(std::lround(p0.z - (nx * (q.x - p0.x) + ny * (q.y - p0.y)) / nz));
}
