// The vertex engine's block of registers as the card receives it when the card transforms and lights.
#include <bit>
#include <cmath>

#include "opengl/state/layer_validation_slots.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

class VertexEngineBlock : public G2Test {
 protected:
  VertexEngineBlock() { hardwareTransform = true; }

  void DrawTriangle() {
    glBegin(GL_TRIANGLES);
    glVertex3f(0, 0, 0);
    glVertex3f(1, 0, 0);
    glVertex3f(0, 1, 0);
    glEnd();
    glFinish();
  }

  // As a new stream or a change of the vertex path does.
  void SendBlock() {
    Settle();
    ctx->layerValidation->EmitPerDrawState(*ctx);
    glFinish();
  }
};

TEST_F(VertexEngineBlock, TheBlockStartsFromTheEnginesInitialState) {
  SendBlock();
  EXPECT_EQ(CardRegister(0x860), 0x15555u);
  EXPECT_EQ(CardRegister(0x89B), 0x98765432u);
  EXPECT_EQ(CardRegister(0x88F), 0x03020100u);
  EXPECT_EQ(CardRegister(0x8B0) & 0x800, 0u) << "the engine runs";
  EXPECT_EQ(CardRegister(0x830), 0x4000u);
}

TEST_F(VertexEngineBlock, LitColourMaterialOnBothFacesTakesTheirAmbientAndDiffuse) {
  glEnable(GL_LIGHTING);
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  DrawTriangle();
  EXPECT_EQ(CardRegister(0x860) & 0xFFFF, 0x1414u);
  glColorMaterial(GL_FRONT, GL_DIFFUSE);
  SendBlock();
  EXPECT_EQ(CardRegister(0x860) & 0xFFFF, 0x0010u) << "the block carries the front's diffuse alone";
}

TEST_F(VertexEngineBlock, ShininessSendsTheSpecularCutoff) {
  glEnable(GL_LIGHTING);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 10);
  glFinish();
  EXPECT_NEAR(CardFloat(0x883), 0.4836f, 1e-4) << "the last word through the vector port";
}

// Without lighting the secondary colour is a register of the block; the fog of a fog coordinate is computed once.
TEST_F(VertexEngineBlock, UnlitStreamsCarryTheSecondaryColourAndTheCurrentFog) {
  glSecondaryColor3fEXT(0.25f, 0.5f, 1);
  glEnable(GL_FOG);
  glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
  glFogi(GL_FOG_MODE, GL_EXP);
  glFogf(GL_FOG_DENSITY, 0.5f);
  glFogCoordfEXT(-2);
  SendBlock();
  EXPECT_FLOAT_EQ(CardFloat(0x8CC), 0.25f);
  EXPECT_FLOAT_EQ(CardFloat(0x8CE), 1.0f);
  EXPECT_NEAR(CardFloat(0x901), std::exp(-1.0f), 1e-6);
}

}  // namespace
}  // namespace zrv::test
