// A material that changes inside a connected primitive on the card: the primitive stays on the card, its program
// lighting each vertex from the material that the vertex carries in its front material's inputs.
#include <GL/glext.h>
#include <gmock/gmock.h>

#include <array>
#include <vector>

#include "platform/adapter/adapter.h"
#include "tests/opengl/layers/g3_immediate/g3_immediate_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

using Input = std::array<float, 4>;

struct EngineDraw {
  size_t vertices = 0;
  std::vector<std::array<Input, 32>> inputs;
};

class G3VertexMaterials : public G3Immediate {
 protected:
  void SetUp() override {
    G3Immediate::SetUp();
    Table().glEnable(GL_LIGHTING);
    Table().glEnable(GL_LIGHT0);
    Settle();
    machine().adapter().drawEngine().Watch([this](const sim::Draw& draw) {
      draws.push_back({draw.vertices.size(), draw.inputs});
    });
  }
  void TearDown() override {
    machine().adapter().drawEngine().Watch(nullptr);
    G3Immediate::TearDown();
  }

  static Input ColorAt(int k) { return {0.1f * static_cast<float>(k), 0.5f, 1 - 0.1f * static_cast<float>(k), 1}; }

  // A strip of `n` vertices, the material part changing before each.
  void DrawStrip(GLenum mode, GLenum part, int n) {
    draws.clear();
    Table().glBegin(mode);
    for (int k = 0; k < n; ++k) {
      const Input color = ColorAt(k);
      Table().glMaterialfv(GL_FRONT, part, color.data());
      Table().glNormal3f(0, 0, 1);
      Table().glVertex2f(static_cast<float>(k / 2) * 0.2f, static_cast<float>(k % 2) * 0.3f);
    }
    Table().glEnd();
    EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
    Flushed();
  }

  std::vector<EngineDraw> draws;
};

// The engine's inputs of a lit vertex, by the bits of its input word: position, normal, colour, then the front
// material's ambient, diffuse and specular colours.
constexpr size_t kNormalInput = 1, kAmbientInput = 3, kDiffuseInput = 4, kSpecularInput = 5;
// Each vertex's normal as the engine takes it, which it lights by.
constexpr Input kNormal{0, 0, 1, 1};

TEST_F(G3VertexMaterials, AConnectedPrimitiveStaysOnTheCardWithEachVertexsMaterial) {
  struct Case {
    GLenum mode;
    GLenum part;
    std::vector<size_t> inputs;
  };
  const Case cases[] = {
      {GL_TRIANGLE_STRIP, GL_DIFFUSE, {kDiffuseInput}},
      {GL_TRIANGLE_FAN, GL_AMBIENT, {kAmbientInput}},
      {GL_QUAD_STRIP, GL_SPECULAR, {kSpecularInput}},
      {GL_POLYGON, GL_AMBIENT_AND_DIFFUSE, {kAmbientInput, kDiffuseInput}},
      {GL_LINE_STRIP, GL_DIFFUSE, {kDiffuseInput}},
  };
  constexpr int kVertices = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", part " << std::hex << c.part);
    DrawStrip(c.mode, c.part, kVertices);
    ASSERT_EQ(draws.size(), 1u) << "the primitive is one draw of the card's";
    ASSERT_EQ(draws[0].vertices, size_t{kVertices});
    ASSERT_EQ(draws[0].inputs.size(), size_t{kVertices});
    for (int k = 0; k < kVertices; ++k) {
      EXPECT_EQ(draws[0].inputs[static_cast<size_t>(k)][kNormalInput], kNormal) << "vertex " << k << " came lit";
      const Input expected = ColorAt(k);
      for (const size_t input : c.inputs) {
        const Input got = draws[0].inputs[static_cast<size_t>(k)][input];
        // The ambient and specular colours go as three components.
        for (size_t lane = 0; lane < 3; ++lane) {
          EXPECT_EQ(got[lane], expected[lane]) << "input " << input << " of vertex " << k;
        }
      }
    }
  }
}

// The front ambient input of a vertex that carries its material takes the register that holds the secondary colour
// otherwise: a secondary colour given inside the primitive, which lighting does not read, leaves the material be.
TEST_F(G3VertexMaterials, ASecondaryColourLeavesEachVertexsAmbientMaterial) {
  constexpr int kVertices = 6;
  draws.clear();
  Table().glBegin(GL_TRIANGLE_STRIP);
  for (int k = 0; k < kVertices; ++k) {
    Table().glMaterialfv(GL_FRONT, GL_AMBIENT, ColorAt(k).data());
    Table().glSecondaryColor3fEXT(0.9f, 0.05f, 0.2f);
    Table().glNormal3f(0, 0, 1);
    Table().glVertex2f(static_cast<float>(k / 2) * 0.2f, static_cast<float>(k % 2) * 0.3f);
  }
  Table().glEnd();
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  Flushed();
  ASSERT_EQ(draws.size(), 1u);
  ASSERT_EQ(draws[0].inputs.size(), size_t{kVertices});
  for (int k = 0; k < kVertices; ++k) {
    const Input got = draws[0].inputs[static_cast<size_t>(k)][kAmbientInput];
    for (size_t lane = 0; lane < 3; ++lane) EXPECT_EQ(got[lane], ColorAt(k)[lane]) << "vertex " << k;
  }
  // The colour is current all the same.
  std::array<float, 4> current{};
  Table().glGetFloatv(GL_CURRENT_SECONDARY_COLOR_EXT, current.data());
  EXPECT_FLOAT_EQ(current[0], 0.9f);
}

// The emission reaches the program only as a constant: a primitive inside which it changes is the processor's,
// which lights each vertex itself and hands the card the colours in place of the normals.
TEST_F(G3VertexMaterials, AChangingEmissionIsLitByTheProcessor) {
  DrawStrip(GL_TRIANGLE_STRIP, GL_EMISSION, 8);
  ASSERT_EQ(draws.size(), 1u);
  ASSERT_FALSE(draws[0].inputs.empty());
  EXPECT_NE(draws[0].inputs[0][kNormalInput], kNormal);
}

}  // namespace
}  // namespace zrv::test
