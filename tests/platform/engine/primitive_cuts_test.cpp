// How the card's renderers cut a draw's vertices into points, lines and triangles.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/adapter/engine/raster/assemble.h"

namespace sim::raster {
namespace {

// Writes each piece as "p0", "l01" or "t012/first,last/boundary" (with "s" for a separate triangle).
struct Recorder {
  std::vector<std::string> pieces;
  void Point(size_t i) { pieces.push_back("p" + std::to_string(i)); }
  void Line(size_t i, size_t j) { pieces.push_back("l" + std::to_string(i) + std::to_string(j)); }
  void Triangle(const CutTriangle& t) {
    pieces.push_back("t" + std::to_string(t.a) + std::to_string(t.b) + std::to_string(t.c) + "/" +
                     std::to_string(t.first) + "," + std::to_string(t.last) + "/" + std::to_string(t.boundary) +
                     (t.separate ? "s" : ""));
  }
};

std::vector<std::string> Cut(Primitive primitive, size_t n) {
  Recorder recorder;
  EXPECT_TRUE(CutPrimitive(primitive, n, recorder));
  return recorder.pieces;
}

using testing::ElementsAre;
using testing::IsEmpty;

TEST(PrimitiveCuts, PointsAndLinesDropAnUnfinishedLastPiece) {
  EXPECT_THAT(Cut(Primitive::kPoints, 2), ElementsAre("p0", "p1"));
  EXPECT_THAT(Cut(Primitive::kLines, 5), ElementsAre("l01", "l23"));
  EXPECT_THAT(Cut(Primitive::kLineStrip, 3), ElementsAre("l01", "l12"));
  // Two vertices make one segment, not the same one twice.
  EXPECT_THAT(Cut(Primitive::kLineLoop, 2), ElementsAre("l01"));
  EXPECT_THAT(Cut(Primitive::kLineLoop, 3), ElementsAre("l01", "l12", "l20"));
  EXPECT_THAT(Cut(Primitive::kTriangles, 2), IsEmpty());
}

TEST(PrimitiveCuts, TrianglesKeepTheirWindingAndShadingVertices) {
  EXPECT_THAT(Cut(Primitive::kTriangles, 7), ElementsAre("t012/0,2/7s", "t345/3,5/7s"));
  EXPECT_THAT(Cut(Primitive::kTriangleFan, 4), ElementsAre("t012/0,2/7", "t023/0,3/7"));
  // Every other triangle of a strip is turned back to the strip's winding.
  EXPECT_THAT(Cut(Primitive::kTriangleStrip, 5), ElementsAre("t012/0,2/7", "t213/1,3/7", "t234/2,4/7"));
}

TEST(PrimitiveCuts, QuadsAndPolygonsHideTheirInnerDiagonals) {
  // Along the diagonal from the second corner to the fourth, as the processor cuts it.
  EXPECT_THAT(Cut(Primitive::kQuads, 4), ElementsAre("t013/0,3/5s", "t123/0,3/3s"));
  EXPECT_THAT(Cut(Primitive::kQuadStrip, 6), ElementsAre("t013/0,3/3", "t032/0,3/6", "t235/2,5/3", "t254/2,5/6"));
  // A polygon is shaded by its first vertex; only its fan's outer edges are its own.
  EXPECT_THAT(Cut(Primitive::kPolygon, 5), ElementsAre("t012/0,0/3s", "t023/0,0/2s", "t034/0,0/6s"));
  EXPECT_THAT(Cut(Primitive::kPolygon, 3), ElementsAre("t012/0,0/7s"));
}

TEST(PrimitiveCuts, OtherPrimitivesAreLeftToTheirRenderer) {
  for (const Primitive primitive : {Primitive::kRectangles, Primitive::kPointsOfTriangles}) {
    Recorder recorder;
    EXPECT_FALSE(IsCutPrimitive(primitive));
    EXPECT_FALSE(CutPrimitive(primitive, 6, recorder));
    EXPECT_THAT(recorder.pieces, IsEmpty());
  }
  EXPECT_TRUE(IsCutPrimitive(Primitive::kQuadStrip));
}

}  // namespace
}  // namespace sim::raster
