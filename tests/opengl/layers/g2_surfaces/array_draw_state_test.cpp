// What an array draw on the processor's road sets first: the projective lookups of units whose coordinates have q.
#include "opengl/layers/g2/draw/array_draw_state.h"
#include "opengl/state/material_record.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_buffer.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;

// Draws one triangle from client arrays with two, three or four texture coordinate components, and
// reads from the card which kind of lookup unit 0 uses. SetUp must run first, since it supplies
// the texture and the vertex pointer that Draw relies on. The last test calls the emitting
// function directly on a vertex buffer of its own.
class ArrayDrawState : public G2Test {
 protected:
  void SetUp() override {
    G2Test::SetUp();
    glEnable(GL_TEXTURE_2D);
    const uint32_t texel = 0xFFFFFFFF;
    // One texel is already a complete chain of levels, so the default filter works.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &texel);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions);
  }

  void Draw(GLint components) {
    glTexCoordPointer(components, GL_FLOAT, 0, coordinates);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glFinish();
  }

  uint32_t LookupKind() { return CardRegister(0xB02) >> 16 & 7; }

  float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  // The arrays are tightly packed, so the component count decides how these numbers are split:
  // with four, each of the three vertices gets q 2.
  float coordinates[12] = {0, 0, 0, 2, 1, 0, 0, 2, 0, 1, 0, 2};
};

TEST_F(ArrayDrawState, AUnitTurnsProjectiveForCoordinatesWithQAndBack) {
  Draw(2);
  EXPECT_EQ(LookupKind(), 0u);
  Draw(4);
  EXPECT_EQ(LookupKind(), 3u);
  // The layer's shadow copy must agree with the register.
  EXPECT_EQ(Layer().shadow.units[0].levelOfDetail >> 16 & 7, 3u);
  Draw(4);
  EXPECT_EQ(LookupKind(), 3u);
  Draw(3);
  EXPECT_EQ(LookupKind(), 0u);
}

// The coordinates of the applications that give them in texels are scaled, once however often the state is emitted.
TEST_F(ArrayDrawState, ProjectiveCoordinatesAreScaledOncePerFilledBuffer) {
  Draw(2);
  Layer().TexCoordScale = 4.0f;
  SwVertex vertices[2]{};
  vertices[0].texCoord[0] = {1, 2, 0, 2};
  vertices[1].texCoord[0] = {3, 4, 0, 2};
  vertices[0].texCoord[1] = vertices[1].texCoord[1] = {1, 1, 0, 2};
  SwVertexBuffer buffer;
  buffer.vertices = vertices;
  buffer.count = 2;
  buffer.unitQNotOne[0] = buffer.unitQNotOne[1] = true;
  // The second call must leave the buffer alone: with a scale of 4, x goes from 1 to 4, not on to
  // 16.
  G2EmitArrayDrawState(*ctx, buffer);
  G2EmitArrayDrawState(*ctx, buffer);
  EXPECT_THAT(vertices[0].texCoord[0], ElementsAre(4, 8, 0, 8));
  EXPECT_THAT(vertices[1].texCoord[0], ElementsAre(12, 16, 0, 8));
  EXPECT_THAT(vertices[0].texCoord[1], ElementsAre(1, 1, 0, 2)) << "unit 1 has no coordinates in the engine";
  // The vertices are a local array, so the buffer lets go of them before it is destroyed.
  buffer.vertices = nullptr;
}

}  // namespace
}  // namespace zrv::test
