// The compiled variants of a shader: the limits reported, the key of the state that the code serves, and the
// recompile when that state changes or another context records the shader anew.
#include "opengl/shading/vshader/record.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_state.h"
#include "opengl/state/vertex_program_enables.h"
#include "tests/opengl/layers/g3/vertex_shader_fixture.h"

namespace zrv::test {
namespace {

using testing::ElementsAre;

// The tests run on the engine from the start, so their expected values are written out instead of
// taken from the interpreter. After a change of state a test selects the variant and fetches it
// again, since an earlier pointer may name a discarded one.
class G3VertexVariants : public G3VertexShaderTest {
 protected:
  void SetUp() override { UseEngine(); }

  void ReadFogInFragmentProgram(uint32_t unit) {
    ctx().fragmentInputEnables->flags |= FragmentInputEnable::kFragmentProgramFog;
    ctx().fragmentProgram->derived.fogInterpolator = unit;
  }

  // The fog output as the fragment program finds it in texture coordinate `unit`.
  Vec4 FogCoordinate(uint32_t unit) {
    // Call this only once a variant is selected for the present state, as the pointer is not
    // checked. An output that is masked off or was not written gives zeros, which cannot match the
    // w of 1 that the test expects.
    CompiledVertexShader& compiled = *G3CurrentVariant(ctx(), Shader());
    const VertexEngine::Registers outputs = Run(compiled);
    const auto found = outputs.find(compiled.texCoordOutput[unit]);
    if (compiled.texCoordWriteMask[unit] == 0 || found == outputs.end()) return {};
    return {found->second[0], found->second[1], found->second[2], found->second[3]};
  }
};

TEST_F(G3VertexVariants, TheLimitsAreTheEngines) {
  const struct {
    GLenum name;
    GLint value;
  } kLimits[] = {
      {GL_MAX_OPTIMIZED_VERTEX_SHADER_INSTRUCTIONS_EXT, 256},    {GL_MAX_OPTIMIZED_VERTEX_SHADER_VARIANTS_EXT, 17},
      {GL_MAX_OPTIMIZED_VERTEX_SHADER_LOCAL_CONSTANTS_EXT, 256}, {GL_MAX_OPTIMIZED_VERTEX_SHADER_INVARIANTS_EXT, 256},
      {GL_MAX_OPTIMIZED_VERTEX_SHADER_LOCALS_EXT, 32},
  };
  for (const auto& limit : kLimits) EXPECT_EQ(Integer(limit.name), limit.value) << std::hex << limit.name;
}

TEST_F(G3VertexVariants, ANewKeyCompilesAnotherVariantAndDiscardsTheOld) {
  Compile([] { Move(GL_OUTPUT_FOG_EXT, Constant({0.25f})); });
  const CompiledVertexShader* plain = G3CurrentVariant(ctx(), Shader());
  EXPECT_TRUE(plain->inVariantCache);
  EXPECT_EQ(plain->variantKey, 0u);
  // Nothing in the key has changed, so selecting must keep the same compiled object.
  ASSERT_TRUE(G3SelectVertexShaderVariant(ctx(), Shader()));
  EXPECT_EQ(G3CurrentVariant(ctx(), Shader()), plain);

  // The units differ only above the bits that choose the bucket.
  for (const uint32_t unit : {3u, 1u}) {
    ReadFogInFragmentProgram(unit);
    ASSERT_TRUE(G3SelectVertexShaderVariant(ctx(), Shader()));
    const CompiledVertexShader* copying = G3CurrentVariant(ctx(), Shader());
    // Bit 3 says that the fragment program reads fog, and the unit starts at bit 5: unit 3 gives 8
    // + 96 = 104, unit 1 gives 8 + 32 = 40. The low five bits are equal, so only a comparison of
    // the whole key tells the two apart.
    EXPECT_EQ(copying->variantKey, 1u << 3 | unit << 5);
    EXPECT_EQ(copying->instructionCount, 4u);
    EXPECT_THAT(FogCoordinate(unit), testing::ElementsAre(0.25f, 0, 0, 1));
    // The record's count follows the current variant: 4 with the fog in a texture coordinate,
    // where the plain code has 2.
    EXPECT_EQ(Shader().counts.instructions, 4u);
  }

  // fogInterpolator still holds unit 1, yet the key returns to 0: the unit counts only while the
  // flag is set.
  ctx().fragmentInputEnables->flags.Set(FragmentInputEnable::kFragmentProgramFog, false);
  ASSERT_TRUE(G3SelectVertexShaderVariant(ctx(), Shader()));
  EXPECT_EQ(G3CurrentVariant(ctx(), Shader())->variantKey, 0u);
  EXPECT_EQ(G3CurrentVariant(ctx(), Shader())->instructionCount, 2u);
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
}

// The shader of a vertex program writes the point size only while the program point size is enabled.
TEST_F(G3VertexVariants, AProgramsPointSizeFollowsItsEnable) {
  OwnedVertexShader recorded = ProgInitVertexShaderRecord(ctx());
  const GLuint name = recorded->name = ProgCreateProgramShader(ctx());
  recorded->ownedByProgram = true;
  // The recorder works on the record by reference, so all recording has to be done before the
  // commit moves the record away; from then on the shader is found by its name.
  VsRecorder recorder(ctx(), *recorded);
  recorder.Op(GL_OP_MOV_EXT, GL_OUTPUT_VERTEX_EXT, glBindParameterEXT(GL_CURRENT_VERTEX_EXT));
  recorder.Swizzle(PROG_OUTPUT_POINT_SIZE, recorder.Constant({4, 0, 0, 0}), kIdentitySelectors);
  ASSERT_EQ(recorder.Error(), GLenum{GL_NO_ERROR});
  ASSERT_EQ(ProgCommitVertexShader(ctx(), std::move(recorded)), GLenum{GL_NO_ERROR});
  VertexShaderRecord& shader = *ProgFindVertexShader(ctx(), name);

  const CompiledVertexShader* off = G3CurrentVariant(ctx(), shader);
  EXPECT_TRUE(off->programWritesPointSize);
  EXPECT_FALSE(off->writesPointSize);
  // code[0] moves the position and code[1] the point size, which stays in the code but writes no
  // component while the enable is off.
  EXPECT_EQ(VeWriteMask::Get(off->code[1].control), 0u);

  ctx().vertexProgramEnables->flags |= VertexProgramEnable::kVertexProgramPointSize;
  ASSERT_TRUE(G3SelectVertexShaderVariant(ctx(), shader));
  const CompiledVertexShader& on = *G3CurrentVariant(ctx(), shader);
  EXPECT_EQ(on.variantKey, 1u);
  EXPECT_TRUE(on.writesPointSize);
  EXPECT_EQ(on.pointSizeOutput, 1u);
  EXPECT_EQ(VeWriteMask::Get(on.code[1].control), 1u);
  EXPECT_TRUE(shader.writesPointSize);

  // A program without instructions compiles to nothing, and is no error.
  OwnedVertexShader empty = ProgInitVertexShaderRecord(ctx());
  empty->name = ProgCreateProgramShader(ctx());
  empty->ownedByProgram = true;
  EXPECT_EQ(ProgCommitVertexShader(ctx(), std::move(empty)), GLenum{GL_NO_ERROR});
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
}

TEST_F(G3VertexVariants, AMarkedVariantIsCompiledAgain) {
  Compile([] { Move(kResult, Constant({1, 2, 3, 4})); });
  CompiledVertexShader* before = G3CurrentVariant(ctx(), Shader());
  G3VsMarkDirty(ctx(), Shader());
  // Marking only sets the flag; the compile waits for the next select, after which this pointer is
  // not used again.
  EXPECT_TRUE(before->needsRecompile);
  ASSERT_TRUE(G3SelectVertexShaderVariant(ctx(), Shader()));
  CompiledVertexShader& after = *G3CurrentVariant(ctx(), Shader());
  EXPECT_FALSE(after.needsRecompile);
  EXPECT_THAT(Run(after).at(after.texCoordOutput[0]), ElementsAre(1, 2, 3, 4));
}

TEST_F(G3VertexVariants, ValuesSetAfterTheCompileReachTheShadowAndTheInputs) {
  const GLuint matrix = Symbol(GL_INVARIANT_EXT, GL_MATRIX_EXT);
  const GLuint variant = Symbol(GL_VARIANT_EXT, GL_VECTOR_EXT);
  CompiledVertexShader& compiled = Compile([&] {
    const GLuint v = Local();
    glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, v, matrix, variant);
    Move(kResult, v);
  });
  const std::vector<float> values{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // Both values are set after the compile, so what the registers hold below came through the
  // setters.
  glSetInvariantEXT(matrix, GL_FLOAT, values.data());
  glVariantfvEXT(variant, Vec4{1, 0, 0, 0}.data());

  // The front end passes new values on to the compiled form: a matrix lands as its rows.
  const VsSymbolRegisters& rows = *G3SymbolRegisters(*Shader().symbols.Find(matrix));
  ASSERT_EQ(compiled.constantShadow.size(), 4u);
  for (uint32_t r = 0; r < 4; ++r) {
    // GL takes matrices column by column, so row 0 is elements 0, 4, 8 and 12: (1, 5, 9, 13).
    EXPECT_THAT(compiled.constantShadow[rows.rows[r]],
                ElementsAre(values[r], values[4 + r], values[8 + r], values[12 + r]));
  }
  const uint32_t input = G3SymbolRegisters(*Shader().symbols.Find(variant))->registerIndex;
  EXPECT_THAT(compiled.inputRegisters[input].value, ElementsAre(1, 0, 0, 0));
}

TEST_F(G3VertexVariants, RunningOutOfMemoryAnywhereIsReportedAndLeavesAShaderThatCompilesLater) {
  const Body body = [] {
    const GLuint v = Local();
    const GLuint m = Local(GL_MATRIX_EXT);
    glShaderOp2EXT(GL_OP_CROSS_PRODUCT_EXT, v, Constant({1, 2, 3, 4}), Constant({4, 5, 6, 7}));
    for (GLuint row = 0; row < 4; ++row) glInsertComponentEXT(m, v, row);
    glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, kResult, m, Constant({1, 1, 1, 1}));
  };
  bool swept = false;
  // Each round lets one more allocation succeed before the failure, until a round ends without one
  // having failed.
  for (uint64_t successes = 0; !swept; ++successes) {
    machine().faults().Fail(sim::Service::kUserAllocation, successes);
    // Record is used and not Compile, which expects a variant: a round that runs out of memory may
    // leave none.
    Record(body);
    swept = machine().faults().Heal(sim::Service::kUserAllocation) == 0;
    const GLenum error = TakeError();
    EXPECT_TRUE(error == GL_NO_ERROR || error == GL_OUT_OF_MEMORY) << successes << ": " << std::hex << error;
    if (swept) {
      EXPECT_EQ(error, GLenum{GL_NO_ERROR});
    }
  }
  CompiledVertexShader& compiled = Compile(body);
  EXPECT_TRUE(Shader().hardwareCapable);
  // The cross product of (1, 2, 3) and (4, 5, 6) is (-3, 6, -3), whose sum is 0. With a w of 1,
  // each row times (1, 1, 1, 1) gives 1.
  EXPECT_THAT(Run(compiled).at(compiled.texCoordOutput[0]), testing::Each(1));
}

}  // namespace
}  // namespace zrv::test
