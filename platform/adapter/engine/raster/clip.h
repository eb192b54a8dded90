// Clipping in homogeneous coordinates against the view volume and the user's planes, and the viewport transform that
// takes what is left into the window.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/adapter/engine/raster/setup.h"

namespace sim::raster {

using Vec4 = std::array<float, 4>;

struct ClipVertex {
  Vec4 clip{0, 0, 0, 1};
  Vec4 eye{0, 0, 0, 1};  // For the user's planes, which lie in eye space.
  std::array<float, kAttributes> attributes{};
  std::array<float, 8> back{};
};

struct Viewport {
  std::array<float, 3> scale{1, 1, 1};
  std::array<float, 3> offset{0, 0, 0};
};

// A corner of what clipping leaves of a polygon, with the polygon's edge that runs from it and, for a corner that
// clipping made, the edge that it was cut from; either may be an edge that clipping made along a plane.
struct OutlineCorner {
  static constexpr uint32_t kCutEdge = ~0u;
  static constexpr uint32_t kOwnCorner = ~1u;  // `from` of a corner of the polygon itself.

  ClipVertex vertex;
  uint32_t starts = 0;
  uint32_t from = kOwnCorner;
};

class Clipper {
 public:
  // Planes (a, b, c, d) keep the points of eye space where a x + b y + c z + d w is not negative.
  explicit Clipper(std::vector<Vec4> userPlanes = {}) : userPlanes_(std::move(userPlanes)) {}

  bool Inside(const ClipVertex& vertex) const;
  // The polygon that is left, in order; fewer than three corners when nothing is.
  std::vector<ClipVertex> Polygon(std::vector<ClipVertex> corners) const;
  // The same, keeping track of which of the polygon's edges each corner begins. Where the polygon leaves a plane, the
  // edge along the plane back to where it enters again is one that clipping made.
  std::vector<OutlineCorner> Outline(std::vector<OutlineCorner> corners) const;
  // False when nothing of the segment is left.
  bool Segment(ClipVertex& a, ClipVertex& b) const;

 private:
  static constexpr uint32_t kViewPlanes = 6;
  float Distance(const ClipVertex& vertex, uint32_t plane) const;
  uint32_t Planes() const { return kViewPlanes + static_cast<uint32_t>(userPlanes_.size()); }

  std::vector<Vec4> userPlanes_;
};

ClipVertex Between(const ClipVertex& a, const ClipVertex& b, float t);
WindowVertex ToWindow(const ClipVertex& vertex, const Viewport& viewport);

// A primitive of clip-space vertices, clipped while `clipSpace` holds, taken into the window and rasterised: what is
// left of a triangle as a fan of triangles, and a line shaded by its second vertex.
void DrawClippedTriangle(Rasteriser& rasteriser, const Clipper& clipper, const Viewport& viewport, bool clipSpace,
                         const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ClipVertex& provoking,
                         bool twoSided);
void DrawClippedLine(Rasteriser& rasteriser, const Clipper& clipper, const Viewport& viewport, bool clipSpace,
                     ClipVertex a, ClipVertex b);

}  // namespace sim::raster
