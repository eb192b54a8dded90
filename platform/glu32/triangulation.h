// The geometry of the tessellator: from contours in space to the triangles or outlines of the region that the
// winding rule fills. Contours may nest to any depth, but no two edges may cross or touch.
#pragma once

#include <GL/glu.h>

#include <array>
#include <vector>

namespace glu {

struct TessVertex {
  std::array<double, 3> coords;
  void* data;
};

using Contour = std::vector<TessVertex>;

struct Triangle {
  std::array<const TessVertex*, 3> corners;  // Counter-clockwise about the normal.
  std::array<bool, 3> boundary;              // Whether the edge from each corner to the next bounds the region.
};

struct Tessellation {
  std::vector<Triangle> triangles;
  // Each outline has the filled region on its left, seen from where the normal points.
  std::vector<std::vector<const TessVertex*>> outlines;
  bool edgesCross = false;  // Nothing else is made then.
};

// A normal of no length is worked out from the contours, pointing the way that gives their areas a positive sum.
Tessellation Tessellate(const std::vector<Contour>& contours, std::array<double, 3> normal, GLenum windingRule,
                        bool boundaryOnly);

}  // namespace glu
