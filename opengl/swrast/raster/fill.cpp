// Filled triangles. A pixel is drawn when its centre lies inside, on a right edge, or level with the largest y; so
// triangles that share an edge draw each pixel along it once.
#include <algorithm>
#include <cmath>

#include "opengl/swrast/raster/planes.h"
#include "opengl/swrast/raster/shading.h"
#include "opengl/swrast/raster/triangle.h"
#include "opengl/swrast/raster/vertex_values.h"

namespace zrv::gl {
namespace {

// The first row whose centre lies beyond the vertex.
int32_t RowAfter(const SwVertex& vertex) { return static_cast<int32_t>(std::floor(vertex.win[kY] + 0.5)); }

// Depends on its two ends alone, so that both triangles of a shared edge step it alike.
class Edge {
 public:
  Edge(const SwVertex& from, const SwVertex& to, int32_t row) {
    const double height = double{to.win[kY]} - from.win[kY];
    const double slope = height != 0.0 ? (double{to.win[kX]} - from.win[kX]) / height : 0.0;
    const int32_t firstRow = RowAfter(from);
    step_ = ToFixed(slope);
    x_ = ToFixed(from.win[kX] + 0.5 + (firstRow + 0.5 - from.win[kY]) * slope) + (row - firstRow) * step_;
  }

  // The first column whose centre lies to the right of the edge.
  int32_t Column() const { return static_cast<int32_t>(x_ >> kFractionBits); }
  void NextRow() { x_ += step_; }

 private:
  static constexpr int kFractionBits = 31;

  // An edge as flat as the limit crosses one row at most, and is never stepped.
  static int64_t ToFixed(double value) {
    constexpr double kLimit = 0x1p22;
    return static_cast<int64_t>(std::clamp(value, -kLimit, kLimit) * (int64_t{1} << kFractionBits));
  }

  int64_t x_;
  int64_t step_;
};

// The rows between the edge that spans the whole height, and the short one from `from` to `to`.
void SwScanTriangleRows(const TriangleRows& rows, const SwVertex& from, const SwVertex& to, bool longEdgeIsLeft) {
  const int32_t first = std::max(RowAfter(from), rows.bounds().top);
  const int32_t end = std::min(RowAfter(to), rows.bounds().bottom);
  if (first >= end) return;

  Edge left(*rows.sorted()[0], *rows.sorted()[2], first);
  Edge right(from, to, first);
  if (!longEdgeIsLeft) std::swap(left, right);
  for (int32_t y = first; y < end; ++y) {
    rows.Draw(y, left.Column(), right.Column());
    left.NextRow();
    right.NextRow();
  }
}

}  // namespace

void SwFillTriangle(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r) {
  if (!IsWithinReach(p) || !IsWithinReach(q) || !IsWithinReach(r)) return;
  const TriangleRows rows(ctx, p, q, r);
  const auto [a, b, c] = rows.sorted();
  const bool longEdgeIsLeft = SwTriangleArea(*a, *b, *c) > 0.0f;
  SwScanTriangleRows(rows, *a, *b, longEdgeIsLeft);
  SwScanTriangleRows(rows, *b, *c, longEdgeIsLeft);
}

}  // namespace zrv::gl
