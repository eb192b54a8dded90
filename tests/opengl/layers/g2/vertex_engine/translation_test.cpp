// What compiled shaders compute on the engine, against the driver's interpreter of the same recorded shader.
#include "opengl/base/vector.h"
#include "opengl/shading/vshader/values.h"
#include "tests/opengl/layers/g2/vertex_engine/engine_fixture.h"

namespace zrv::test {
namespace {

using Values = std::vector<float>;

// The sixteen values differ, so a swapped row or column shows in a product. They are read column
// by column: times {1, 0, 2, 1} the x lane is 1 * 1 + 9 * 2 + 13 * 1 = 32.
const Values kMatrix{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Callers must pass 1, 4 or 16 values. Any other count is taken for a matrix, and the GL call that
// follows would then read sixteen floats from the vector's data.
GLenum TypeOf(const Values& values) {
  return values.size() == 1 ? GL_SCALAR_EXT : values.size() == 4 ? GL_VECTOR_EXT : GL_MATRIX_EXT;
}

// Where the operands of an operation come from.
enum class From { kLocalConstants, kVariants, kInvariants };

// Runs an operation both ways and compares the outcome. Operand turns plain numbers into a symbol
// of the wanted kind, ExpectSameResult records the operation around such symbols, takes the
// interpreter's answer with Result, then compiles the same current shader and runs that through
// EngineResult. Tests that care about instruction counts or encodings record their own shaders but
// use the same steps.
class Translation : public VertexEngineTest {
 protected:
  // Called from inside a Define body, since a local constant belongs to the shader being recorded.
  // The variant and invariant branches make a new symbol on each call, so two operands with equal
  // values still count as different symbols.
  static GLuint Operand(From from, const Values& values) {
    switch (from) {
      case From::kLocalConstants: return Constant(values);
      case From::kVariants: {
        const GLuint id = Symbol(GL_VARIANT_EXT, TypeOf(values));
        glVariantfvEXT(id, values.data());
        return id;
      }
      case From::kInvariants: {
        const GLuint id = Symbol(GL_INVARIANT_EXT, TypeOf(values));
        glSetInvariantEXT(id, GL_FLOAT, values.data());
        return id;
      }
    }
    // Reached just for a value outside the enum; the switch returns for all three named sources.
    return 0;
  }

  // Both roads for one operation into a local that starts out as nines; answers the engine's program.
  EngineProgram ExpectSameResult(GLenum opcode, const std::vector<Values>& sources, From from, bool scalar) {
    Define([&] {
      // Operands that an operation lacks stay 0. That lets the three-operand call below record
      // operations with one or two sources as well.
      std::array<GLuint, 3> ids{};
      for (size_t i = 0; i < sources.size(); ++i) ids[i] = Operand(from, sources[i]);
      const GLuint local = Local(scalar ? GL_SCALAR_EXT : GL_VECTOR_EXT);
      // The nines make unwritten lanes visible. A three-component dot product into a vector leaves
      // w alone, so both roads must still show 9 there.
      Move(local, Constant({9}));
      glShaderOp3EXT(opcode, local, ids[0], ids[1], ids[2]);
      Move(kResult, local);
    });
    // A recording error has to be caught here, or two equally wrong results could pass as
    // agreement.
    EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
    const Vec4 interpreted = Result();
    EngineProgram program = CompileCurrent();
    EXPECT_EQ(program.error, GLenum{GL_NO_ERROR});
    EXPECT_THAT(EngineResult(program), Near(interpreted)) << std::hex << opcode << " from " << int(from);
    return program;
  }
};

TEST_F(Translation, EveryOperationComputesWhatTheInterpreterDoes) {
  const Values a{1.5f, -1.25f, 2.5f, -0.5f};
  // Lane y equals that of `a`, which tests the boundary of the comparisons: SET_GE gives {0, 1, 1,
  // 0} and SET_LT gives {1, 0, 0, 1}.
  const Values b{2, -1.25f, 1, 4};
  const struct {
    GLenum opcode;
    std::vector<Values> sources;
    // Chooses a scalar local as the destination instead of a vector; it says nothing about the
    // sources.
    bool scalar = false;
  } kCases[] = {
      {GL_OP_NEGATE_EXT, {a}},
      {GL_OP_NEGATE_EXT, {{2}}, true},
      {GL_OP_FRAC_EXT, {a}},
      {GL_OP_FLOOR_EXT, {a}},
      {GL_OP_ROUND_EXT, {{2.5f, -2.5f, 0.25f, -0.75f}}},
      {GL_OP_MUL_EXT, {a, {2}}},
      {GL_OP_MUL_EXT, {a, b}},
      {GL_OP_ADD_EXT, {{1}, {2}}, true},
      {GL_OP_ADD_EXT, {a, b}},
      {GL_OP_SUB_EXT, {{1}, b}},
      {GL_OP_MAX_EXT, {a, b}},
      {GL_OP_MIN_EXT, {a, b}},
      {GL_OP_SET_GE_EXT, {a, b}},
      {GL_OP_SET_LT_EXT, {a, b}},
      {GL_OP_MADD_EXT, {a, {2}, b}},
      {GL_OP_MADD_EXT, {a, b, {0.5f, 1, 2, 3}}},
      {GL_OP_CLAMP_EXT, {a, {-1}, {2, 2, 2, 0}}},
      {GL_OP_DOT3_EXT, {a, b}},
      {GL_OP_DOT3_EXT, {a, b}, true},
      {GL_OP_DOT4_EXT, {a, b}, true},
      {GL_OP_CROSS_PRODUCT_EXT, {{1, 2, 3, 7}, {4, 5, 6, 7}}},
      {GL_OP_MULTIPLY_MATRIX_EXT, {kMatrix, {1, 0, 2, 1}}},
      {GL_OP_EXP_BASE_2_EXT, {{3}}, true},
      {GL_OP_LOG_BASE_2_EXT, {{0.25f}}, true},
      {GL_OP_POWER_EXT, {{3}, {2}}, true},
      {GL_OP_RECIP_EXT, {{4}}, true},
      {GL_OP_RECIP_SQRT_EXT, {{4}}, true},
  };
  // The kind of source decides which registers are read and so which copies are needed, hence the
  // full table runs once for each kind.
  for (const From from : {From::kLocalConstants, From::kVariants, From::kInvariants}) {
    for (const auto& c : kCases) ExpectSameResult(c.opcode, c.sources, from, c.scalar);
  }
}

TEST_F(Translation, PowerOfOneSymbolReadsItOnce) {
  Define([] {
    const GLuint base = Constant({3});
    const GLuint local = Local(GL_SCALAR_EXT);
    // One symbol as base and exponent gives 3 to the power of 3, which is 27. Two different
    // variants would cost two more instructions, as the POWER rows of the copy test show.
    glShaderOp2EXT(GL_OP_POWER_EXT, local, base, base);
    Move(kResult, local);
  });
  const EngineProgram same = CompileCurrent();
  EXPECT_THAT(EngineResult(same), Near({27, 27, 27, 27}));
  EXPECT_EQ(same.compiled->instructionCount, 3u);  // the position, the power and the result
}

TEST_F(Translation, ReciprocalOfZeroIsZeroOnTheEngine) {
  Define([] {
    const GLuint local = Local(GL_SCALAR_EXT);
    glShaderOp1EXT(GL_OP_RECIP_EXT, local, Constant({0}));
    Move(kResult, local);
  });
  // The two roads differ here by design: the interpreter gives infinity and the engine 0. For that
  // reason this input is missing from the table of operations that must agree.
  EXPECT_THAT(Result(), Near({INFINITY, INFINITY, INFINITY, INFINITY}));
  EXPECT_THAT(EngineResult(CompileCurrent()), Near({0, 0, 0, 0}));
}

TEST_F(Translation, ConflictingReadsCostACopy) {
  const Values v{1, 2, 3, 4};
  const struct {
    GLenum opcode;
    std::vector<From> from;
    // Reuses the id of operand 0 for the later operands. Reading one symbol twice needs no copy,
    // while two different invariants in one add do.
    bool sameSymbol;
    // Instructions beyond the position and the final move. One invariant and one variant can be
    // read together, so their add costs 1; two variants clash and cost a copy more; three
    // different variants in a multiply-add cost two copies, which makes 3.
    uint32_t instructions;
  } kCases[] = {
      {GL_OP_ADD_EXT, {From::kInvariants, From::kInvariants}, false, 2},
      {GL_OP_ADD_EXT, {From::kInvariants, From::kVariants}, false, 1},
      {GL_OP_ADD_EXT, {From::kInvariants, From::kInvariants}, true, 1},
      {GL_OP_ADD_EXT, {From::kInvariants, From::kLocalConstants}, false, 2},
      {GL_OP_MADD_EXT, {From::kVariants, From::kVariants, From::kVariants}, false, 3},
      {GL_OP_MADD_EXT, {From::kLocalConstants, From::kInvariants, From::kVariants}, false, 2},
      {GL_OP_MADD_EXT, {From::kLocalConstants, From::kVariants, From::kInvariants}, false, 2},
      {GL_OP_MADD_EXT, {From::kVariants, From::kLocalConstants, From::kVariants}, false, 2},
      {GL_OP_MADD_EXT, {From::kVariants, From::kLocalConstants, From::kLocalConstants}, false, 2},
      {GL_OP_MADD_EXT, {From::kVariants, From::kLocalConstants, From::kVariants}, false, 2},
      {GL_OP_MULTIPLY_MATRIX_EXT, {From::kInvariants, From::kInvariants}, false, 5},
      {GL_OP_MULTIPLY_MATRIX_EXT, {From::kInvariants, From::kVariants}, false, 4},
      {GL_OP_CROSS_PRODUCT_EXT, {From::kVariants, From::kVariants}, false, 3},
      {GL_OP_POWER_EXT, {From::kVariants, From::kVariants}, false, 3},
      {GL_OP_POWER_EXT, {From::kVariants, From::kInvariants}, false, 2},
      {GL_OP_CLAMP_EXT, {From::kInvariants, From::kInvariants, From::kVariants}, false, 3},
      {GL_OP_SUB_EXT, {From::kVariants, From::kVariants}, false, 2},
      {GL_OP_DOT3_EXT, {From::kLocalConstants, From::kLocalConstants}, false, 2 + 1},  // w keeps the nines
  };
  for (const auto& c : kCases) {
    const bool scalar = c.opcode == GL_OP_POWER_EXT;
    Define([&] {
      std::array<GLuint, 3> ids{};
      for (size_t i = 0; i < c.from.size(); ++i) {
        const bool matrix = c.opcode == GL_OP_MULTIPLY_MATRIX_EXT && i == 0;
        // Operands get different first values, such as {1, 2, 3, 4} and {2, 2, 3, 4}, so a read
        // from the wrong register changes the result as well as the count.
        const Values values = scalar ? Values{1.5f + i} : matrix ? kMatrix : Values{v[0] + i, 2, 3, 4};
        ids[i] = c.sameSymbol && i > 0 ? ids[0] : Translation::Operand(c.from[i], values);
      }
      const GLuint local = Local(scalar ? GL_SCALAR_EXT : GL_VECTOR_EXT);
      // This fill disappears from the count when the operation overwrites the local completely. It
      // stays for DOT3, where w is still needed.
      Move(local, Constant({9}));
      glShaderOp3EXT(c.opcode, local, ids[0], ids[1], ids[2]);
      Move(kResult, local);
    });
    // Stops at a recording error, because the instruction count of a shader that was not recorded
    // in full would mean nothing.
    ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR}) << std::hex << c.opcode;
    const EngineProgram program = CompileCurrent();
    // The 2 stands for the position written at the start and the move into the result at the end.
    EXPECT_EQ(program.compiled->instructionCount, 2 + c.instructions)
        << std::hex << c.opcode << " case " << &c - kCases;
    EXPECT_THAT(EngineResult(program), Near(Result())) << std::hex << c.opcode << " case " << &c - kCases;
  }
}

TEST_F(Translation, AMoveOfAVariantIsOneAddOfTwoReadsOfIt) {
  const GLuint variant = Symbol(GL_VARIANT_EXT);
  Define([&] { Move(GL_OUTPUT_COLOR0_EXT, variant); });
  const EngineProgram program = CompileCurrent();
  // Must stop the test on failure, since the next line indexes the second instruction.
  ASSERT_EQ(program.compiled->instructionCount, 2u);
  const VertexEngineInstruction& move = program.Code()[1];
  EXPECT_EQ(move.Opcode(), VE_ADD);
  EXPECT_EQ(VeDstType::Get(move.control), uint32_t{G2_DST_COLOR});
  EXPECT_EQ(VeWriteMask::Get(move.control), 0xFu);
  EXPECT_EQ(VeSrcType::Get(move.sources[0]), uint32_t{kVeSrcInput});
  // The second and third operands select zero in all four lanes, so the add yields the variant
  // plus zero.
  EXPECT_EQ(move.sources[1], move.sources[2]);
  for (uint32_t lane = 0; lane < 4; ++lane) EXPECT_EQ(VeSelect(move.sources[1], lane), kVeSelectZero);
  // The zero operand still names a register. Using the variant's own input avoids a second,
  // different input read, which would cost a copy.
  EXPECT_EQ(VeSrcIndex::Get(move.sources[1]), VeSrcIndex::Get(move.sources[0]));
}

TEST_F(Translation, ComponentsAndRowsMoveInPlace) {
  Define([] {
    const GLuint v = Local();
    const GLuint s = Local(GL_SCALAR_EXT);
    const GLuint m = Local(GL_MATRIX_EXT);
    glExtractComponentEXT(v, Constant(kMatrix), 1);
    // Source and destination are the same local, so the old lanes must be read before they are
    // replaced. From {a, b, c, d} this makes {d, -a, 1, b}.
    glSwizzleEXT(v, v, GL_W_EXT, GL_NEGATIVE_X_EXT, GL_ONE_EXT, GL_Y_EXT);
    glExtractComponentEXT(s, v, 1);
    // With s equal to -a, v becomes {d, -a, -a, b}. The masked write after it changes just y,
    // giving {d, 7, -a, b}.
    glInsertComponentEXT(v, s, 2);
    glWriteMaskEXT(v, Constant({0, 7, 0, 0}), GL_FALSE, GL_TRUE, 0, 0);
    glInsertComponentEXT(m, v, 0);
    glInsertComponentEXT(m, Constant({0, 1, 0, 0}), 1);
    glInsertComponentEXT(m, Constant({0, 0, 1, 0}), 2);
    glInsertComponentEXT(m, Constant({0, 0, 0, 1}), 3);
    // v is both operand and destination. The product is built from several dot products that read
    // all of v, so none of them may overwrite it before the last has read it.
    glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, v, m, v);
    glSwizzleEXT(s, s, GL_NEGATIVE_X_EXT, GL_ZERO_EXT, GL_ONE_EXT, GL_NEGATIVE_ONE_EXT);
    glInsertComponentEXT(v, s, 1);
    Move(kResult, v);
  });
  const Vec4 interpreted = Result();
  EXPECT_THAT(EngineResult(CompileCurrent()), Near(interpreted));
}

TEST_F(Translation, IndexPicksAnElementOfAConstantArray) {
  // One call reserves twenty ids in a row, so element i is array + i.
  const GLuint array = Symbol(GL_INVARIANT_EXT, GL_VECTOR_EXT, 20);
  for (GLuint i = 0; i < 20; ++i) glSetInvariantEXT(array + i, GL_FLOAT, Vec4{float(i), 1, 2, 3}.data());
  for (const float offset : {0.0f, 1.9f, 2.0f, -1.0f, 5.5f}) {
    // The base is element 3, not the start of the array. Offset -1 therefore reaches element 2,
    // and the largest offset still stays within the twenty elements.
    Define([&] { glShaderOp2EXT(GL_OP_INDEX_EXT, kResult, Constant({offset}), array + 3); });
    const EngineProgram program = CompileCurrent();
    EXPECT_TRUE(program.shader->hardwareCapable);
    EXPECT_THAT(EngineResult(program), Near(Result())) << offset;
    const VsSymbolList& symbols = program.shader->symbols;
    const uint32_t first = ProgLookupSymbolIndex(symbols, array);
    for (uint32_t i = 0; i < 20; ++i) {
      // Consecutive registers are what lets a run-time offset find an element: element i must lie
      // exactly i registers after the first.
      EXPECT_EQ(RegistersOf(symbols[first + i])->Register(), RegistersOf(symbols[first])->Register() + i);
    }
  }
}

TEST_F(Translation, IndexIntoVariantsLeavesTheShaderToTheInterpreterAndIntoLocalsIsRefused) {
  const GLuint array = Symbol(GL_VARIANT_EXT, GL_VECTOR_EXT, 3);
  for (GLuint i = 0; i < 3; ++i) glVariantfvEXT(array + i, Vec4{10.0f * i, 1, 2, 3}.data());
  Define([&] { glShaderOp2EXT(GL_OP_INDEX_EXT, kResult, Constant({1}), array); });
  const EngineProgram program = CompileCurrent();
  EXPECT_EQ(program.error, GLenum{GL_NO_ERROR});
  // Indexing variants is legal but beyond the engine, so the compile succeeds without the hardware
  // flag, and the result must still be element 1.
  EXPECT_FALSE(program.shader->hardwareCapable);
  EXPECT_THAT(EngineResult(program), Near({10, 1, 2, 3}));

  // The engine's eleven vector places skip input 12: the elements of an indexed array lie one after the other all
  // the same.
  const GLuint longArray = Symbol(GL_VARIANT_EXT, GL_VECTOR_EXT, 11);
  for (GLuint i = 0; i < 11; ++i) glVariantfvEXT(longArray + i, Vec4{10.0f * i, 1, 2, 3}.data());
  // Offset 10 picks the last element. Had the array been spread over the engine's places, that
  // element would sit in input 13 while the offset pointed at input 12.
  Define([&] { glShaderOp2EXT(GL_OP_INDEX_EXT, kResult, Constant({10}), longArray); });
  EXPECT_THAT(EngineResult(CompileCurrent()), Near({100, 1, 2, 3}));

  // The locals of an array get temporaries in no order, so no offset finds the element.
  Define([&] {
    const GLuint locals = Symbol(GL_LOCAL_EXT, GL_VECTOR_EXT, 3);
    for (GLuint i = 0; i < 3; ++i) Move(locals + i, Constant({1.0f * i, 0, 0, 0}));
    glShaderOp2EXT(GL_OP_INDEX_EXT, kResult, Constant({1}), locals);
  });
  // The refusal comes from the compile, in contrast to the variant arrays above, which compile
  // without an error.
  EXPECT_EQ(CompileCurrent().error, GLenum{GL_INVALID_OPERATION});
}

TEST_F(Translation, AMatrixIndexSkipsFourRegistersForEachWholeStep) {
  const GLuint matrices = Symbol(GL_INVARIANT_EXT, GL_MATRIX_EXT, 3);
  for (GLuint m = 0; m < 3; ++m) {
    std::vector<float> values(16);
    for (int i = 0; i < 16; ++i) values[i] = 100.0f * m + i;
    glSetInvariantEXT(matrices + m, GL_FLOAT, values.data());
  }
  // A matrix fills four registers, so the fraction has to go before the offset is scaled. 1.5 * 4
  // = 6 would start in the middle of matrix 1, while 1 * 4 = 4 starts at its first register.
  for (const float offset : {1.0f, 1.5f, 1.75f}) {
    Define([&] {
      const GLuint local = Local(GL_MATRIX_EXT);
      glShaderOp2EXT(GL_OP_INDEX_EXT, local, Constant({offset}), matrices);
      glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, kResult, local, Constant({1, 2, 3, 4}));
    });
    const EngineProgram program = CompileCurrent();
    EXPECT_TRUE(program.shader->hardwareCapable);
    const Vec4 expected = Result();
    // The interpreter is held to fixed numbers too. Matrix 1 holds 100 to 115, so x is 100 * 1 +
    // 104 * 2 + 108 * 3 + 112 * 4 = 1080.
    EXPECT_THAT(expected, Near({1080, 1090, 1100, 1110})) << offset;
    EXPECT_THAT(EngineResult(program), Near(expected)) << offset;
  }
}

TEST_F(Translation, TheBoundFogCoordinateReadsAsAVectorAndTheNormalWithoutW) {
  OwnedVertexShader shader = ProgInitVertexShaderRecord(ctx());
  shader->ownedByProgram = true;
  // The recorder writes into the record that `shader` owns, so recording and the error check must
  // be finished before the record is moved into Compile.
  VsRecorder recorder(ctx(), *shader);
  // The position goes first, which puts the fog move at index 1 and the normal at index 2 of the
  // code.
  recorder.Op(GL_OP_MOV_EXT, GL_OUTPUT_VERTEX_EXT, glBindParameterEXT(GL_CURRENT_VERTEX_EXT));
  recorder.Op(GL_OP_MOV_EXT, kResult, ProgBindBuiltinParameter(ctx(), VertexInputBuiltin(VS_BIND_FOG_COORD)));
  recorder.Op(GL_OP_MOV_EXT, GL_OUTPUT_COLOR0_EXT, glBindParameterEXT(GL_CURRENT_NORMAL));
  ASSERT_EQ(recorder.Error(), GLenum{GL_NO_ERROR});
  const EngineProgram program = Compile(std::move(shader));
  ASSERT_EQ(program.Code().size(), 3u);
  const uint32_t fog = program.Code()[1].sources[0];
  EXPECT_EQ(VeSrcIndex::Get(fog), 15u);
  // The fog value sits in the register's second component. Together with the fixed lanes below,
  // the shader sees {fog, 0, 0, 1}.
  EXPECT_EQ(VeSelect(fog, 0), 1u);
  EXPECT_EQ(VeSelect(fog, 1), kVeSelectZero);
  EXPECT_EQ(VeSelect(fog, 2), kVeSelectZero);
  EXPECT_EQ(VeSelect(fog, 3), kVeSelectOne);
  const uint32_t normal = program.Code()[2].sources[0];
  EXPECT_EQ(VeSrcIndex::Get(normal), 1u);
  EXPECT_EQ(VeSelect(normal, 2), 2u);
  // The normal has three components, so w is filled with zero and not with the one that the fog
  // coordinate gets.
  EXPECT_EQ(VeSelect(normal, 3), kVeSelectZero);
  EXPECT_TRUE(program.compiled->inputRead[G2_READ_FOG_COORD]);
  EXPECT_TRUE(program.shader->inputMask.All({VsInput::kFogCoord, VsInput::kNormal}));
  EXPECT_EQ(program.compiled->immediateVertexSize, 9u);  // the position and the normal; the fog coordinate is free
  EXPECT_EQ(program.compiled->routing[G2_W0], 0x43u | 0x780u);
}

}  // namespace
}  // namespace zrv::test
