// Cutting a draw's vertices into the points, lines and triangles of its primitive.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/adapter/engine/draw.h"

namespace sim::raster {

// The edges of a triangle, from its first corner on, that are edges of the primitive too.
enum Boundary : uint32_t { kEdgeAB = 1, kEdgeBC = 2, kEdgeCA = 4, kEveryEdge = 7 };

// A triangle by the indices of its corners. Either the first or the last vertex of the primitive that it belongs to
// shades it flat (a polygon's is its first either way); a separate triangle is one of independent triangles or quads.
struct CutTriangle {
  size_t a, b, c;
  size_t first, last;
  uint32_t boundary = kEveryEdge;
  bool separate = false;
};

// The primitives that CutPrimitive cuts.
constexpr bool IsCutPrimitive(Primitive primitive) {
  switch (primitive) {
    case Primitive::kPoints:
    case Primitive::kLines:
    case Primitive::kLineStrip:
    case Primitive::kLineLoop:
    case Primitive::kTriangles:
    case Primitive::kTriangleFan:
    case Primitive::kTriangleStrip:
    case Primitive::kQuads:
    case Primitive::kQuadStrip:
    case Primitive::kPolygon: return true;
    default: return false;
  }
}

// Calls cut.Point(i), cut.Line(i, j) and cut.Triangle(CutTriangle) for the pieces of a primitive of n vertices, in
// the order that they are drawn. A quad is cut along its diagonal from the second to the fourth corner, which shows
// where its corners' coordinates are not of one plane (q given per corner, say). False, and
// nothing cut, for a primitive of another kind.
template <class Cut>
bool CutPrimitive(Primitive primitive, size_t n, Cut& cut) {
  switch (primitive) {
    case Primitive::kPoints:
      for (size_t i = 0; i < n; ++i) cut.Point(i);
      return true;
    case Primitive::kLines:
      for (size_t i = 1; i < n; i += 2) cut.Line(i - 1, i);
      return true;
    case Primitive::kLineStrip:
      for (size_t i = 1; i < n; ++i) cut.Line(i - 1, i);
      return true;
    case Primitive::kLineLoop:
      for (size_t i = 1; i < n; ++i) cut.Line(i - 1, i);
      if (n > 2) cut.Line(n - 1, 0);
      return true;
    case Primitive::kTriangles:
      for (size_t i = 2; i < n; i += 3) cut.Triangle(CutTriangle{i - 2, i - 1, i, i - 2, i, kEveryEdge, true});
      return true;
    case Primitive::kTriangleFan:
      for (size_t i = 2; i < n; ++i) cut.Triangle(CutTriangle{0, i - 1, i, 0, i});
      return true;
    // Every other triangle of a strip turns the other way round, and is turned back.
    case Primitive::kTriangleStrip:
      for (size_t i = 2; i < n; ++i) {
        if (i % 2 == 0) {
          cut.Triangle(CutTriangle{i - 2, i - 1, i, i - 2, i});
        } else {
          cut.Triangle(CutTriangle{i - 1, i - 2, i, i - 2, i});
        }
      }
      return true;
    case Primitive::kQuads:
      for (size_t i = 3; i < n; i += 4) {
        cut.Triangle(CutTriangle{i - 3, i - 2, i, i - 3, i, kEdgeAB | kEdgeCA, true});
        cut.Triangle(CutTriangle{i - 2, i - 1, i, i - 3, i, kEdgeAB | kEdgeBC, true});
      }
      return true;
    case Primitive::kQuadStrip:
      for (size_t i = 3; i < n; i += 2) {
        cut.Triangle(CutTriangle{i - 3, i - 2, i, i - 3, i, kEdgeAB | kEdgeBC});
        cut.Triangle(CutTriangle{i - 3, i, i - 1, i - 3, i, kEdgeBC | kEdgeCA});
      }
      return true;
    case Primitive::kPolygon:
      for (size_t i = 2; i < n; ++i) {
        const uint32_t boundary = kEdgeBC | (i == 2 ? kEdgeAB : 0u) | (i == n - 1 ? kEdgeCA : 0u);
        cut.Triangle(CutTriangle{0, i - 1, i, 0, 0, boundary, true});
      }
      return true;
    default: return false;
  }
}

}  // namespace sim::raster
