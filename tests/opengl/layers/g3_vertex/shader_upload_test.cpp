// Vertex shaders placed, loaded and routed by the layer, run on the card's vertex engine from the words it sent.
#include <GL/glext.h>

#include "opengl/context/command_prologue.h"
#include "opengl/layers/g3/programs/vertex_shaders.h"
#include "opengl/layers/g3/programs/vertex_upload.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/path_state.h"
#include "opengl/state/shader_state.h"
#include "tests/opengl/layers/g3_vertex/g3_vertex_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

// Each test defines a small shader through the GL entry points, lets the layer bind or validate it
// while the words sent are logged, and then checks those words and the compiled variant's fields.
// Most tests go further and run the card's vertex engine with the variant's own input values, so a
// wrong placement, constant or route shows up as a wrong output. Definition comes before Bind, and
// Bind before RunCurrent, because the engine works from what was sent earlier.
constexpr sim::g3::Vector kPosition{0.1f, 0.2f, 0.3f, 1.0f};

class ShaderUpload : public G3VertexTest {
 protected:
  static GLuint Symbol(GLenum storage, GLenum dataType = GL_VECTOR_EXT) {
    return glGenSymbolsEXT(dataType, storage, GL_FULL_RANGE_EXT, 1);
  }

  // texcoord 0 = variant x invariant + constant; the position passes.
  GLuint DefineMultiplyAdd(const Vector& variant, const Vector& invariant, const Vector& constant) {
    // The local constant gets its value between begin and end, as part of the definition, while
    // the invariant and the variant get theirs after it. The shader is left bound and enabled,
    // ready for Bind.
    const GLuint shader = glGenVertexShadersEXT(1);
    glBindVertexShaderEXT(shader);
    glBeginVertexShaderEXT();
    glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_VERTEX_EXT, glBindParameterEXT(GL_CURRENT_VERTEX_EXT));
    const GLuint v = Symbol(GL_VARIANT_EXT), i = Symbol(GL_INVARIANT_EXT), c = Symbol(GL_LOCAL_CONSTANT_EXT);
    glSetLocalConstantEXT(c, GL_FLOAT, constant.data());
    glShaderOp3EXT(GL_OP_MADD_EXT, GL_OUTPUT_TEXTURE_COORD0_EXT, v, i, c);
    glEndVertexShaderEXT();
    glSetInvariantEXT(i, GL_FLOAT, invariant.data());
    glVariantfvEXT(v, variant.data());
    glEnable(GL_VERTEX_SHADER_EXT);
    invariant_ = i;
    return shader;
  }

  // Looked up afresh on each call, so the result follows whichever shader is bound at that moment.
  CompiledVertexShader& Current() { return *G3CurrentVariant(ctx(), CurrentVertexShader(ctx())); }

  // Validation comes first, as before a draw: entering shader mode empties the memories.
  PacketLog Bind() {
    return Emitted([&] {
      CoreValidateIfPending(ctx());
      // With this flag set, G3BindVertexShader writes nothing, so it has to be cleared before the
      // bind.
      ctx().path->SoftwareTransformActive = false;
      G3BindVertexShader(ctx());
      ctx().layerValidation->EmitDirtyState(ctx());
    });
  }

  // The card's outputs for the current variant, with its own inputs, by register as its routes name them, and the
  // point's position.
  Outputs RunCurrent() {
    const CompiledVertexShader& compiled = Current();
    std::array<Vector, sim::g3::kInputs> inputs{};
    // Register 0 is skipped because the position goes there; registers the shader does not use
    // stay zero.
    for (uint32_t reg = 1; reg < compiled.inputRegisterCount; ++reg) inputs[reg] = compiled.inputRegisters[reg].value;
    inputs[0] = kPosition;
    return Run(inputs);
  }

  void ExpectTexCoord0(const Vector& expected) {
    const Outputs out = RunCurrent();
    ASSERT_TRUE(out.units.contains(0));
    // The multiply-add is compared with a tolerance for float rounding, but the position is only
    // moved and must match exactly.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(out.units.at(0)[i], expected[i], 1e-5f) << i;
    EXPECT_EQ(out.position, kPosition);
  }

  // The invariant's symbol in the shader defined last; a second DefineMultiplyAdd overwrites it.
  GLuint invariant_ = 0;
};

TEST_F(ShaderUpload, ABoundShaderRunsOnTheCardWithItsConstantsAndItsVariantsValue) {
  // Component by component: 1 x 0.5 + 0.1 = 0.6, 2 x 0.25 + 0.2 = 0.7, 3 x 2 + 0.3 = 6.3 and 4 x
  // -1 + 0.4 = -3.6.
  DefineMultiplyAdd({1, 2, 3, 4}, {0.5f, 0.25f, 2, -1}, {0.1f, 0.2f, 0.3f, 0.4f});
  ASSERT_TRUE(CurrentVertexShader(ctx()).hardwareCapable);
  const PacketLog log = Bind();
  EXPECT_GT(log.Count(0x882), 0u);
  ExpectTexCoord0({0.6f, 0.7f, 6.3f, -3.6f});
}

TEST_F(ShaderUpload, AnotherShaderIsPlacedBehindTheFirstWhichStaysLoaded) {
  const GLuint first = DefineMultiplyAdd({1, 1, 1, 1}, {1, 2, 3, 4}, {0, 0, 0, 0});
  Bind();
  // Copied now, since Current() names the second shader once that is defined.
  const uint32_t firstLength = Current().instructionCount;
  // This one yields 2 x 1 + {1, 0, 0, 0} = {3, 2, 2, 2} and the first {1, 2, 3, 4}, so the output
  // tells which of them ran.
  DefineMultiplyAdd({2, 2, 2, 2}, {1, 1, 1, 1}, {1, 0, 0, 0});
  Bind();
  EXPECT_EQ(Current().codeStart, firstLength);
  EXPECT_GT(Current().constantBase, 0u);
  ExpectTexCoord0({3, 2, 2, 2});

  glBindVertexShaderEXT(first);
  const PacketLog again = Emitted([&] { CoreValidateIfPending(ctx()); });
  EXPECT_EQ(again.Last(0x880), 512u + Current().constantBase) << "only the constants are sent";
  EXPECT_EQ(again.Count(0x882), 2 * 4u) << "the invariant and the local constant, four words each";
  ExpectTexCoord0({1, 2, 3, 4});
}

TEST_F(ShaderUpload, ANewInvariantReachesTheCardWithTheNextConstantUpload) {
  // A variant of ones and a zero constant make the output equal the invariant itself.
  DefineMultiplyAdd({1, 1, 1, 1}, {1, 2, 3, 4}, {0, 0, 0, 0});
  Bind();
  const Vector changed{5, 6, 7, 8};
  glSetInvariantEXT(invariant_, GL_FLOAT, changed.data());
  // The upload is called directly, with no new bind, so the changed output can only come from the
  // constants.
  Emitted([&] { G3UploadVertexShaderConstants(ctx(), CurrentVertexShader(ctx())); });
  ExpectTexCoord0(changed);
}

// A matrix change alone fetches the matrix again for a shader that reads it, and sends it to the card.
TEST_F(ShaderUpload, AMatrixChangeAloneReachesTheCardForAShaderThatReadsTheMatrix) {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glBindVertexShaderEXT(glGenVertexShadersEXT(1));
  glBeginVertexShaderEXT();
  glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, GL_OUTPUT_VERTEX_EXT, glBindParameterEXT(GL_MVP_MATRIX_EXT),
                 glBindParameterEXT(GL_CURRENT_VERTEX_EXT));
  glEndVertexShaderEXT();
  glEnable(GL_VERTEX_SHADER_EXT);
  Bind();
  ASSERT_TRUE(Current().resident);
  EXPECT_EQ(RunCurrent().position, kPosition);

  // The modelview matrix is still the current one, and the position's w is 1, so x becomes 0.1 +
  // 0.5 = 0.6 while y stays 0.2.
  glTranslatef(0.5f, 0, 0);
  const PacketLog moved = Emitted([&] { CoreValidateIfPending(ctx()); });
  EXPECT_EQ(moved.Last(0x880), 512u + Current().constantBase);
  EXPECT_EQ(moved.Count(0x882) % (4 * Current().constantShadow.size()), 0u) << "whole constant bursts, no code";
  const Outputs out = RunCurrent();
  EXPECT_NEAR(out.position[0], 0.6f, 1e-6f);
  EXPECT_NEAR(out.position[1], 0.2f, 1e-6f);
}

// A shader that reads only the position still gets two streams, and one output besides it.
TEST_F(ShaderUpload, APositionOnlyShaderRoutesTwoInputsAndMakesFourComponentsForTheLastUnit) {
  // No shader is generated or bound first, so the definition goes to the one bound by default. The
  // compiled fields are read without Bind, and nothing is run on the card.
  glBeginVertexShaderEXT();
  glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_VERTEX_EXT, glBindParameterEXT(GL_CURRENT_VERTEX_EXT));
  glEndVertexShaderEXT();
  const CompiledVertexShader& compiled = Current();
  EXPECT_EQ(compiled.inputRoutes[0], 0x21030003u);
  EXPECT_EQ(compiled.inputSwizzles[0], 0xF688F688u);
  EXPECT_EQ(compiled.inputRouteCount, 2u);
  EXPECT_EQ(compiled.streamControl & 0x7F, 2u << 2) << "The layout word counts the two streams";
  EXPECT_EQ(compiled.texCoordFormat, 4u << 21);
  EXPECT_EQ(compiled.outputCount, 2u);
  EXPECT_EQ(compiled.outputMask, 1u);
}

TEST_F(ShaderUpload, OnTheProcessorsPathBindingWritesNothing) {
  DefineMultiplyAdd({1, 1, 1, 1}, {1, 2, 3, 4}, {0, 0, 0, 0});
  // Set after the definition, so that only the bind itself meets the software path.
  ctx().path->SoftwareTransformActive = true;
  const PacketLog log = Emitted([&] { G3BindVertexShader(ctx()); });
  EXPECT_TRUE(log.Words().empty());
  // The bind still has an effect without sending a word: it installs the software entry for
  // setting constants.
  EXPECT_EQ(ctx().vertexShader->procs.VsSetConstant4, &G3VsSetConstant4Software);
}

}  // namespace
}  // namespace zrv::test
