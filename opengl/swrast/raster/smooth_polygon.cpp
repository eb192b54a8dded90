// Anti-aliased triangles. The pixels along the edges are sampled on a grid and drawn one by one; those between them
// go out as a span.
#include <algorithm>
#include <cmath>
#include <limits>

#include "opengl/state/hint_state.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/swrast/raster/planes.h"
#include "opengl/swrast/raster/shading.h"
#include "opengl/swrast/raster/triangle.h"
#include "opengl/swrast/raster/vertex_values.h"
#include "opengl/swrast/stages.h"

namespace zrv::gl {
namespace {

// Corners and samples lie on coarse grids, so in doubles the edge functions are exact.
struct Point {
  double x;
  double y;
};

Point SnapToSubPixels(const SwVertex& vertex) {
  constexpr double kSteps = 1 << kSubPixelBits;
  return {std::floor(vertex.win[kX] * kSteps) / kSteps, std::floor(vertex.win[kY] * kSteps) / kSteps};
}

// Both triangles of a shared edge order its ends alike, so a sample that lies on it belongs to one of them.
class EdgeFunction {
 public:
  EdgeFunction(Point p, Point q, Point opposite) : from_(p), to_(q) {
    if (p.y < q.y || (p.y == q.y && p.x < q.x)) std::swap(from_, to_);
    inside_ = ValueAt(opposite) > 0.0;
  }

  double ValueAt(Point at) const { return (to_.y - from_.y) * (at.x - to_.x) + (from_.x - to_.x) * (at.y - to_.y); }
  bool Admits(Point sample) const { return (ValueAt(sample) > 0.0) == inside_; }

  // Widens [left, right] to take in the part of the edge that lies in a row.
  void Enclose(int32_t row, double& left, double& right) const {
    if (from_.y < row || to_.y > row + 1 || from_.y == to_.y) return;
    for (const double y : {std::max<double>(to_.y, row), std::min<double>(from_.y, row + 1)}) {
      const double x = to_.x + (y - to_.y) * (from_.x - to_.x) / (from_.y - to_.y);
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }

 private:
  Point from_;  // has the larger y
  Point to_;
  bool inside_;
};

struct Coverage {
  float fraction = 0.0f;
  Vec2 centre{};  // of the box around the covered samples
};

class SmoothPolygon {
 public:
  SmoothPolygon(GlContext& ctx, const TriangleRows& rows, Point a, Point b, Point c)
      : ctx_(ctx),
        rows_(rows),
        edges_{{{a, b, c}, {b, c, a}, {c, a, b}}},
        samplesPerAxis_(ctx.hints->polygonSmooth == GL_NICEST ? 8 : 4) {}

  // A triangle is convex, so whatever lies between two fully covered pixels is fully covered.
  void DrawRow(int32_t y) const {
    auto [left, right] = ColumnsOf(y);
    while (left < right && !FindsInteriorAt(left, y)) ++left;
    while (right - 1 > left && !FindsInteriorAt(right - 1, y)) --right;
    rows_.Draw(y, left, right);
  }

 private:
  std::pair<int32_t, int32_t> ColumnsOf(int32_t y) const {
    double left = std::numeric_limits<double>::max();
    double right = -left;
    for (const EdgeFunction& edge : edges_) edge.Enclose(y, left, right);
    if (left > right) return {};
    return {std::max(static_cast<int32_t>(std::floor(left)), rows_.bounds().left),
            std::min(static_cast<int32_t>(std::ceil(right)), rows_.bounds().right)};
  }

  Coverage SwPixelCoverage(int32_t x, int32_t y) const {
    const double step = 1.0 / samplesPerAxis_;
    int32_t covered = 0;
    Point low{x + 1.0, y + 1.0};
    Point high{x + 0.0, y + 0.0};
    for (int32_t v = 0; v < samplesPerAxis_; ++v) {
      for (int32_t u = 0; u < samplesPerAxis_; ++u) {
        const Point sample{x + (u + 0.5) * step, y + (v + 0.5) * step};
        if (!edges_[0].Admits(sample) || !edges_[1].Admits(sample) || !edges_[2].Admits(sample)) continue;
        ++covered;
        low = {std::min(low.x, sample.x), std::min(low.y, sample.y)};
        high = {std::max(high.x, sample.x), std::max(high.y, sample.y)};
      }
    }
    return {static_cast<float>(covered * step * step),
            {static_cast<float>((low.x + high.x) / 2), static_cast<float>((low.y + high.y) / 2)}};
  }

  bool IsStippledOut(int32_t x, int32_t y) const {
    return ctx_.pipeline->Has(RASTER_STIPPLE) && !(SwStippleFrom(ctx_, x, y) & FragmentMask::kFirstBit);
  }

  // True for a pixel that is fully covered, which is left to the span. Any other is drawn here.
  bool FindsInteriorAt(int32_t x, int32_t y) const {
    const Coverage coverage = SwPixelCoverage(x, y);
    if (coverage.fraction == 1.0f) return true;
    if (coverage.fraction == 0.0f || IsStippledOut(x, y)) return false;

    SwFragment fragment{x, y};
    if (!rows_.Shade(coverage.centre, fragment)) return false;
    SwCoverFragment(ctx_, fragment, coverage.fraction);
    DeliverFragment(ctx_, fragment);
    return false;
  }

  GlContext& ctx_;
  const TriangleRows& rows_;
  std::array<EdgeFunction, 3> edges_;
  int32_t samplesPerAxis_;
};

}  // namespace

void SwFillSmoothPolygon(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r) {
  if (!IsWithinReach(p) || !IsWithinReach(q) || !IsWithinReach(r)) return;
  const TriangleRows rows(ctx, p, q, r);
  const Point a = SnapToSubPixels(*rows.sorted()[0]);
  const Point b = SnapToSubPixels(*rows.sorted()[1]);
  const Point c = SnapToSubPixels(*rows.sorted()[2]);
  if (EdgeFunction(a, b, c).ValueAt(c) == 0.0) return;

  const SmoothPolygon polygon(ctx, rows, a, b, c);
  const int32_t end = std::min(static_cast<int32_t>(std::ceil(c.y)), rows.bounds().bottom);
  for (int32_t y = std::max(static_cast<int32_t>(std::floor(a.y)), rows.bounds().top); y < end; ++y) polygon.DrawRow(y);
}

}  // namespace zrv::gl
