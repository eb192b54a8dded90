// Hit testing of projected geometry against the host's regions: point, rectangle and circle regions with the host's
// own geometry helpers, fence regions by the window's own triangulation of the fence and its edge equations.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "maxplugin/driver_window.h"
#include "maxplugin/plugin_state.h"

namespace zrv::max {

namespace {

using namespace render_flag;

struct Vec {
  int64_t x, y;
};

Vec Minus(const POINT& a, const POINT& b) { return {int64_t{a.x} - b.x, int64_t{a.y} - b.y}; }
int64_t Cross(const Vec& a, const Vec& b) { return a.x * b.y - a.y * b.x; }

// A polygon over some of the fence points, by index, for the triangulation.
class FenceTriangulation {
 public:
  FenceTriangulation(const std::vector<POINT>& points, std::vector<std::array<int, 3>>& out)
      : points_(points), out_(out) {}

  void Run(std::vector<int> index) {
    const size_t v = index.size();
    if (v < 3) return;
    if (v == 3) return Fan(index);
    std::vector<Vec> edges;
    std::vector<bool> flagged;
    const auto classify = [&] {
      edges.assign(v, {});
      flagged.assign(v, false);
      for (size_t i = 0; i < v; ++i) edges[i] = Minus(At(index, i), At(index, (i + v - 1) % v));
      size_t count = 0;
      for (size_t i = 0; i < v; ++i) {
        const Vec& e = edges[i];
        const Vec& f = edges[(i + 1) % v];
        flagged[i] = e.x * f.y - f.x * e.y >= 0;
        count += flagged[i] ? 1 : 0;
      }
      return count;
    };
    // The flagged vertices must be the minority, the reflex ones, whatever way round the fence was drawn.
    if (classify() * 2 > v) {
      std::reverse(index.begin(), index.end());
      classify();
    }
    const auto first = std::find(flagged.begin(), flagged.end(), true);
    if (first == flagged.end()) return Fan(index);
    const size_t k = static_cast<size_t>(first - flagged.begin());
    const std::optional<size_t> partner = Partner(index, edges, k);
    if (!partner) return;
    const size_t i = std::min(k, *partner), j = std::max(k, *partner);
    Run(std::vector<int>(index.begin() + static_cast<ptrdiff_t>(i), index.begin() + static_cast<ptrdiff_t>(j) + 1));
    std::vector<int> rest(index.begin() + static_cast<ptrdiff_t>(j), index.end());
    rest.insert(rest.end(), index.begin(), index.begin() + static_cast<ptrdiff_t>(i) + 1);
    Run(std::move(rest));
  }

 private:
  const POINT& At(const std::vector<int>& index, size_t i) const { return points_[static_cast<size_t>(index[i])]; }

  void Fan(const std::vector<int>& index) {
    for (size_t m = 2; m < index.size(); ++m) out_.push_back({index[0], index[m - 1], index[m]});
  }

  // The nearest vertex that a diagonal from k may reach: not k or its neighbours, and not on the outer side of both
  // edges at k.
  std::optional<size_t> Partner(const std::vector<int>& index, const std::vector<Vec>& edges, size_t k) const {
    const size_t v = index.size();
    const Vec& before = edges[k];
    const Vec& after = edges[(k + 1) % v];
    std::optional<size_t> best;
    int64_t bestDistance = 0;
    for (size_t m = 0; m < v; ++m) {
      if (m == k || m == (k + 1) % v || m == (k + v - 1) % v) continue;
      const Vec d = Minus(At(index, m), At(index, k));
      if (Cross(before, d) >= 1 && Cross(after, d) >= 1) continue;
      const int64_t distance = d.x * d.x + d.y * d.y;
      if (!best || distance < bestDistance) {
        best = m;
        bestDistance = distance;
      }
    }
    return best;
  }

  const std::vector<POINT>& points_;
  std::vector<std::array<int, 3>>& out_;
};

// Whether q lies in the triangle, edges included; a triangle without area is the segment it spans.
bool PointInTriangle(POINT p0, POINT p1, POINT p2, const POINT& q) {
  const int64_t area = Cross(Minus(p1, p0), Minus(p2, p0));
#if MAX_SDK_GENERATION >= 5
  if (area == 0) {
    const int64_t left = std::min({p0.x, p1.x, p2.x}), right = std::max({p0.x, p1.x, p2.x});
    const int64_t top = std::min({p0.y, p1.y, p2.y}), bottom = std::max({p0.y, p1.y, p2.y});
    return Cross(Minus(p1, p0), Minus(q, p0)) == 0 && q.x >= left && q.x <= right && q.y >= top && q.y <= bottom;
  }
#endif
  if (area > 0) std::swap(p1, p2);
  return Cross(Minus(p1, p0), Minus(q, p0)) <= 0 && Cross(Minus(p2, p1), Minus(q, p1)) <= 0 &&
         Cross(Minus(p0, p2), Minus(q, p2)) <= 0;
}

bool InBox(int64_t x, int64_t y, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  return x >= std::min(x0, x1) && x <= std::max(x0, x1) && y >= std::min(y0, y1) && y <= std::max(y0, y1);
}

int Sign(int64_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

POINT AsPoint(const IPoint3& p) { return {p.x, p.y}; }

bool BoxesMeet(const RECT& a, const RECT& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

}  // namespace

void DriverWindow::SetHitRegion(const HitRegion& region) {
  hit_.region = region;
#if MAX_SDK_GENERATION >= 4
  if (getAutoCross() != 0) {
    hit_.region.crossing = getAutoCrossDir() == 0 ? region.direction : -region.direction;
  }
#endif
  if (region.type != kFenceRegion) return;
  const int n = region.fence != nullptr ? std::max(region.distance, 0) : 0;
  // The window keeps its own copy, so that no later region of another window or of the host's changes it.
  hit_.fence.assign(region.fence, region.fence + n);
  hit_.region.fence = hit_.fence.data();
  hit_.fenceTriangles.clear();
  hit_.fenceEdges.clear();
  if (n >= 4) {
    std::vector<int> index(static_cast<size_t>(n - 1));
    for (int i = 0; i < n - 1; ++i) index[static_cast<size_t>(i)] = i;
    FenceTriangulation(hit_.fence, hit_.fenceTriangles).Run(std::move(index));
  }
#if MAX_SDK_GENERATION >= 5
  for (int i = 0; i < n; ++i) {
    const POINT& p = hit_.fence[static_cast<size_t>(i)];
    const POINT& q = hit_.fence[static_cast<size_t>((i + 1) % n)];
    hit_.fenceEdges.push_back({int64_t{q.y} - p.y, int64_t{p.x} - q.x, int64_t{p.y} * q.x - int64_t{q.y} * p.x});
  }
#endif
  if (child_ != nullptr) InvalidateRect(child_, nullptr, TRUE);
}

void DriverWindow::ResetHitInfo() {
  hit_.hit = 0;
  hit_.closest = 0xFFFFFFFF;
}

bool DriverWindow::InFence(const IPoint3& point) const {
  const POINT q = AsPoint(point);
  for (const auto& t : hit_.fenceTriangles) {
    const auto p = [&](int i) { return hit_.fence[static_cast<size_t>(t[static_cast<size_t>(i)])]; };
    if (PointInTriangle(p(0), p(1), p(2), q)) return true;
  }
  return false;
}

bool DriverWindow::SegmentCrossesFence(const IPoint3& a, const IPoint3& b) const {
  const RECT bounds = getRegionRect(hit_.region);
  const RECT box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  if (!BoxesMeet(box, bounds)) return false;
  const int64_t xa = a.x, ya = a.y, xb = b.x, yb = b.y;
  const bool single = xa == xb && ya == yb;
  const size_t n = hit_.fence.size();
  for (size_t i = 0; i < hit_.fenceEdges.size(); ++i) {
    const POINT& p = hit_.fence[i];
    const POINT& q = hit_.fence[(i + 1) % n];
    const FenceEdge& e = hit_.fenceEdges[i];
    if (!single) {
      const int64_t g = ya * xb - xa * yb;
      const int64_t h0 = g + (xa - xb) * p.y + int64_t{p.x} * (yb - ya);
      const int64_t h1 = g + (xa - xb) * q.y + int64_t{q.x} * (yb - ya);
      if (h0 != 0 && h1 != 0 && Sign(h0) == Sign(h1)) continue;
    }
    if (e.a != 0 || e.b != 0) {
      const int64_t o = e.c + ya * e.b + xa * e.a;
      const int64_t m = e.c + yb * e.b + xb * e.a;
      if (o != 0) {
        if (m != 0 && Sign(m) == Sign(o)) continue;
        return true;
      }
      if (m != 0) return true;
      if (InBox(xa, ya, p.x, p.y, q.x, q.y) || InBox(xb, yb, p.x, p.y, q.x, q.y)) return true;
      if (InBox(p.x, p.y, xa, ya, xb, yb)) return true;
      continue;
    }
    if (InBox(p.x, p.y, xa, ya, xb, yb)) return true;
  }
  return false;
}

// The points in the host's coordinates, or nothing when their box misses the region.
std::optional<std::vector<IPoint3>> DriverWindow::HostPointsNearRegion(int count, const IPoint3* points) const {
  std::vector<IPoint3> host(static_cast<size_t>(count));
  for (size_t i = 0; i < host.size(); ++i) host[i] = FlippedY(points[i]);
  RECT box{host[0].x, host[0].y, host[0].x, host[0].y};
  for (const IPoint3& p : host) {
    box = {std::min<LONG>(box.left, p.x), std::min<LONG>(box.top, p.y), std::max<LONG>(box.right, p.x),
           std::max<LONG>(box.bottom, p.y)};
  }
  if (box.right == box.left) ++box.right;
  if (box.bottom == box.top) ++box.bottom;
  if (!BoxesMeet(box, getRegionRect(hit_.region))) return std::nullopt;
  return host;
}

// Segment s runs from point s to the next, the last of a closed figure back to the first.
void DriverWindow::HitTestFence(const std::vector<IPoint3>& host, int segments) {
  const auto inFence = [&](const IPoint3& p) { return InFence(p); };
#if MAX_SDK_GENERATION >= 5
  const auto crosses = [&] {
    for (int s = 0; s < segments; ++s) {
      if (SegmentCrossesFence(host[static_cast<size_t>(s)], host[(static_cast<size_t>(s) + 1) % host.size()])) {
        return true;
      }
    }
    return false;
  };
#else
  // The older hosts' fences test points only.
  static_cast<void>(segments);
  const auto crosses = [] { return false; };
#endif
  if (hit_.region.crossing != 0) {
    if (std::any_of(host.begin(), host.end(), inFence) || crosses()) Hit();
  } else if (std::all_of(host.begin(), host.end(), inFence) && !crosses()) {
    Hit();
  }
}

// A point region takes every segment near enough, and keeps the nearest distance.
void DriverWindow::HitTestSegmentNearPoint(const IPoint3& a, const IPoint3& b) {
  const HitRegion& region = hit_.region;
  const float f = std::fabs(distToLine(region.point.x, region.point.y, a, b));
  if (f > static_cast<float>(region.distance)) return;
  Hit();
  const auto distance = static_cast<DWORD>(f);
  if (distance < hit_.closest) hit_.closest = distance;
}

bool DriverWindow::SegmentMeetsRegion(const IPoint3& a, const IPoint3& b) const {
  const HitRegion& region = hit_.region;
  if (pointInRegion(a.x, a.y, region) || pointInRegion(b.x, b.y, region)) return true;
  return region.type == kRectangleRegion
             ? lineCrossesRect(region.rectangle, a, b)
             : segCrossesCircle(region.circle.x, region.circle.y, region.circle.radius, a, b);
}

void DriverWindow::HitTestPolyline(int count, const IPoint3* points, int closed, const int* edges) {
  if (count <= 0) return;
  const HitRegion& region = hit_.region;
  const std::optional<std::vector<IPoint3>> host = HostPointsNearRegion(count, points);
  if (!host) return;
  const int segments = closed != 0 ? count : count - 1;
  if (region.type == kFenceRegion) return HitTestFence(*host, segments);
  if (region.type == kPointRegion || region.crossing != 0) {
    for (int s = 0; s < segments; ++s) {
      if (edges != nullptr && edges[s] != 1 && !(edges[s] == 2 && (effectiveFlags_ & kStippledEdges) != 0)) continue;
      const IPoint3& a = (*host)[static_cast<size_t>(s)];
      const IPoint3& b = (*host)[static_cast<size_t>((s + 1) % count)];
      if (region.type == kPointRegion) {
        HitTestSegmentNearPoint(a, b);
      } else if (region.type != kRectangleRegion && region.type != kCircleRegion) {
        return;
      } else if (SegmentMeetsRegion(a, b)) {
        return Hit();
      }
    }
    return;
  }
  if (std::all_of(host->begin(), host->end(), [&](const IPoint3& p) { return pointInRegion(p.x, p.y, region); })) {
    Hit();
  }
}

// The index m of the fan triangle (0, m - 1, m) that holds the point, or 0.
int DriverWindow::FanTriangleHolding(const std::vector<IPoint3>& host, const IPoint3& q) {
  for (size_t m = 2; m < host.size(); ++m) {
    if (insideTriangle(host[0], host[m - 1], host[m], q)) return static_cast<int>(m);
  }
  return 0;
}

void DriverWindow::HitTestPolygonAtPoint(const std::vector<IPoint3>& host) {
  const HitRegion& region = hit_.region;
  const IPoint3 pick{region.point.x, region.point.y, 0};
  const int m = FanTriangleHolding(host, pick);
  if (m == 0) return;
  if ((effectiveFlags_ & kZBuffer) != 0) {
    const auto depth = static_cast<DWORD>(
        getZfromTriangle(host[0], host[static_cast<size_t>(m - 1)], host[static_cast<size_t>(m)], pick));
    if (depth < hit_.closest) hit_.closest = depth;
  }
  Hit();
}

bool DriverWindow::PolygonCrossesRegion(const std::vector<IPoint3>& host) {
  const HitRegion& region = hit_.region;
  const auto inRegion = [&](const IPoint3& p) { return pointInRegion(p.x, p.y, region); };
  if (std::any_of(host.begin(), host.end(), inRegion)) return true;
  const auto edgeMeets = [&](auto meets) {
    for (size_t i = 0; i < host.size(); ++i) {
      if (meets(host[i], host[(i + 1) % host.size()])) return true;
    }
    return false;
  };
  if (region.type == kRectangleRegion) {
    const RECT& r = region.rectangle;
    const IPoint3 corners[4] = {{r.left, r.top, 0}, {r.left, r.bottom, 0}, {r.right, r.top, 0}, {r.right, r.bottom, 0}};
    for (const IPoint3& corner : corners) {
      if (FanTriangleHolding(host, corner) != 0) return true;
    }
    return edgeMeets([&](const IPoint3& a, const IPoint3& b) { return segCrossesRect(r, a, b); });
  }
  if (region.type == kCircleRegion) {
    return edgeMeets([&](const IPoint3& a, const IPoint3& b) {
      return segCrossesCircle(region.circle.x, region.circle.y, region.circle.radius, a, b);
    });
  }
  return false;
}

void DriverWindow::HitTestPolygon(int count, const IPoint3* points) {
  if (count <= 0) return;
  const HitRegion& region = hit_.region;
  const std::optional<std::vector<IPoint3>> host = HostPointsNearRegion(count, points);
  if (!host) return;
  if (region.type == kFenceRegion) return HitTestFence(*host, count);
  if (region.type == kPointRegion) return HitTestPolygonAtPoint(*host);
  if (region.crossing == 0) {
    if (std::all_of(host->begin(), host->end(), [&](const IPoint3& p) { return pointInRegion(p.x, p.y, region); })) {
      Hit();
    }
    return;
  }
  if (PolygonCrossesRegion(*host)) Hit();
}

}  // namespace zrv::max
