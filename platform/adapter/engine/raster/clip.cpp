/*
 * Cuts triangles and lines against the view planes and the user's planes, then maps what is left
 * to the window and hands it to the rasteriser. Cutting is done on clip coordinates, before the
 * division by w, where positions and attributes still vary linearly along an edge. Distance gives
 * the side of a plane that a vertex lies on, and the other steps build on its sign and ratios.
 */
#include "platform/adapter/engine/raster/clip.h"

#include <algorithm>

namespace sim::raster {
namespace {

template <size_t N>
void Mix(std::array<float, N>& out, const std::array<float, N>& a, const std::array<float, N>& b, float t) {
  for (size_t i = 0; i < N; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
}

}  // namespace

// The same t applies to every array, so position, eye coordinates and both sets of attributes stay
// in step at the new vertex.
ClipVertex Between(const ClipVertex& a, const ClipVertex& b, float t) {
  ClipVertex mixed;
  Mix(mixed.clip, a.clip, b.clip, t);
  Mix(mixed.eye, a.eye, b.eye, t);
  Mix(mixed.attributes, a.attributes, b.attributes, t);
  Mix(mixed.back, a.back, b.back, t);
  return mixed;
}

// At least 0 is inside. The view planes come in pairs for each axis, w + c and then w - c: plane 3
// is w - y, so y = 3 with w = 2 gives -1, outside. User planes are measured in eye coordinates.
float Clipper::Distance(const ClipVertex& vertex, uint32_t plane) const {
  const Vec4& c = vertex.clip;
  if (plane < kViewPlanes) {
    const float along = c[plane / 2];
    return plane % 2 == 0 ? c[3] + along : c[3] - along;
  }
  const Vec4& p = userPlanes_[plane - kViewPlanes];
  const Vec4& e = vertex.eye;
  return p[0] * e[0] + p[1] * e[1] + p[2] * e[2] + p[3] * e[3];
}

bool Clipper::Inside(const ClipVertex& vertex) const {
  for (uint32_t plane = 0; plane < Planes(); ++plane) {
    // Written as a negation so that a distance that is not a number counts as outside.
    if (!(Distance(vertex, plane) >= 0)) return false;
  }
  return true;
}

std::vector<ClipVertex> Clipper::Polygon(std::vector<ClipVertex> corners) const {
  std::vector<OutlineCorner> outline;
  outline.reserve(corners.size());
  for (ClipVertex& corner : corners) outline.push_back({.vertex = std::move(corner)});
  outline = Outline(std::move(outline));
  corners.clear();
  for (OutlineCorner& corner : outline) corners.push_back(std::move(corner.vertex));
  return corners;
}

// Each pass cuts the outline by one plane and feeds its result to the next. Fewer than three
// corners at any point leaves nothing.
std::vector<OutlineCorner> Clipper::Outline(std::vector<OutlineCorner> corners) const {
  std::vector<OutlineCorner> kept;
  for (uint32_t plane = 0; plane < Planes() && corners.size() >= 3; ++plane) {
    kept.clear();
    for (size_t i = 0; i < corners.size(); ++i) {
      const OutlineCorner& here = corners[i];
      const OutlineCorner& next = corners[(i + 1) % corners.size()];
      const float d0 = Distance(here.vertex, plane), d1 = Distance(next.vertex, plane);
      if (d0 >= 0) kept.push_back(here);
      if ((d0 >= 0) == (d1 >= 0)) continue;
      const bool entering = d0 < 0;
      // The signs differ here, so the divisor is not 0: distances 1 and -3 cut at 0.25. A corner
      // where the outline enters begins the rest of the old edge and keeps its tag; one where it
      // leaves begins an edge along the plane.
      kept.push_back({.vertex = Between(here.vertex, next.vertex, d0 / (d0 - d1)),
                      .starts = entering ? here.starts : OutlineCorner::kCutEdge,
                      .from = here.starts});
    }
    // Each pass starts where a walk from the last corner starts: with the cut on the closing edge, where it has one.
    const float dLast = Distance(corners.back().vertex, plane), dFirst = Distance(corners.front().vertex, plane);
    // The cut on the closing edge was pushed last, so this brings it to the front. The order
    // matters because DrawClippedTriangle fans out from the first corner.
    if ((dLast >= 0) != (dFirst >= 0)) std::rotate(kept.rbegin(), kept.rbegin() + 1, kept.rend());
    corners.swap(kept);
  }
  if (corners.size() < 3) corners.clear();
  return corners;
}

// Narrows the stretch of the line that lies inside every plane: distances -1 and 3 raise enter to
// 0.25, and 3 and -1 lower leave to 0.75. The ends change only when it returns true.
bool Clipper::Segment(ClipVertex& a, ClipVertex& b) const {
  float enter = 0, leave = 1;
  for (uint32_t plane = 0; plane < Planes(); ++plane) {
    const float d0 = Distance(a, plane), d1 = Distance(b, plane);
    if (d0 < 0 && d1 < 0) return false;
    if (d0 < 0) enter = std::max(enter, d0 / (d0 - d1));
    if (d1 < 0) leave = std::min(leave, d0 / (d0 - d1));
  }
  if (enter > leave) return false;
  // Both fractions are measured between the original ends, so the first is kept for cutting b
  // after a has moved.
  const ClipVertex from = a;
  if (enter > 0) a = Between(from, b, enter);
  if (leave < 1) b = Between(from, b, leave);
  return true;
}

WindowVertex ToWindow(const ClipVertex& vertex, const Viewport& viewport) {
  WindowVertex window;
  // A w of 0 gives 0 here instead of an infinity, which puts the vertex at the viewport's offset.
  const float invW = vertex.clip[3] != 0 ? 1 / vertex.clip[3] : 0;
  window.x = vertex.clip[0] * invW * viewport.scale[0] + viewport.offset[0];
  window.y = vertex.clip[1] * invW * viewport.scale[1] + viewport.offset[1];
  window.z = vertex.clip[2] * invW * viewport.scale[2] + viewport.offset[2];
  window.invW = invW;
  window.attributes = vertex.attributes;
  window.back = vertex.back;
  return window;
}

void DrawClippedTriangle(Rasteriser& rasteriser, const Clipper& clipper, const Viewport& viewport, bool clipSpace,
                         const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ClipVertex& provoking,
                         bool twoSided) {
  const auto window = [&](const ClipVertex& vertex) { return ToWindow(vertex, viewport); };
  // Taken from the uncut vertex, so flat shading holds even where that corner is clipped away.
  const WindowVertex shade = window(provoking);
  if (!clipSpace || (clipper.Inside(a) && clipper.Inside(b) && clipper.Inside(c))) {
    return rasteriser.Triangle(window(a), window(b), window(c), shade, twoSided);
  }
  const std::vector<ClipVertex> polygon = clipper.Polygon({a, b, c});
  for (size_t i = 2; i < polygon.size(); ++i) {
    rasteriser.Triangle(window(polygon[0]), window(polygon[i - 1]), window(polygon[i]), shade, twoSided);
  }
}

void DrawClippedLine(Rasteriser& rasteriser, const Clipper& clipper, const Viewport& viewport, bool clipSpace,
                     ClipVertex a, ClipVertex b) {
  // Has to be taken before Segment, which may move b.
  const WindowVertex shade = ToWindow(b, viewport);
  if (clipSpace && !clipper.Segment(a, b)) return;
  rasteriser.Line(ToWindow(a, viewport), ToWindow(b, viewport), shade);
}

}  // namespace sim::raster
