// Every mode, by every command, on every path, decodes to the primitives that the program gave.
#include <set>
#include <string>
#include <tuple>

#include "tests/opengl/layers/g1_draw/draw_fixture.h"

namespace zrv::test {
namespace {

using namespace gl::setting;

// One way through the layer: a setting that forces it, and whether the engine then does the
// transform, which decides what the lighting test can compare.
struct Path {
  const char* name;
  const gl::Setting* setting;
  int32_t value;
  bool engineTransforms;
};

// GoogleTest finds this by name when it prints a parameter; without it the struct would appear as
// raw bytes.
void PrintTo(const Path& path, std::ostream* out) { *out << path.name; }

const Path kPaths[] = {
    {"FastInStream", &kDirectImmediateWrites, 1, true}, {"FastCopied", &kDirectImmediateWrites, 0, true},
    {"VertexBuffer", &kFastImmediatePath, 0, true},     {"NoHardwareArrays", &kNoHardwareArrays, 1, true},
    {"SoftwareTransform", &kFastTcl, 0, false},         {"SinglePrimitives", &kNoBatchEmitters, 1, false},
};

// Indexed by the mode itself, so the order must be that of the GL constants, GL_POINTS = 0 to
// GL_POLYGON = 9.
const char* const kModeNames[] = {"Points",        "Lines",       "LineLoop", "LineStrip", "Triangles",
                                  "TriangleStrip", "TriangleFan", "Quads",    "QuadStrip", "Polygon"};

// Each mode of each path is a test of its own, so that they run side by side.
class EveryPath : public G1DrawTest, public testing::WithParamInterface<std::tuple<Path, GLenum>> {
 protected:
  const Path& path() const { return std::get<0>(GetParam()); }
  GLenum mode() const { return std::get<1>(GetParam()); }

  void SetUp() override {
    // SinglePrimitives needs this too: its own setting is a different one, yet it runs with the
    // processor transforming.
    Set(kFastTcl, path().engineTransforms);
    Set(*path().setting, path().value);
    Start();
  }

  // The mode by every command: immediate mode, an array draw and a ranged element draw backwards.
  void DrawEveryCommand(std::initializer_list<int> counts) {
    // One set of arrays serves all counts, since a shorter draw reads just the first of the
    // numbered vertices.
    PointAtArrays(std::max(counts));
    for (const int count : counts) {
      SCOPED_TRACE(testing::Message() << "mode " << mode() << ", " << count << " vertices");
      const Ids forwards = Sequence(count), backwards(forwards.rbegin(), forwards.rend());
      Immediate(mode(), forwards);
      ExpectPrimitives(Assemble(mode(), forwards));
      glDrawArrays(mode(), 0, count);
      ExpectPrimitives(Assemble(mode(), forwards));
      // The indices run from count - 1 down to 0, so the result differs from an array draw in
      // order, winding and provoking vertices. An engine that ignored the indices would fail here.
      ext.glDrawRangeElements(mode(), 0, count - 1, count, GL_UNSIGNED_INT, backwards.data());
      ExpectPrimitives(Assemble(mode(), backwards));
    }
  }
};

// Six paths by ten modes give 60 tests with names such as FastCopied_Quads. Range leaves out its
// end, hence the + 1. GoogleTest accepts only letters, digits and underscores in these names.
INSTANTIATE_TEST_SUITE_P(G1, EveryPath,
                         testing::Combine(testing::ValuesIn(kPaths), testing::Range<GLenum>(GL_POINTS, GL_POLYGON + 1)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + kModeNames[std::get<1>(info.param)];
                         });

// Small counts leave incomplete primitives, which GL drops: 5 vertices are two lines, one triangle
// or one quad, with the rest unused. 72 fills an inline batch and 73 goes one over. A line strip
// of 143 fills two, as the second repeats one vertex: 72 + 71.
TEST_P(EveryPath, SmoothTexturedPrimitivesArriveWhole) {
  BindTexture();
  coordinates = true;
  DrawEveryCommand({1, 2, 3, 5, 72, 73, 143, 1730});
}

// GL takes a polygon's flat colour from its first vertex and a line's or triangle's from its last.
// With 600 vertices a polygon spans batches, and the later ones must still show the first vertex's
// colour.
TEST_P(EveryPath, FlatPrimitivesTakeTheColorThatGlNames) {
  glShadeModel(GL_FLAT);
  flat = true;
  DrawEveryCommand({4, 7, 600});
}

TEST_P(EveryPath, LitPrimitivesBringTheirNormals) {
  glEnable(GL_LIGHTING);
  glEnable(GL_COLOR_MATERIAL);
  // When the processor lights the vertices they arrive with the lit colour, so the numbered
  // colours and normals can be compared only where the engine does the lighting.
  colors = normals = path().engineTransforms;
  for (const bool twoSided : {false, true}) {
    // To find its face the software pipeline needs a triangle to have an area, which not all of these do.
    if (twoSided && !path().engineTransforms) break;
    for (const bool flatShading : {false, true}) {
      SCOPED_TRACE(testing::Message() << "two-sided " << twoSided << ", flat " << flatShading);
      glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, twoSided);
      glShadeModel((flat = flatShading) ? GL_FLAT : GL_SMOOTH);
      DrawEveryCommand({4, 150});
    }
  }
}

using Unfilled = G1DrawTest;

TEST_F(Unfilled, EveryEdgeAndCornerIsDrawnOnceAcrossBatches) {
  Start();
  for (GLenum mode = GL_TRIANGLES; mode <= GL_POLYGON; ++mode) {
    // Both counts divide by 3 and 4, so no mode has vertices left over, and 156 is more than two
    // batches of 72.
    for (const int count : {12, 156}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << count << " vertices");
      // The inner sets ignore an edge's direction and the outer one merges edges that neighbours
      // share: a strip of 0, 1, 2, 3 has two triangles with 1-2 in common, and so five edges. What
      // was drawn goes into a multiset, which keeps repeats, so an edge drawn twice fails the
      // comparison.
      std::set<std::set<int>> edges;
      for (const GlPrimitive& polygon : Assemble(mode, Sequence(count))) {
        const Ids& v = polygon.corners;
        for (size_t i = 0; i < v.size(); ++i) edges.insert({v[i], v[(i + 1) % v.size()]});
      }
      glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
      Immediate(mode, Sequence(count));
      std::multiset<std::set<int>> drawn;
      for (const sim::Draw& draw : TakeDraws()) {
        for (const auto& ends : draw.Primitives()) drawn.insert({IdOf(ends[0]), IdOf(ends[1])});
      }
      EXPECT_THAT(drawn, testing::ElementsAreArray(edges));

      glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
      Immediate(mode, Sequence(count));
      ExpectPrimitives(Assemble(GL_POINTS, Sequence(count)));
    }
  }
}

// A flag belongs to the edge that starts at the vertex sent after it. Each visible edge arrives as
// its two ends and then the opposite corner. Hiding 1-2 leaves 0, 1, (2) and 2, 0, (1); hiding
// 0-1, with a flag set before glBegin, leaves 1, 2, (0) and 2, 0, (1).
TEST_F(Unfilled, AHiddenEdgeIsLeftOutWhetherItIsFlaggedInsideThePrimitiveOrBefore) {
  Start();
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  for (const int hidden : {1, 0}) {
    glEdgeFlag(hidden != 0);
    glBegin(GL_TRIANGLES);
    for (int id = 0; id < 3; ++id) {
      if (id > 0) glEdgeFlag(id != hidden);
      Send(id);
    }
    glEnd();
    EXPECT_EQ(IdsOf(TakeVertices()), hidden ? (Ids{0, 1, 2, 2, 0, 1}) : (Ids{1, 2, 0, 2, 0, 1}));
  }
}

// The second triangle is the first one reversed and must vanish, or twelve vertices would arrive
// instead of six. Here an edge is a plain pair of ends, which has no facing of its own, so culling
// has to look at the whole triangle.
TEST_F(Unfilled, StippledOutlinesAreCulled) {
  Start();
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glEnable(GL_CULL_FACE);
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(1, 0x0F0F);
  Immediate(GL_TRIANGLES, {0, 9, 5120, 0, 5120, 9});
  EXPECT_EQ(IdsOf(TakeVertices()), (Ids{0, 9, 9, 5120, 5120, 0}));
}

}  // namespace
}  // namespace zrv::test
