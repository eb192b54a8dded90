// What compiled vertex shaders compute on the engine, against the interpreter, and how their code is laid out.
#include "tests/opengl/layers/g3/vertex_shader_fixture.h"

#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_state.h"
#include "opengl/state/shader_settings.h"

namespace zrv::test {
namespace {

using testing::ElementsAre;
using Values = std::vector<float>;

// All sixteen values differ, so a multiply or an extract that takes a wrong row or element gives
// another result.
const Values kMatrix{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// The helpers choose a symbol's type from the number of values passed: one makes a scalar, four
// make a vector, and other counts make a matrix. A value list of the wrong length therefore
// changes the type of the operand under test, not just its contents.
class G3VertexCompile : public G3VertexShaderTest {
 protected:
  // The code as the compile writes it.
  void SetUp() override {
    // Tests that count instructions or look at code[i] depend on both passes being off. A test
    // that wants a pass turns it on itself after this has run.
    ctx().shaderSettings->vertexShaderPreOptimize = ctx().shaderSettings->vertexShaderPostOptimize = false;
  }

  // Runs each body on both roads, with the pre-pass and the post-pass off and on.
  void ExpectSameResults(const std::vector<Body>& bodies) {
    // The interpreter's results are all gathered before UseEngine(), as nothing here switches back
    // afterwards. Each body runs five times in total, once interpreted and four times on the
    // engine, so it must create its own symbols and leave nothing behind that changes the next
    // run.
    std::vector<Vec4> expected;
    for (const Body& body : bodies) expected.push_back(Interpreted(body));
    UseEngine();
    // The number is a two-bit mask: bit 0 turns on the pre-pass and bit 1 the post-pass. A failure
    // reported with passes 2 thus had only the post-pass on.
    for (const int passes : {0, 1, 2, 3}) {
      ctx().shaderSettings->vertexShaderPreOptimize = passes & 1;
      ctx().shaderSettings->vertexShaderPostOptimize = passes & 2;
      for (size_t i = 0; i < bodies.size(); ++i) {
        EXPECT_THAT(Engine(bodies[i]), Near(expected[i])) << "case " << i << ", passes " << passes;
        // The error is taken after each case, so that one raised by a case is reported there and
        // not against a later one.
        EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
      }
    }
  }

  // The engine has no input for a matrix variant: those stay invariants.
  static GLuint Variant(const std::vector<float>& values) {
    // Sixteen values leave here with the id of an invariant, so a caller that passes a matrix
    // together with vectors gets a mix of both kinds of symbol.
    if (values.size() == 16) return Invariant(values);
    const GLenum dataType = values.size() == 1 ? GL_SCALAR_EXT : values.size() == 4 ? GL_VECTOR_EXT : GL_MATRIX_EXT;
    const GLuint id = Symbol(GL_VARIANT_EXT, dataType);
    // This sets the variant's current value, which each vertex reads as long as no array is
    // enabled for the id.
    glVariantfvEXT(id, values.data());
    return id;
  }
  static GLuint Invariant(const std::vector<float>& values) {
    const GLenum dataType = values.size() == 1 ? GL_SCALAR_EXT : values.size() == 4 ? GL_VECTOR_EXT : GL_MATRIX_EXT;
    const GLuint id = Symbol(GL_INVARIANT_EXT, dataType);
    glSetInvariantEXT(id, GL_FLOAT, values.data());
    return id;
  }
};

TEST_F(G3VertexCompile, OperationsComputeWhatTheInterpreterDoes) {
  // 1.5, 2.5 and -0.5 lie halfway between integers, which tests how ties round. The second
  // component equals b's, so the comparisons meet the equal case: SET_GE gives 1 there and SET_LT
  // gives 0.
  const Values a{1.5f, -1.25f, 2.5f, -0.5f};
  const Values b{2, -1.25f, 1, 4};
  const struct {
    GLenum opcode;
    std::vector<Values> sources;
    // True makes the destination a scalar local instead of a vector one.
    bool scalar = false;
  } kCases[] = {
      {GL_OP_NEGATE_EXT, {a}},
      {GL_OP_FRAC_EXT, {a}},
      {GL_OP_FLOOR_EXT, {a}},
      {GL_OP_ROUND_EXT, {a}},
      {GL_OP_MUL_EXT, {a, {2}}},
      {GL_OP_ADD_EXT, {{1}, {2}}, true},
      {GL_OP_SUB_EXT, {{1}, b}},
      {GL_OP_MAX_EXT, {a, b}},
      {GL_OP_MIN_EXT, {a, b}},
      {GL_OP_SET_GE_EXT, {a, b}},
      {GL_OP_SET_LT_EXT, {a, b}},
      {GL_OP_MADD_EXT, {a, {2}, b}},
      {GL_OP_CLAMP_EXT, {a, {-1}, {2, 2, 2, 0}}},
      {GL_OP_DOT3_EXT, {a, b}},
      {GL_OP_DOT4_EXT, {a, b}, true},
      {GL_OP_CROSS_PRODUCT_EXT, {{1, 2, 3, 7}, {4, 5, 6, 7}}},
      {GL_OP_MULTIPLY_MATRIX_EXT, {kMatrix, {1, 0, 2, 1}}},
      {GL_OP_EXP_BASE_2_EXT, {{3}}, true},
      {GL_OP_LOG_BASE_2_EXT, {{0.25f}}, true},
      {GL_OP_POWER_EXT, {{3}, {2}}, true},
      {GL_OP_RECIP_SQRT_EXT, {{4}}, true},
      {GL_OP_RECIP_EXT, {{4}}, true},
      {PROG_OP_LIGHTING, {{0.5f, 2, 0, 3}}},
      {PROG_OP_LIGHTING, {{-1, 2, 0, 3}}},
      {PROG_OP_DISTANCE, {a, b}},
      {PROG_OP_EXP_PARTIAL, {{2.5f, 0, 0, 0}}},
      {PROG_OP_LOG_PARTIAL, {{10, 0, 0, 0}}},
  };
  // Each case reads its sources as local constants, then as invariants mixed with variants, which all conflict.
  std::vector<Body> bodies;
  for (const auto& c : kCases) {
    // Three bodies are pushed per row, so the case number in a failure divides by three. Case 13
    // is row 4 counted from zero, the multiply, with remainder 1, which means invariants.
    for (const auto source : {Constant, Invariant, Variant}) {
      // The row is captured by reference, which holds because kCases lives until the bodies have
      // run. The source function is copied, since its loop variable is gone by then.
      bodies.push_back([&c, source] {
        // Sources that a row does not give stay 0, and they are still passed to glShaderOp3EXT for
        // opcodes of one or two operands.
        std::array<GLuint, 3> sources{};
        std::ranges::transform(c.sources, sources.begin(), source);
        const GLuint local = Local(c.scalar ? GL_SCALAR_EXT : GL_VECTOR_EXT);
        // The local is filled first so that components an operation does not write have a known
        // value on both roads. After DOT3, for example, w must still be 9.
        Move(local, Constant({9}));
        glShaderOp3EXT(c.opcode, local, sources[0], sources[1], sources[2]);
        Move(kResult, local);
      });
    }
  }
  ExpectSameResults(bodies);
}

TEST_F(G3VertexCompile, ComponentsRowsAndIndicesMoveAsInTheInterpreter) {
  ExpectSameResults({
      [] {
        const GLuint v = Local();
        const GLuint s = Local(GL_SCALAR_EXT);
        const GLuint m = Local(GL_MATRIX_EXT);
        glExtractComponentEXT(v, Constant(kMatrix), 1);
        // Source and destination are the same local, so the old components must all be read before
        // they are lost: (x, y, z, w) becomes (w, -x, 1, y).
        glSwizzleEXT(v, v, GL_W_EXT, GL_NEGATIVE_X_EXT, GL_ONE_EXT, GL_Y_EXT);
        glExtractComponentEXT(s, v, 1);
        glInsertComponentEXT(v, s, 2);
        // Only y is taken from the constant. In terms of the components first extracted, v goes
        // from (w, -x, -x, y) to (w, 7, -x, y).
        glWriteMaskEXT(v, Constant({0, 7, 0, 0}), GL_FALSE, GL_TRUE, 0, 0);
        glInsertComponentEXT(m, v, 0);
        glInsertComponentEXT(m, Constant({0, 0, 0, 1}), 3);
        glInsertComponentEXT(m, Constant({1, 1, 1, 1}), 1);
        glInsertComponentEXT(m, Constant({2, 0, 0, 0}), 2);
        // v is both the vector multiplied and the destination. If a row's result were written to v
        // before the other rows had read it, those rows would come out wrong.
        glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, v, m, v);
        Move(kResult, v);
      },
      // Five scalars share two temporaries, and a dead one's room is taken by the next.
      [] {
        std::array<GLuint, 5> s{};
        for (size_t i = 0; i < s.size(); ++i) {
          s[i] = Local(GL_SCALAR_EXT);
          glShaderOp2EXT(GL_OP_ADD_EXT, s[i], Constant({float(i)}), Constant({0.5f}));
        }
        const GLuint v = Local();
        // This is the last read of s[4], and v is first written after it. The locals start as 0.5,
        // 1.5, 2.5, 3.5 and 4.5, so s[0] becomes 5, s[1] 5.25 and s[2] 18.125, and v ends as
        // (18.125, 5, 5.25, 3.5).
        glShaderOp2EXT(GL_OP_ADD_EXT, s[0], s[0], s[4]);
        glShaderOp2EXT(GL_OP_MUL_EXT, s[1], s[1], s[3]);
        glShaderOp3EXT(GL_OP_MADD_EXT, s[2], s[2], s[1], s[0]);
        glInsertComponentEXT(v, s[2], 0);
        glInsertComponentEXT(v, s[0], 1);
        glInsertComponentEXT(v, s[1], 2);
        glInsertComponentEXT(v, s[3], 3);
        Move(kResult, v);
      },
      // A dot product of three leaves w, so the local's temporary is not free before it.
      [] {
        const GLuint v = Local(), w = Local();
        Move(v, Constant({9}));
        Move(w, Constant({1, 2, 3, 4}));
        // The product is 1 + 4 + 9 = 14, which makes v (14, 14, 14, 9) and the sum below (15, 16,
        // 17, 13). Losing the earlier 9 would show in w.
        glShaderOp2EXT(GL_OP_DOT3_EXT, v, w, w);
        glShaderOp2EXT(GL_OP_ADD_EXT, kResult, v, w);
      },
      [] {
        const GLuint array = Symbol(GL_LOCAL_CONSTANT_EXT, GL_VECTOR_EXT, 3);
        // The three constants have consecutive ids from array on. Element i has i in x, so the
        // result shows which element the fractional index 1.5 picked.
        for (GLuint i = 0; i < 3; ++i) glSetLocalConstantEXT(array + i, GL_FLOAT, Vec4{float(i), 1, 2, 3}.data());
        glShaderOp2EXT(GL_OP_INDEX_EXT, kResult, Constant({1.5f}), array);
      },
  });
}

TEST_F(G3VertexCompile, VariantsTakeTheFixedInputLayout) {
  UseEngine();
  CompiledVertexShader& vectorOnly = Compile([] { Move(kResult, Variant({1, 2, 3, 4})); }, false);
  // The variant is created inside the body and its id is not kept, so it is found again as the
  // first source of the first recorded instruction.
  const VsSymbol& variant = Shader().symbols[Shader().instructions[0].sources[0].index];
  EXPECT_EQ(G3SymbolRegisters(variant)->registerIndex, 2u);
  // The engine latches the colour's input from the colour's four registers.
  EXPECT_EQ(G3SymbolRegisters(variant)->sendHeader, 0x30918u);
  EXPECT_EQ(vectorOnly.inputRouteMask, 0b101u);
  // Register 1 is kept for the normal even when nothing reads it, which is why the variant sits in
  // register 2.
  EXPECT_FALSE(vectorOnly.inputRegisters[1].inUse);
  EXPECT_THAT(Run(vectorOnly).at(vectorOnly.texCoordOutput[0]), ElementsAre(1, 2, 3, 4));

  CompiledVertexShader& normalOnly = Compile([] { Move(kResult, glBindParameterEXT(GL_CURRENT_NORMAL)); }, false);
  EXPECT_EQ(normalOnly.normalInputRegister, 1u);
  EXPECT_EQ(SourceType(normalOnly.code[0].sources[0]), kVeSrcInput);
  EXPECT_EQ(SourceIndex(normalOnly.code[0].sources[0]), 1u);
  // The normal's w as the input carries it, as the interpreter and vertex programs read it.
  EXPECT_EQ(VeSelect(normalOnly.code[0].sources[0], 3), 3u);
  EXPECT_EQ(normalOnly.inputRouteMask, 0b11u);

  // Unbound scalars fill the packed register where no bound scalar claims a component.
  GLuint first = 0, second = 0, shininess = 0;
  // The ids are captured by reference because the checks below look up their registers after the
  // compile. The bound scalar is created between the two unbound ones, so creation order alone
  // would give it component 1. It gets component 2, and the unbound ones get 0 and 1.
  CompiledVertexShader& scalars = Compile([&] {
    first = Variant({1});
    shininess = glBindMaterialParameterEXT(GL_FRONT, GL_SHININESS);
    second = Variant({2});
    // The outputs count up from kResult, so second, whose value is 2, arrives in texture
    // coordinate 2.
    GLenum output = kResult;
    for (const GLuint variant : {first, shininess, second}) Move(output++, variant);
  });
  const auto registersOf = [&](GLuint id) { return *G3SymbolRegisters(*Shader().symbols.Find(id)); };
  const uint32_t packed = scalars.packedScalarInputRegister;
  EXPECT_EQ(packed, 2u);
  EXPECT_EQ(registersOf(first).registerIndex, packed);
  EXPECT_EQ(registersOf(first).component, 0u);
  EXPECT_EQ(registersOf(first).sendHeader, 0x908u);
  EXPECT_EQ(registersOf(second).registerIndex, packed);
  EXPECT_EQ(registersOf(second).component, 1u);
  EXPECT_EQ(registersOf(second).sendHeader, 0x909u);
  EXPECT_EQ(registersOf(shininess).component, 2u);
  // The packed scalars are in register 2, as the vector variant was, but they set bit 18 of the
  // mask where the vector set bit 2.
  EXPECT_EQ(scalars.inputRouteMask, 1u | 1u << 18);
  EXPECT_THAT(Run(scalars).at(scalars.texCoordOutput[2]), testing::Each(2));
  EXPECT_TRUE(Shader().hardwareCapable);
}

TEST_F(G3VertexCompile, ConflictingOperandsGoThroughATemporary) {
  UseEngine();
  // One instruction is subtracted for the position write that comes ahead of the body's own code.
  const auto length = [&](const Body& body) { return Compile(body).instructionCount - 1; };
  const GLuint a = Variant({1, 2, 3, 4});
  const GLuint b = Variant({5, 6, 7, 8});
  // Two different inputs cannot be read by one instruction, so one is copied to a temporary first.
  // Reading the same input twice, as in a + a below, needs no copy.
  EXPECT_EQ(length([&] { glShaderOp2EXT(GL_OP_ADD_EXT, kResult, a, b); }), 2u);
  // The engine is told of the scratch temporary too.
  EXPECT_EQ(G3CurrentVariant(ctx(), Shader())->temporariesUsed, 1u);
  EXPECT_EQ(length([&] { glShaderOp2EXT(GL_OP_ADD_EXT, kResult, a, a); }), 1u);
  // Three different constants conflict in the same way: two copies and the multiply-add make
  // three.
  EXPECT_EQ(length([&] { glShaderOp3EXT(GL_OP_MADD_EXT, kResult, Constant({1}), Constant({2}), Constant({3})); }), 3u);
  EXPECT_EQ(length([&] {
              const GLuint v = Local();
              Move(v, a);
              glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, v, Constant(kMatrix), v);
              Move(kResult, v);
            }),
            1u + 5u + 1u);

  CompiledVertexShader& round = Compile([&] {
    const GLuint s = Local(GL_SCALAR_EXT);
    glShaderOp1EXT(GL_OP_ROUND_EXT, s, Constant({2.5f}));
    Move(kResult, s);
  });
  // The six are the position write, four for the rounding and the final move. The assertion stops
  // the test before code[1] and code[3] are read from a program of another length.
  ASSERT_EQ(round.instructionCount, 6u);
  EXPECT_EQ(round.code[1].Opcode(), ME_EXP_BASE2_FULL_DX);
  EXPECT_EQ(VeWriteMask::Get(round.code[1].control), 1u);
  EXPECT_NE(VeDstIndex::Get(round.code[1].control), VeDstIndex::Get(round.code[3].control));
  EXPECT_EQ(round.temporariesUsed, 3u);
  // 2.5 must give 3, so a tie does not go to the even neighbour 2.
  EXPECT_THAT(Run(round).at(round.texCoordOutput[0]), testing::Each(3));
}

// Scalar locals share temporaries a component each. A temporary whose locals are all dead is free again, and each of
// its locals leaves the count of live locals, which the shader reports at its peak.
TEST_F(G3VertexCompile, ScalarLocalsShareTemporariesAndLeaveTheLiveCountWhenDead) {
  UseEngine();
  ctx().shaderSettings->vertexShaderFrontOptimize = false;
  std::vector<GLuint> first, second;
  CompiledVertexShader& compiled = Compile([&] {
    const auto sum = [](std::vector<GLuint>& locals, float from) {
      for (int i = 0; i < 4; ++i) {
        locals.push_back(Local(GL_SCALAR_EXT));
        Move(locals.back(), Constant({from + float(i)}));
      }
      // The four locals fill all components of one temporary and two of them are read after
      // total's first write, so total has to start a second temporary.
      const GLuint total = Local(GL_SCALAR_EXT);
      glShaderOp2EXT(GL_OP_ADD_EXT, total, locals[0], locals[1]);
      glShaderOp2EXT(GL_OP_ADD_EXT, total, total, locals[2]);
      glShaderOp2EXT(GL_OP_ADD_EXT, total, total, locals[3]);
      locals.push_back(total);
    };
    sum(first, 1);
    // The first total is moved out before the second group begins. That leaves no local of the
    // first group live, which the reuse checked below depends on.
    Move(kResult, first.back());
    sum(second, 10);
    Move(kResult + 1, second.back());
  });
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  const auto registersOf = [&](GLuint id) { return *G3SymbolRegisters(*Shader().symbols.Find(id)); };
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(registersOf(first[i]).registerIndex, registersOf(first[0]).registerIndex);
    EXPECT_EQ(registersOf(first[i]).component, i);
  }
  EXPECT_NE(registersOf(first[4]).registerIndex, registersOf(first[0]).registerIndex);
  EXPECT_EQ(registersOf(first[4]).component, 0u);
  // The second group takes the first group's temporaries again.
  EXPECT_EQ(registersOf(second[0]).registerIndex, registersOf(first[0]).registerIndex);
  EXPECT_EQ(compiled.temporariesUsed, 2u);
  // Ten locals are declared, but at most five are live together: four terms and their total.
  EXPECT_EQ(Integer(GL_VERTEX_SHADER_LOCALS_EXT), 5);
  const VertexEngine::Registers outputs = Run(compiled);
  EXPECT_THAT(outputs.at(compiled.texCoordOutput[0]), testing::Each(10));
  // The second group adds 10 + 11 + 12 + 13 = 46, so a reused temporary that still held a value of
  // the first group would show here.
  EXPECT_THAT(outputs.at(compiled.texCoordOutput[1]), testing::Each(46));
}

TEST_F(G3VertexCompile, FogGoesIntoTheSecondaryColourAndIsCopiedForTheFragmentProgram) {
  UseEngine();
  ctx().shaderSettings->vertexShaderPostOptimize = false;
  const Body writeFog = [] {
    Move(GL_OUTPUT_COLOR1_EXT, Constant({1, 2, 3, 4}));
    Move(GL_OUTPUT_FOG_EXT, Constant({0.25f}));
  };
  CompiledVertexShader& plain = Compile(writeFog);
  ASSERT_EQ(plain.instructionCount, 3u);
  EXPECT_EQ(VeDstType::Get(plain.code[2].control), kVeDstReplicatedOutput);
  // Fog takes w of the secondary colour output, so the colour's own write must leave w out. The 4
  // written by the body is dropped and 0.25 stands in its place.
  EXPECT_EQ(VeWriteMask::Get(plain.code[2].control), 0b1000u);
  EXPECT_EQ(VeWriteMask::Get(plain.code[1].control), 0b0111u);
  EXPECT_THAT(Run(plain).at(plain.color1Output), ElementsAre(1, 2, 3, 0.25f));

  // The flags are only added to, so each compile below also sees those set before it. With this
  // one the colour keeps its w, and the fog write gets an empty mask.
  ctx().fragmentInputEnables->flags |= FragmentInputEnable::kFragmentProgramSecondaryColor;
  CompiledVertexShader& routed = Compile(writeFog);
  EXPECT_EQ(VeWriteMask::Get(routed.code[2].control), 0u);
  EXPECT_EQ(VeWriteMask::Get(routed.code[1].control), 0b1111u);

  ctx().fragmentInputEnables->flags |= FragmentInputEnable::kFragmentProgramFog;
  ctx().fragmentProgram->derived.fogInterpolator = 3;
  // The coordinate is (fog, 0, 0, 1) whether the fog value comes from a scalar or from a vector.
  CompiledVertexShader& copied = Compile(writeFog);
  // Building the coordinate adds two instructions to the three of the plain shader.
  EXPECT_EQ(copied.instructionCount, 5u);
  EXPECT_EQ(copied.texCoordWriteMask[3], 15u);
  EXPECT_THAT(Run(copied).at(copied.texCoordOutput[3]), ElementsAre(0.25f, 0, 0, 1));

  CompiledVertexShader& variant = Compile([] { Move(GL_OUTPUT_FOG_EXT, Variant({0.5f})); });
  EXPECT_THAT(Run(variant).at(variant.texCoordOutput[3]), ElementsAre(0.5f, 0, 0, 1));
  EXPECT_EQ(G3ComputeVariantKey(ctx(), variant), 1u << 3 | 3u << 5);
  CompiledVertexShader& vector = Compile([] {
    const GLuint v = Local();
    Move(v, Constant({0.5f, 1, 0, 0}));
    // The product is 0.25 + 0.5 + 0 + 0 = 0.75. It must reach only x of the coordinate, with y and
    // z still 0 and w still 1.
    glShaderOp2EXT(GL_OP_DOT4_EXT, GL_OUTPUT_FOG_EXT, v, Constant({0.5f, 0.5f, 3, 4}));
  });
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  EXPECT_THAT(Run(vector).at(vector.texCoordOutput[3]), ElementsAre(0.75f, 0, 0, 1));
}

TEST_F(G3VertexCompile, ThePositionIsCopiedWhenTheFragmentProgramReadsIt) {
  UseEngine();
  ctx().fragmentInputEnables->flags |= FragmentInputEnable::kFragmentProgramPosition;
  ctx().fragmentProgram->derived.positionInterpolator = 5;
  CompiledVertexShader& compiled = Compile([] { Move(kResult, Constant({1})); });
  const VertexEngine::Registers outputs = Run(compiled);
  EXPECT_THAT(outputs.at(compiled.texCoordOutput[5]), ElementsAre(0, 0, 0, 1));
  // Comparing with the position output itself shows that the coordinate is a copy, and the check
  // after it that the position write stays at instruction 0.
  EXPECT_EQ(outputs.at(compiled.texCoordOutput[5]), outputs.at(compiled.positionOutput));
  EXPECT_EQ(compiled.lastPositionWrite, 0u);
}

TEST_F(G3VertexCompile, ShadersThatCannotBeCompiledOrDoNotFitSaySo) {
  UseEngine();
  glBeginVertexShaderEXT();
  glEndVertexShaderEXT();
  EXPECT_EQ(TakeError(), GLenum{GL_INVALID_OPERATION});
  EXPECT_EQ(Shader().counts.instructions, 0u);

  ctx().shaderSettings->vertexShaderPostOptimize = true;
  // The count of 303 is the position write, the first move, 300 additions and the last move. A
  // shader that is too long raises no error and is only marked as not hardware capable.
  CompiledVertexShader& long_ = Compile([] {
    const GLuint v = Local();
    Move(v, Constant({1}));
    for (int i = 0; i < 300; ++i) glShaderOp2EXT(GL_OP_ADD_EXT, v, v, Constant({1}));
    Move(kResult, v);
  });
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  EXPECT_FALSE(Shader().hardwareCapable);
  EXPECT_EQ(long_.instructionCount, 303u);
  EXPECT_EQ(Shader().counts.instructions, 303u);

  // More variants than the input layout has room for.
  CompiledVertexShader& wide = Compile([] {
    const GLuint sum = Local(GL_SCALAR_EXT);
    Move(sum, Constant({0}));
    // Each pass creates a new variant, so forty separate scalars are needed at once.
    for (int i = 0; i < 40; ++i) glShaderOp2EXT(GL_OP_ADD_EXT, sum, sum, Variant({1}));
    Move(kResult, sum);
  });
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  EXPECT_FALSE(Shader().hardwareCapable);
  EXPECT_EQ(Shader().counts.variants, 41u);
  // Eight of the forty scalars fill two packed registers of four components, the other 32 take one
  // each, and two more registers come ahead of them.
  EXPECT_EQ(wide.inputRegisterCount, 2u + 2u + 32u);

  // The layout has room for sixteen vector variants, but the engine fetches only sixteen streams, the position's
  // among them.
  for (const int variants : {15, 16}) {
    Compile([variants] {
      const GLuint sum = Local();
      Move(sum, Constant({0, 0, 0, 0}));
      for (int i = 0; i < variants; ++i) glShaderOp2EXT(GL_OP_ADD_EXT, sum, sum, Variant({1, 2, 3, 4}));
      Move(kResult, sum);
    });
    EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
    // Fifteen variants and the position make sixteen streams and fit. Sixteen variants would need
    // seventeen.
    EXPECT_EQ(Shader().hardwareCapable, variants == 15) << variants << " variants";
  }
}

TEST_F(G3VertexCompile, MultiplyAddsOfThreeTemporariesBecomeTwoClockMacros) {
  UseEngine();
  ctx().shaderSettings->vertexShaderPostOptimize = false;
  CompiledVertexShader& compiled = Compile([] {
    std::array<GLuint, 3> t{};
    for (GLuint& local : t) {
      local = Local();
      Move(local, Constant({2}));
    }
    const GLuint r = Local();
    // Three different temporaries are read here, which calls for the macro, and r becomes 2 * 2 +
    // 2 = 6. The next line reads only two, t[0] twice and r, and gives 10. The last reads one
    // operand from an input and gives 10 * 1 + 2 = 12. Both stay ordinary multiply-adds.
    glShaderOp3EXT(GL_OP_MADD_EXT, r, t[0], t[1], t[2]);
    glShaderOp3EXT(GL_OP_MADD_EXT, r, t[0], t[0], r);
    glShaderOp3EXT(GL_OP_MADD_EXT, kResult, r, Variant({1, 1, 1, 1}), t[2]);
  });
  const auto opcodes = [&] {
    std::vector<uint32_t> result;
    for (const auto& instruction : Code(compiled)) result.push_back(VeOpcodeByte::Get(instruction.control));
    return result;
  }();
  EXPECT_THAT(opcodes, ElementsAre(VE_ADD, VE_ADD, VE_ADD, VE_ADD, MACRO_2CLK_MADD, VE_MULTIPLY_ADD, VE_MULTIPLY_ADD));
  // The position write and three moves are instructions 0 to 3, and the macro counts as one,
  // number 4. The last multiply-add, which reads the variant, is therefore number 6.
  EXPECT_EQ(compiled.lastInputRead, 6u);
  EXPECT_THAT(Run(compiled).at(compiled.texCoordOutput[0]), testing::Each(12));
}

}  // namespace
}  // namespace zrv::test
