// Every primitive mode, by immediate mode and by each of the array draws, in sizes that take several buffers: the card
// decodes what the program gave, each primitive once, with its winding and each vertex's colour.
#include <GL/gl.h>
#include <GL/glext.h>

#include <numeric>
#include <string>

#include "opengl/frontend/entry_stubs.h"
#include "tests/opengl/layers/g4_draw/g4_draw_fixture.h"

namespace zrv::test {
namespace {

using ::testing::IsEmpty;

constexpr uint32_t kColourExport = 0;

// A vertex that no other vertex of the test shares, by place and by colour.
struct Vertex {
  std::array<float, 2> position;
  Vector colour;
};

Vertex VertexOf(uint32_t i) {
  return {{static_cast<float>(i % 1000) / 1024.0f, static_cast<float>(i / 1000) / 64.0f},
          {static_cast<float>(i % 256) / 256.0f, static_cast<float>(i / 256 % 256) / 256.0f, 0.5f, 1.0f}};
}

// A primitive as the list of its triangles, lines or points, each by the indices of its vertices: what the card's
// primitives cover, whichever batches they came in.
using Shape = std::vector<uint32_t>;

void AddShapes(std::vector<Shape>& out, const std::vector<uint32_t>& v) {
  if (v.size() <= 2) return out.push_back(v);
  for (size_t i = 1; i + 1 < v.size(); ++i) out.push_back({v[0], v[i], v[i + 1]});
}

// The shapes of one draw of the vertices `order`, by the engine's rules for each mode.
std::vector<Shape> ExpectedShapes(GLenum mode, const std::vector<uint32_t>& order) {
  std::vector<Shape> shapes;
  const auto& v = order;
  const size_t n = v.size();
  for (size_t i = 0; i < n; ++i) {
    switch (mode) {
      case GL_POINTS: AddShapes(shapes, {v[i]}); break;
      case GL_LINES:
        if (i % 2 == 1) AddShapes(shapes, {v[i - 1], v[i]});
        break;
      case GL_LINE_STRIP:
      case GL_LINE_LOOP:
        if (i >= 1) AddShapes(shapes, {v[i - 1], v[i]});
        if (mode == GL_LINE_LOOP && i >= 2 && i == n - 1) AddShapes(shapes, {v[i], v[0]});
        break;
      case GL_TRIANGLES:
        if (i % 3 == 2) AddShapes(shapes, {v[i - 2], v[i - 1], v[i]});
        break;
      case GL_TRIANGLE_STRIP:
        if (i >= 2) AddShapes(shapes, {v[i - 2 + i % 2], v[i - 1 - i % 2], v[i]});
        break;
      case GL_TRIANGLE_FAN:
      case GL_POLYGON:
        if (i >= 2) AddShapes(shapes, {v[0], v[i - 1], v[i]});
        break;
      case GL_QUADS:
        if (i % 4 == 3) AddShapes(shapes, {v[i - 3], v[i - 2], v[i - 1], v[i]});
        break;
      case GL_QUAD_STRIP:
        if (i >= 3 && i % 2 == 1) AddShapes(shapes, {v[i - 3], v[i - 2], v[i], v[i - 1]});
        break;
    }
  }
  return shapes;
}

uint32_t IndexOf(const Vector& position) {
  return static_cast<uint32_t>(std::lround(position[0] * 1024.0f)) +
         1000 * static_cast<uint32_t>(std::lround(position[1] * 64.0f));
}

// What the card drew, as shapes of vertex indices; a vertex whose colour is not its own is a fault.
std::vector<Shape> DrawnShapes(const std::vector<sim::Draw>& draws, std::vector<std::string>& faults) {
  std::vector<Shape> shapes;
  for (const sim::Draw& draw : draws) {
    if (draw.exported.size() != draw.vertices.size()) {
      faults.push_back("a draw whose vertices the program did not run on");
      continue;
    }
    std::vector<uint32_t> indices;
    for (size_t i = 0; i < draw.vertices.size(); ++i) {
      const uint32_t index = IndexOf(draw.vertices[i].position);
      indices.push_back(index);
      const auto colour = draw.exported[i].find(kColourExport);
      if (colour == draw.exported[i].end() || colour->second != VertexOf(index).colour) {
        faults.push_back("vertex " + std::to_string(index) + " without its colour");
      }
    }
    sim::Draw copy = draw;
    for (size_t i = 0; i < copy.vertices.size(); ++i) copy.vertices[i].position[2] = static_cast<float>(i);
    for (const auto& primitive : copy.Primitives()) {
      std::vector<uint32_t> v;
      for (const sim::DrawVertex& vertex : primitive) v.push_back(indices[static_cast<size_t>(vertex.position[2])]);
      AddShapes(shapes, v);
    }
  }
  return shapes;
}

enum class Road { kImmediate, kArrays, kElements, kMultiArrays, kMultiElements };

// What each vertex carries besides its position and colour: batches of other sizes end at other counts, odd ones too.
enum class Extra { kNothing, kSecondaryColour, kLitEmission };

struct Case {
  GLenum mode;
  Road road;
  Extra extra;
};

std::string Name(const ::testing::TestParamInfo<Case>& info) {
  static constexpr const char* kModes[] = {"Points",        "Lines",       "LineLoop", "LineStrip", "Triangles",
                                           "TriangleStrip", "TriangleFan", "Quads",    "QuadStrip", "Polygon"};
  static constexpr const char* kRoads[] = {"Immediate", "Arrays", "Elements", "MultiArrays", "MultiElements"};
  static constexpr const char* kExtras[] = {"", "WithSecondaryColour", "LitByItsColour"};
  return std::string(kModes[info.param.mode]) + kRoads[static_cast<int>(info.param.road)] +
         kExtras[static_cast<int>(info.param.extra)];
}

class EveryMode : public G4Draw, public ::testing::WithParamInterface<Case> {
 protected:
  // Enough for several data buffers of immediate mode, and more than one array draw can take.
  static constexpr uint32_t kImmediateVertices = 1501;
  static constexpr uint32_t kArrayVertices = 12001;

  void SetUp() override {
    G4Draw::SetUp();
    if (GetParam().extra == Extra::kSecondaryColour) glEnable(GL_COLOR_SUM_EXT);
    // With no light and no ambient light, a lit vertex shows its emission, which follows its colour.
    if (GetParam().extra == Extra::kLitEmission) {
      const GLfloat none[] = {0, 0, 0, 0}, opaque[] = {0.8f, 0.8f, 0.8f, 1.0f};
      glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
      glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, opaque);
      glColorMaterial(GL_FRONT_AND_BACK, GL_EMISSION);
      glEnable(GL_COLOR_MATERIAL);
      glEnable(GL_LIGHTING);
    }
  }

  void FillArrays(uint32_t count) {
    positions.resize(2 * count);
    colours.resize(4 * count);
    for (uint32_t i = 0; i < count; ++i) {
      const Vertex vertex = VertexOf(i);
      std::copy_n(vertex.position.begin(), 2, &positions[2 * i]);
      std::copy_n(vertex.colour.begin(), 4, &colours[4 * i]);
    }
    glVertexPointer(2, GL_FLOAT, 0, positions.data());
    glColorPointer(4, GL_FLOAT, 0, colours.data());
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
  }

  std::vector<float> positions, colours;
};

TEST_P(EveryMode, EachPrimitiveIsDrawnOnceWithItsWindingAndColours) {
  const auto [mode, road, extra] = GetParam();
  std::vector<Shape> expected;
  const auto expect = [&](const std::vector<uint32_t>& order) {
    for (Shape& shape : ExpectedShapes(mode, order)) expected.push_back(std::move(shape));
  };
  switch (road) {
    case Road::kImmediate: {
      std::vector<uint32_t> order(kImmediateVertices);
      std::iota(order.begin(), order.end(), 0u);
      glBegin(mode);
      for (uint32_t i : order) {
        const Vertex vertex = VertexOf(i);
        glColor4fv(vertex.colour.data());
        glVertex2fv(vertex.position.data());
      }
      glEnd();
      expect(order);
      break;
    }
    case Road::kArrays: {
      FillArrays(kArrayVertices + 5);
      glDrawArrays(mode, 5, kArrayVertices);
      std::vector<uint32_t> order(kArrayVertices);
      std::iota(order.begin(), order.end(), 5u);
      expect(order);
      break;
    }
    case Road::kElements: {
      FillArrays(kArrayVertices);
      // Backwards in runs, so that the indices are neither in order nor from 0.
      std::vector<GLuint> indices;
      for (uint32_t i = 0; i < kArrayVertices; ++i) indices.push_back((i / 7) * 7 + (6 - i % 7) % 7);
      for (GLuint& index : indices) index = std::min<GLuint>(index, kArrayVertices - 1);
      glDrawElements(mode, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
      expect({indices.begin(), indices.end()});
      break;
    }
    case Road::kMultiArrays: {
      FillArrays(kArrayVertices);
      const GLint firsts[] = {0, 4000, 11000};
      const GLsizei counts[] = {3001, 0, 1001};
      gl::glMultiDrawArraysEXT(mode, firsts, counts, 3);
      for (int d = 0; d < 3; ++d) {
        std::vector<uint32_t> order(static_cast<size_t>(counts[d]));
        std::iota(order.begin(), order.end(), static_cast<uint32_t>(firsts[d]));
        expect(order);
      }
      break;
    }
    case Road::kMultiElements: {
      FillArrays(kArrayVertices);
      std::vector<GLushort> first(700), second(3000);
      for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<GLushort>(first.size() - 1 - i);
      for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<GLushort>(5000 + i);
      const void* lists[] = {first.data(), second.data()};
      const GLsizei counts[] = {static_cast<GLsizei>(first.size()), static_cast<GLsizei>(second.size())};
      gl::glMultiDrawElementsEXT(mode, counts, GL_UNSIGNED_SHORT, lists, 2);
      expect({first.begin(), first.end()});
      expect({second.begin(), second.end()});
      break;
    }
  }
  const std::vector<sim::Draw> draws = Drawn();
  EXPECT_EQ(TakeError(), GL_NO_ERROR);
  EXPECT_THAT(machine().report().Take(), IsEmpty());
  EXPECT_GT(draws.size(), 1u) << "the vertices fit one batch";
  std::vector<std::string> faults;
  const std::vector<Shape> drawn = DrawnShapes(draws, faults);
  EXPECT_THAT(faults, IsEmpty());
  ASSERT_EQ(drawn.size(), expected.size());
  EXPECT_TRUE(drawn == expected);
}

// Each buffer that a primitive fills asks for a larger one, so that a long primitive flushes less and less often.
TEST_F(G4Draw, ALongPrimitiveGoesOnInBatchesThatGrow) {
  constexpr uint32_t kVertices = 12000;
  glBegin(GL_POINTS);
  for (uint32_t i = 0; i < kVertices; ++i) {
    const Vertex vertex = VertexOf(i);
    glColor4fv(vertex.colour.data());
    glVertex2fv(vertex.position.data());
  }
  glEnd();
  const std::vector<sim::Draw> draws = Drawn();
  EXPECT_EQ(TakeError(), GL_NO_ERROR);
  ASSERT_GE(draws.size(), 3u);
  size_t total = 0;
  for (const sim::Draw& draw : draws) total += draw.vertices.size();
  EXPECT_EQ(total, kVertices);
  EXPECT_GT(draws[1].vertices.size(), draws[0].vertices.size());
  EXPECT_GT(draws[2].vertices.size(), draws[1].vertices.size());
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (GLenum mode = GL_POINTS; mode <= GL_POLYGON; ++mode) {
    for (Road road : {Road::kImmediate, Road::kArrays, Road::kElements, Road::kMultiArrays, Road::kMultiElements}) {
      cases.push_back({mode, road, Extra::kNothing});
    }
    cases.push_back({mode, Road::kImmediate, Extra::kSecondaryColour});
    cases.push_back({mode, Road::kImmediate, Extra::kLitEmission});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(G4Draw, EveryMode, ::testing::ValuesIn(AllCases()), Name);

}  // namespace
}  // namespace zrv::test
