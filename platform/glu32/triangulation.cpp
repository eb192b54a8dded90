#include "platform/glu32/triangulation.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace glu {
namespace {

struct Point {
  double x;
  double y;

  bool operator==(const Point&) const = default;
};

// Positive when a, b, c turn counter-clockwise.
double Turn(Point a, Point b, Point c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

using Vector3 = std::array<double, 3>;

double Dot(const Vector3& a, const Vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vector3 Normalised(const Vector3& v) {
  const double length = std::sqrt(Dot(v, v));
  return {v[0] / length, v[1] / length, v[2] / length};
}

// Newell's sum: the normal about which the contours turn counter-clockwise on the whole.
Vector3 NormalOf(const std::vector<Contour>& contours) {
  Vector3 normal{};
  for (const Contour& contour : contours) {
    for (size_t i = 0; i < contour.size(); ++i) {
      const auto& a = contour[i].coords;
      const auto& b = contour[(i + 1) % contour.size()].coords;
      normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
      normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
      normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
  }
  return normal;
}

// For contours whose turns cancel out, such as a figure of eight: the plane of any three corners not in line.
Vector3 PlaneOf(const std::vector<Contour>& contours) {
  std::vector<Vector3> points;
  for (const Contour& contour : contours) {
    for (const TessVertex& vertex : contour) points.push_back(vertex.coords);
  }
  const auto from = [&](size_t i) {
    return Vector3{points[i][0] - points[0][0], points[i][1] - points[0][1], points[i][2] - points[0][2]};
  };
  size_t second = 1;
  while (second < points.size() && Dot(from(second), from(second)) == 0) ++second;
  for (size_t i = second + 1; i < points.size(); ++i) {
    const Vector3 normal = Cross(from(second), from(i));
    if (Dot(normal, normal) != 0) return normal;
  }
  return {};
}

// Two axes of the plane across the normal, which keep the turn about the normal: u x v is the normal.
struct Plane {
  Vector3 u;
  Vector3 v;

  explicit Plane(const Vector3& normal) {
    const Vector3 n = Normalised(normal);
    int flattest = 0;
    for (int axis = 1; axis < 3; ++axis) {
      if (std::abs(n[axis]) < std::abs(n[flattest])) flattest = axis;
    }
    Vector3 axis{};
    axis[flattest] = 1;
    u = Normalised(Cross(n, axis));
    v = Cross(n, u);
  }

  Point Project(const Vector3& p) const { return {Dot(p, u), Dot(p, v)}; }
};

struct Ring {
  std::vector<const TessVertex*> vertices;
  std::vector<Point> points;
  double area = 0;  // Twice the area, positive for a counter-clockwise ring.
  int parent = -1;  // The smallest ring around it.
  int winding = 0;  // Of the region just inside.
  bool filled = false;
  bool bounds = false;  // The region is filled on one side only.
};

Ring Project(const Contour& contour, const Plane& plane) {
  Ring ring;
  for (const TessVertex& vertex : contour) {
    const Point point = plane.Project(vertex.coords);
    if (!ring.points.empty() && ring.points.back() == point) continue;
    ring.vertices.push_back(&vertex);
    ring.points.push_back(point);
  }
  while (ring.points.size() > 1 && ring.points.back() == ring.points.front()) {
    ring.points.pop_back();
    ring.vertices.pop_back();
  }
  for (size_t i = 0; i < ring.points.size(); ++i) {
    const Point a = ring.points[i], b = ring.points[(i + 1) % ring.points.size()];
    ring.area += a.x * b.y - b.x * a.y;
  }
  return ring;
}

bool Between(Point a, Point b, Point p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

bool Touch(Point a, Point b, Point c, Point d) {
  const double abc = Turn(a, b, c), abd = Turn(a, b, d), cda = Turn(c, d, a), cdb = Turn(c, d, b);
  if (((abc > 0 && abd < 0) || (abc < 0 && abd > 0)) && ((cda > 0 && cdb < 0) || (cda < 0 && cdb > 0))) return true;
  return (abc == 0 && Between(a, b, c)) || (abd == 0 && Between(a, b, d)) || (cda == 0 && Between(c, d, a)) ||
         (cdb == 0 && Between(c, d, b));
}

// Any two edges that meet, other than neighbours of one ring at their shared corner.
bool EdgesCross(const std::vector<Ring>& rings) {
  for (size_t r = 0; r < rings.size(); ++r) {
    const auto& first = rings[r].points;
    for (size_t i = 0; i < first.size(); ++i) {
      const Point a = first[i], b = first[(i + 1) % first.size()];
      for (size_t s = r; s < rings.size(); ++s) {
        const auto& second = rings[s].points;
        for (size_t j = s == r ? i + 1 : 0; j < second.size(); ++j) {
          const bool neighbours = s == r && (j == i + 1 || (i == 0 && j == first.size() - 1));
          if (!neighbours && Touch(a, b, second[j], second[(j + 1) % second.size()])) return true;
        }
      }
    }
  }
  return false;
}

bool Contains(const Ring& ring, Point p) {
  bool inside = false;
  for (size_t i = 0; i < ring.points.size(); ++i) {
    const Point a = ring.points[i], b = ring.points[(i + 1) % ring.points.size()];
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
  }
  return inside;
}

bool Fills(GLenum rule, int winding) {
  switch (rule) {
    case GLU_TESS_WINDING_ODD: return winding % 2 != 0;
    case GLU_TESS_WINDING_NONZERO: return winding != 0;
    case GLU_TESS_WINDING_POSITIVE: return winding > 0;
    case GLU_TESS_WINDING_NEGATIVE: return winding < 0;
    default: return std::abs(winding) >= 2;
  }
}

// Parents before children, each ring's winding the sum of its own turn and its parents'.
void Nest(std::vector<Ring>& rings, GLenum rule) {
  std::vector<size_t> order(rings.size());
  std::iota(order.begin(), order.end(), 0);
  std::ranges::sort(order, [&](size_t a, size_t b) { return std::abs(rings[a].area) > std::abs(rings[b].area); });
  for (size_t k = 0; k < order.size(); ++k) {
    Ring& ring = rings[order[k]];
    for (size_t outer = k; outer-- > 0;) {
      if (Contains(rings[order[outer]], ring.points[0])) {
        ring.parent = static_cast<int>(order[outer]);
        break;
      }
    }
    const int outside = ring.parent >= 0 ? rings[ring.parent].winding : 0;
    ring.winding = outside + (ring.area > 0 ? 1 : -1);
    ring.filled = Fills(rule, ring.winding);
    ring.bounds = ring.filled != (ring.parent >= 0 && rings[ring.parent].filled);
  }
}

// A corner of the polygon being cut into triangles. `bounds` is for the edge to the next corner.
struct Corner {
  Point point;
  const TessVertex* vertex;
  bool bounds;
};

// All the edges of one ring bound the region alike, so that its order can simply be turned round.
std::vector<Corner> Corners(const Ring& ring, bool counterClockwise) {
  std::vector<Corner> corners;
  for (size_t i = 0; i < ring.points.size(); ++i) corners.push_back({ring.points[i], ring.vertices[i], ring.bounds});
  if ((ring.area > 0) != counterClockwise) std::reverse(corners.begin(), corners.end());
  return corners;
}

// Whether `p` lies inside the wedge that the polygon makes at corner `at`.
bool InWedge(const std::vector<Corner>& polygon, size_t at, Point p) {
  const size_t count = polygon.size();
  const Point before = polygon[(at + count - 1) % count].point, corner = polygon[at].point;
  const Point after = polygon[(at + 1) % count].point;
  const bool left = Turn(before, corner, p) > 0, right = Turn(corner, after, p) > 0;
  return Turn(before, corner, after) > 0 ? left && right : left || right;
}

bool InTriangle(Point a, Point b, Point c, Point p) {
  return Turn(a, b, p) >= 0 && Turn(b, c, p) >= 0 && Turn(c, a, p) >= 0;
}

// The corner of the polygon that the hole's rightmost corner can see, looking towards +x first.
size_t BridgeEnd(const std::vector<Corner>& polygon, Point from) {
  const size_t count = polygon.size();
  double nearest = INFINITY;
  size_t end = 0;
  for (size_t i = 0; i < count; ++i) {
    const Point a = polygon[i].point, b = polygon[(i + 1) % count].point;
    if ((a.y > from.y) == (b.y > from.y) && a.y != from.y && b.y != from.y) continue;
    double x;
    if (a.y == b.y) {
      x = std::min(a.x, b.x);
    } else {
      x = a.x + (from.y - a.y) * (b.x - a.x) / (b.y - a.y);
    }
    if (x < from.x || x >= nearest) continue;
    nearest = x;
    end = a.x > b.x ? i : (i + 1) % count;
    if (a.y == from.y && a.x == x) end = i;
    if (b.y == from.y && b.x == x) end = (i + 1) % count;
  }
  if (nearest == INFINITY) return 0;
  // A corner inside the triangle from the hole to the hit would hide the end; the nearest in angle is seen.
  // A hit on a corner is that corner.
  const Point hit{nearest, from.y}, seen = polygon[end].point;
  double bestSlope = INFINITY, bestDistance = INFINITY;
  for (size_t i = 0; i < count && hit != seen; ++i) {
    const Point p = polygon[i].point;
    if (p == seen || p == hit) continue;
    const bool inside = Turn(from, hit, seen) > 0 ? InTriangle(from, hit, seen, p) : InTriangle(from, seen, hit, p);
    if (!inside || p.x < from.x) continue;
    const double slope = std::abs(p.y - from.y) / std::max(p.x - from.x, 1e-300);
    const double distance = std::hypot(p.x - from.x, p.y - from.y);
    if (slope < bestSlope || (slope == bestSlope && distance < bestDistance)) {
      bestSlope = slope, bestDistance = distance, end = i;
    }
  }
  // Of corners that share the point, the one whose wedge holds the hole.
  for (size_t i = 0; i < count; ++i) {
    if (polygon[i].point == polygon[end].point && InWedge(polygon, i, from)) return i;
  }
  return end;
}

// Cuts the polygon from its corner that the hole sees to the hole's rightmost corner, and walks round the hole.
void Bridge(std::vector<Corner>& polygon, std::vector<Corner> hole) {
  const auto rightmost = std::ranges::max_element(hole, {}, [](const Corner& c) { return c.point.x; });
  std::rotate(hole.begin(), rightmost, hole.end());
  const size_t end = BridgeEnd(polygon, hole.front().point);

  std::vector<Corner> splice = hole;
  splice.push_back({hole.front().point, hole.front().vertex, false});
  splice.push_back(polygon[end]);
  polygon[end].bounds = false;
  polygon.insert(polygon.begin() + end + 1, splice.begin(), splice.end());
}

class EarCutter {
 public:
  EarCutter(std::vector<Corner> polygon, std::vector<Triangle>& out)
      : corners_(std::move(polygon)), next_(corners_.size()), previous_(corners_.size()), out_(out) {
    for (size_t i = 0; i < corners_.size(); ++i) {
      next_[i] = (i + 1) % corners_.size();
      previous_[i] = (i + corners_.size() - 1) % corners_.size();
    }
  }

  void Cut() {
    size_t left = corners_.size(), at = 0, tried = 0;
    while (left > 3) {
      if (IsEar(at)) {
        at = Clip(at, true);
        --left, tried = 0;
      } else if (++tried > left) {
        const size_t rescued = Rescue(at);
        at = Clip(rescued, TurnAt(rescued) > 0);
        --left, tried = 0;
      } else {
        at = next_[at];
      }
    }
    if (left == 3 && TurnAt(at) > 0) Emit(at, corners_[next_[at]].bounds);
  }

 private:
  double TurnAt(size_t i) const {
    return Turn(corners_[previous_[i]].point, corners_[i].point, corners_[next_[i]].point);
  }

  bool IsEar(size_t i) const {
    if (TurnAt(i) <= 0) return false;
    const Point a = corners_[previous_[i]].point, b = corners_[i].point, c = corners_[next_[i]].point;
    for (size_t j = next_[next_[i]]; j != previous_[i]; j = next_[j]) {
      const Point p = corners_[j].point;
      if (p != a && p != b && p != c && InTriangle(a, b, c, p)) return false;
    }
    return true;
  }

  // With no ear to be found, a flat corner goes without a triangle; failing that, the sharpest convex one is cut.
  size_t Rescue(size_t from) const {
    size_t best = from;
    size_t i = from;
    do {
      if (TurnAt(i) == 0) return i;
      if (TurnAt(i) > TurnAt(best)) best = i;
      i = next_[i];
    } while (i != from);
    return best;
  }

  void Emit(size_t i, bool closingBounds) {
    const size_t a = previous_[i], c = next_[i];
    out_.push_back({{corners_[a].vertex, corners_[i].vertex, corners_[c].vertex},
                    {corners_[a].bounds, corners_[i].bounds, closingBounds}});
  }

  // Returns the corner before, which may have become an ear.
  size_t Clip(size_t i, bool emit) {
    const size_t a = previous_[i], c = next_[i];
    if (emit) {
      Emit(i, false);
      corners_[a].bounds = false;
    } else {
      corners_[a].bounds = corners_[a].bounds && corners_[i].bounds;
    }
    next_[a] = c;
    previous_[c] = a;
    return a;
  }

  std::vector<Corner> corners_;
  std::vector<size_t> next_;
  std::vector<size_t> previous_;
  std::vector<Triangle>& out_;
};

void Triangulate(const std::vector<Ring>& rings, size_t outer, std::vector<Triangle>& out) {
  std::vector<Corner> polygon = Corners(rings[outer], true);
  std::vector<std::vector<Corner>> holes;
  for (const Ring& ring : rings) {
    if (ring.parent == static_cast<int>(outer)) holes.push_back(Corners(ring, false));
  }
  const auto rightmost = [](const std::vector<Corner>& hole) {
    return std::ranges::max(hole, {}, [](const Corner& c) { return c.point.x; }).point.x;
  };
  std::ranges::sort(holes, [&](const auto& a, const auto& b) { return rightmost(a) > rightmost(b); });
  for (const auto& hole : holes) Bridge(polygon, hole);
  EarCutter(std::move(polygon), out).Cut();
}

}  // namespace

Tessellation Tessellate(const std::vector<Contour>& contours, std::array<double, 3> normal, GLenum windingRule,
                        bool boundaryOnly) {
  Tessellation result;
  if (Dot(normal, normal) == 0) normal = NormalOf(contours);
  if (Dot(normal, normal) == 0) normal = PlaneOf(contours);
  if (Dot(normal, normal) == 0) return result;

  const Plane plane(normal);
  std::vector<Ring> rings;
  for (const Contour& contour : contours) {
    Ring ring = Project(contour, plane);
    if (ring.points.size() >= 3) rings.push_back(std::move(ring));
  }
  if ((result.edgesCross = EdgesCross(rings))) return result;
  // Without crossings, a ring of no area has all its corners on one line.
  std::erase_if(rings, [](const Ring& ring) { return ring.area == 0; });
  Nest(rings, windingRule);

  for (size_t i = 0; i < rings.size(); ++i) {
    if (boundaryOnly && rings[i].bounds) {
      std::vector<const TessVertex*>& outline = result.outlines.emplace_back();
      for (const Corner& corner : Corners(rings[i], rings[i].filled)) outline.push_back(corner.vertex);
    } else if (!boundaryOnly && rings[i].filled) {
      Triangulate(rings, i, result.triangles);
    }
  }
  return result;
}

}  // namespace glu
