// Clipping a convex polygon, one plane at a time.
#include <algorithm>

#include "opengl/state/geometry_state.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_buffer.h"
#include "opengl/state/vertex_edge_flag.h"
#include "opengl/state/vertex_flags.h"
#include "opengl/state/vertex_needs.h"
#include "opengl/state/vertex_size_bits.h"
#include "opengl/state/window_mapping.h"
#include "opengl/swrast/clip/clip.h"
#include "opengl/swrast/clip/planes.h"
#include "opengl/swrast/vertex/finish_vertex.h"
#include "opengl/swrast/vertex/vertex_math.h"

namespace zrv::gl {
namespace {

constexpr size_t kTriangleCorners = 3;
constexpr size_t kCrossingsPerPlane = 2;  // of a convex polygon

class VertexList {
 public:
  void Clear() { size_ = 0; }
  // Nothing checks the bound here. Both functions that fill a list from a caller's polygon first
  // refuse more than kSwImmediateCapacity corners.
  void Add(SwVertex& vertex) { vertices_[size_++] = &vertex; }
  std::span<SwVertex* const> Span() const { return {vertices_.data(), size_}; }

 private:
  // A plane adds at most one vertex more than it removes.
  std::array<SwVertex*, kSwImmediateCapacity + SW_FRUSTUM_PLANES.size() + kMaxClipPlanes> vertices_;
  size_t size_ = 0;
};

using Polygon = std::span<SwVertex* const>;

// kLeft means that at least three corners remain, kNone that there is nothing to draw, and
// kConcave that the polygon cannot be clipped as a whole.
enum class Cut { kLeft, kNone, kConcave };

// Takes its new vertices from the front of `pool`. The edge from the vertex made where the polygon leaves the plane's
// inside runs along the plane, and is drawn whatever flag the edge that left had.
Cut ClipAgainst(GlContext& ctx, const ClipPlane& plane, Polygon polygon, VertexList& result, SwVertex*& pool) {
  const ClipInterpolateProc interpolate = ctx.geometry->PolygonClipInterpolator;
  result.Clear();
  size_t crossings = 0;
  // Starting from the last corner makes the closing edge the first one tested. For a square with
  // distances 1, 1, 1, -1 the result is a cut, the three inside corners and a second cut: four
  // corners become five.
  SwVertex* previous = polygon.back();
  ClipPlane::Distance toPrevious = plane.DistanceOf(*previous);

  for (SwVertex* current : polygon) {
    const ClipPlane::Distance toCurrent = plane.DistanceOf(*current);
    // A NaN distance compares false and so counts as outside. A cut towards such a vertex gets a
    // NaN position and fails the finite test below.
    const bool inside = toCurrent >= 0;
    if (inside != (toPrevious >= 0)) {
      if (++crossings > kCrossingsPerPlane) return Cut::kConcave;
      SwVertex& cut = *pool++;
      inside ? plane.Cut(interpolate, cut, *previous, toPrevious, *current, toCurrent)
             : plane.Cut(interpolate, cut, *current, toCurrent, *previous, toPrevious);
      if (!HasFinitePosition(cut)) return Cut::kNone;
      // A vertex's edge flag speaks for the edge that leaves it. Where the outline comes back
      // inside, the rest of the edge from `previous` starts at the cut, so the cut inherits that
      // flag.
      cut.flags |= previous->flags & ~SW_VTX_SIZE_MASK;
      FogCutVertex(ctx, cut);
      if (!inside) cut.flags |= SW_VTX_EDGE;
      result.Add(cut);
    }
    if (inside) result.Add(*current);
    previous = current;
    toPrevious = toCurrent;
  }
  return result.Span().size() >= kTriangleCorners ? Cut::kLeft : Cut::kNone;
}

// Rounding may leave a vertex just outside the plane that it was cut at.
void ProjectIntoViewport(const WindowMapping& mapping, SwVertex& vertex) {
  ProjectToWindow(mapping, vertex);
  for (size_t axis : {kX, kY}) {
    // The scale may be negative, hence the absolute value. With centre 320 and scale -320, x is
    // held between 0 and 640.
    const float centre = mapping.ViewportCentre[axis], reach = std::abs(mapping.ViewportScale[axis]);
    vertex.win[axis] = std::fmin(std::fmax(vertex.win[axis], centre - reach), centre + reach);
  }
}

// Only the polygon's own edges keep their flags.
void DrawFan(GlContext& ctx, Polygon polygon) {
  SwVertex& hub = *polygon[0];
  const uint32_t hubEdge = hub.flags & SW_VTX_EDGE;
  // Corners 0 to 4 give the triangles 0 1 2, 0 2 3 and 0 3 4. The hub's flag holds for the first
  // only and the tip's for the last only, as their other edges are diagonals. A tip gets its flag
  // back at once because it is the middle corner of the next triangle.
  for (size_t i = 2; i < polygon.size(); ++i) {
    SwVertex& tip = *polygon[i];
    const uint32_t tipEdge = tip.flags & SW_VTX_EDGE;
    if (i + 1 < polygon.size()) tip.flags &= ~SW_VTX_EDGE;
    ctx.pipeline->RenderTriangle(ctx, hub, *polygon[i - 1], tip);
    tip.flags |= tipEdge;
    hub.flags &= ~SW_VTX_EDGE;
  }
  // The hub may be the caller's own vertex, so its flag is put back as it was.
  hub.flags |= hubEdge;
}

// False, with nothing drawn, when a plane crosses the polygon's outline more than twice.
bool SwClipPolygonPlanes(GlContext& ctx, Polygon polygon, uint32_t codes) {
  // True here means dealt with, not drawn: false is kept for a polygon that is not convex.
  if (!std::ranges::all_of(polygon, [](const SwVertex* vertex) { return HasFinitePosition(*vertex); })) return true;
  if (codes & SW_CLIP_MASK) {
    const uint32_t needs = NeedsBeforeClipping(ctx) | ctx.needs->faceLitBit[kBackFace];
    for (SwVertex* vertex : polygon) SwFinishVertex(ctx, *vertex, needs);
  }

  // Each pass reads the list that the pass before it wrote, so two are enough, and a list is not
  // cleared while it is being read.
  std::array<VertexList, 2> lists;
  size_t passes = 0;
  // The pool moves on through all the planes, since a vertex made at one plane may still be a
  // corner at the next. It belongs to the context, so a nested clip would overwrite vertices still
  // in use.
  SwVertex* pool = ctx.transform->ClipScratchVertices.data();
  Cut cut = Cut::kLeft;
  ForEachClipPlane(ctx, codes, [&](const ClipPlane& plane) {
    VertexList& result = lists[passes++ % lists.size()];
    cut = ClipAgainst(ctx, plane, polygon, result, pool);
    polygon = result.Span();
    return cut == Cut::kLeft;
  });
  if (cut != Cut::kLeft) return cut == Cut::kNone;

  if (ctx.needs->VertexNeeds & SW_VTX_WINDOW) {
    for (SwVertex* vertex : polygon) ProjectIntoViewport(*ctx.mapping, *vertex);
  }
  DrawFan(ctx, polygon);
  return true;
}

}  // namespace

void SwClipTriangle(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r, uint32_t codes) {
  // The answer can be ignored: a closed outline crosses a plane an even number of times, which for
  // three edges is at most two.
  SwClipPolygonPlanes(ctx, std::array{&p, &q, &r}, codes);
}

bool SwClipOutline(GlContext& ctx, std::span<SwVertex* const> corners, uint32_t codes) {
  if (corners.size() < kTriangleCorners || corners.size() > static_cast<size_t>(kSwImmediateCapacity)) return false;
  // SwClipPolygonPlanes would drop the whole polygon and answer true. Answering false lets the
  // caller go by triangles, so that only those with the bad corner are lost.
  if (!std::ranges::all_of(corners, [](const SwVertex* corner) { return HasFinitePosition(*corner); })) return false;
  VertexList list;
  for (SwVertex* corner : corners) list.Add(*corner);
  return SwClipPolygonPlanes(ctx, list.Span(), codes);
}

void SwClipPolygon(GlContext& ctx, SwVertex* vertices, int32_t count) {
  if (count < static_cast<int32_t>(kTriangleCorners) || count > kSwImmediateCapacity) return;
  // This stays the first corner as given, even when clipping cuts that corner away.
  ctx.pipeline->provokingVertex = vertices;

  VertexList list;
  uint32_t any = 0, all = SW_CLIP_MASK;
  for (SwVertex& vertex : std::span(vertices, count)) {
    list.Add(vertex);
    any |= vertex.flags;
    all &= vertex.flags;
  }
  // A bit left in `all` is a plane that every corner is outside of, so nothing could remain.
  if (all == 0) SwClipPolygonPlanes(ctx, list.Span(), any);
}

}  // namespace zrv::gl
