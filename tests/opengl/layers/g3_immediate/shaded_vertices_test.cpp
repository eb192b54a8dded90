// Vertex shaders compiled by the third generation's back end and run on the processor against the shading front end's
// own interpreter of the same recorded shaders.
#include "opengl/layers/g3/software/shading.h"
#include "opengl/state/geometry_state.h"
#include "tests/opengl/layers/g3/vertex_shader_fixture.h"

namespace zrv::test {
namespace {

using Values = std::vector<float>;

class ShadedVertices : public G3VertexShaderTest {
 protected:
  void SetUp() override {
    ctx().shaderSettings->vertexShaderPreOptimize = ctx().shaderSettings->vertexShaderPostOptimize = false;
  }

  // The layer's procedures shade each vertex.
  void UseLayer() {
    UseEngine();
    ctx().vertexShader->procs.VsShadeVertex = G3VsShadeVertex;
    ctx().geometry->program.VsGatherVertexInputs = G3VsGatherVertexInputs;
    ctx().geometry->program.VsSetupVariantArrays = nullptr;
  }

  // kResult of the point at the origin, on the layer's road: the shader is compiled, its values loaded as the layer's
  // validation does, and the point drawn.
  Vec4 Shaded(const Body& body) {
    CompiledVertexShader& compiled = Compile(body);
    static_cast<void>(EngineFor(compiled));
    glEnable(GL_VERTEX_SHADER_EXT);
    const Vec4 result = Result();
    glDisable(GL_VERTEX_SHADER_EXT);
    return result;
  }

  static GLuint Variant(const Values& values) {
    const GLuint id = Symbol(GL_VARIANT_EXT, values.size() == 1 ? GL_SCALAR_EXT : GL_VECTOR_EXT);
    glVariantfvEXT(id, values.data());
    return id;
  }
  static GLuint Invariant(const Values& values) {
    const GLuint id = Symbol(GL_INVARIANT_EXT, values.size() == 1 ? GL_SCALAR_EXT : GL_VECTOR_EXT);
    glSetInvariantEXT(id, GL_FLOAT, values.data());
    return id;
  }
};

TEST_F(ShadedVertices, WhatTheProcessorComputesIsWhatTheInterpreterDoes) {
  const Values a{1.5f, -1.25f, 2.5f, -0.5f};
  const Values b{2, -1.25f, 1, 4};
  const struct {
    GLenum opcode;
    std::vector<Values> sources;
    bool scalar = false;
  } kCases[] = {
      {GL_OP_ADD_EXT, {a, b}},
      {GL_OP_MUL_EXT, {a, b}},
      {GL_OP_MADD_EXT, {a, {2, 2, 2, 2}, b}},
      {GL_OP_DOT4_EXT, {a, b}, true},
      {GL_OP_FRAC_EXT, {a}},
      {GL_OP_MAX_EXT, {a, b}},
      {GL_OP_SET_LT_EXT, {a, b}},
      {GL_OP_CLAMP_EXT, {a, {-1, -1, -1, -1}, {2, 2, 2, 0}}},
      {GL_OP_EXP_BASE_2_EXT, {{3}}, true},
      {GL_OP_RECIP_SQRT_EXT, {{4}}, true},
      {GL_OP_POWER_EXT, {{3}, {2}}, true},
      {GL_OP_LOG_BASE_2_EXT, {{0.25f}}, true},
      {GL_OP_RECIP_EXT, {{4}}, true},
      {PROG_OP_LIGHTING, {{0.5f, 2, 0, 3}}},
      {PROG_OP_EXP_PARTIAL, {{2.5f, 0, 0, 0}}},
      {PROG_OP_LOG_PARTIAL, {{10, 0, 0, 0}}},
  };
  // Each case reads its sources as local constants, invariants and variants in turn.
  std::vector<Body> bodies;
  for (const auto& c : kCases) {
    for (const auto source : {Constant, Invariant, Variant}) {
      bodies.push_back([&c, source] {
        std::array<GLuint, 3> sources{};
        std::ranges::transform(c.sources, sources.begin(), source);
        const GLuint local = Local(c.scalar ? GL_SCALAR_EXT : GL_VECTOR_EXT);
        glShaderOp3EXT(c.opcode, local, sources[0], sources[1], sources[2]);
        Move(kResult, local);
      });
    }
  }
  std::vector<Vec4> expected;
  for (const Body& body : bodies) expected.push_back(Interpreted(body));
  UseLayer();
  for (size_t i = 0; i < bodies.size(); ++i) {
    EXPECT_THAT(Shaded(bodies[i]), Near(expected[i])) << "case " << i;
    EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  }
}

// The bound inputs come from the vertex and the material.
TEST_F(ShadedVertices, BoundInputsAreTheVertexsAndTheMaterials) {
  const std::vector<Body> bodies{
      [] { Move(kResult, glBindParameterEXT(GL_CURRENT_COLOR)); },
      [] { Move(kResult, glBindParameterEXT(GL_CURRENT_NORMAL)); },
      [] { Move(kResult, glBindMaterialParameterEXT(GL_FRONT, GL_DIFFUSE)); },
      [] { Move(kResult, glBindMaterialParameterEXT(GL_BACK, GL_SPECULAR)); },
  };
  glColor4f(0.25f, 0.5f, 0.75f, 1);
  glNormal3f(0, 0.6f, 0.8f);
  const GLfloat diffuse[] = {0.1f, 0.2f, 0.3f, 0.4f};
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  std::vector<Vec4> expected;
  for (const Body& body : bodies) expected.push_back(Interpreted(body));
  // The vertex's own normal has no w of 1.
  expected[1][kW] = 0;
  UseLayer();
  for (size_t i = 0; i < bodies.size(); ++i) EXPECT_THAT(Shaded(bodies[i]), Near(expected[i])) << "case " << i;
}

}  // namespace
}  // namespace zrv::test
