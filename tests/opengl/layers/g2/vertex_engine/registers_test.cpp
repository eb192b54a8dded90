// How a compilation lays symbols out on the engine's registers, and when it leaves a shader to the interpreter.
#include "opengl/base/vector.h"
#include "tests/opengl/layers/g2/vertex_engine/engine_fixture.h"

namespace zrv::test {
namespace {

// Compiles small shaders and checks where their symbols landed, whether the result is marked fit
// for the engine, and how the routing words come out. A test records a shader through Define,
// turns it into an EngineProgram with CompileCurrent, and then looks at the program or runs it
// through EngineResult. Placement is read back by looking a GL id up in the compiled shader's
// symbol list, so ids needed later are kept in variables outside the recording lambda. Shaders
// over a limit are run too, because losing hardwareCapable must not change their result.
class Registers : public VertexEngineTest {
 protected:
  // Keeps `count` vector locals alive at once, then sums them into the result.
  static void LiveLocals(uint32_t count) {
    Define([=] {
      std::vector<GLuint> locals;
      for (uint32_t i = 0; i < count; ++i) {
        locals.push_back(Local());
        // Writing all the locals before the first sum makes their lifetimes overlap. If writes and
        // adds alternated, a finished local could give its temporary to the next one and the limit
        // would not be reached.
        Move(locals.back(), Constant({float(i + 1)}));
      }
      // Local 0 doubles as the accumulator, so the sum needs no further local and counts.locals
      // stays equal to count.
      for (uint32_t i = 1; i < count; ++i) glShaderOp2EXT(GL_OP_ADD_EXT, locals[0], locals[0], locals[i]);
      Move(kResult, locals[0]);
    });
  }
};

TEST_F(Registers, TwelveLiveLocalsFitTheEngineAndThirteenDoNot) {
  for (const uint32_t count : {12u, 13u}) {
    LiveLocals(count);
    const EngineProgram program = CompileCurrent();
    ASSERT_EQ(program.error, GLenum{GL_NO_ERROR});
    EXPECT_EQ(program.shader->counts.locals, count);
    // Going over the limit is not an error: thirteen locals still compile, and just this flag
    // changes.
    EXPECT_EQ(program.shader->hardwareCapable, count == 12);
    // The locals hold 1 to count, so the sum is 78 for twelve and 91 for thirteen.
    const float sum = count * (count + 1) / 2.0f;
    EXPECT_THAT(EngineResult(program), Near({sum, sum, sum, sum}));
  }
}

TEST_F(Registers, ScalarLocalsShareATemporaryFourAtATime) {
  std::vector<GLuint> scalars;
  Define([&] {
    // The sum is declared first but written after the five scalars. That scalars[0] still gets
    // component 0 of temporary 0 shows that places do not follow the order of declaration.
    const GLuint sum = Local(GL_SCALAR_EXT);
    for (int i = 0; i < 5; ++i) {
      scalars.push_back(Local(GL_SCALAR_EXT));
      Move(scalars.back(), Constant({float(i + 1)}));
    }
    Move(sum, scalars[0]);
    for (int i = 1; i < 5; ++i) glShaderOp2EXT(GL_OP_ADD_EXT, sum, sum, scalars[i]);
    Move(kResult, sum);
  });
  const EngineProgram program = CompileCurrent();
  EXPECT_THAT(EngineResult(program), Near(Result()));
  const VsSymbolList& symbols = program.shader->symbols;
  const auto place = [&](GLuint id) {
    // A scalar's place is a register and a component together, so both are compared as one pair.
    // The fifth scalar finds temporary 0 full and opens temporary 1 at component 0.
    const G2VsRegisterRecord& r = *RegistersOf(*symbols.Find(id));
    return std::pair{r.Register(), r.component};
  };
  EXPECT_EQ(place(scalars[0]), std::pair(0u, 0u));
  EXPECT_EQ(place(scalars[1]), std::pair(0u, 1u));
  EXPECT_EQ(place(scalars[3]), std::pair(0u, 3u));
  EXPECT_EQ(place(scalars[4]), std::pair(1u, 0u));
}

TEST_F(Registers, ALocalLivesUntilItsLastReadUnlessAPartialWriteKeepsIt) {
  for (const GLuint mask : {0xFu, 0x7u}) {
    // Declared outside the lambda because its id is needed after the compile to look up the
    // register.
    GLuint second = 0;
    Define([&] {
      const GLuint first = Local();
      second = Local();
      Move(first, Constant({1, 2, 3, 4}));
      // This is the last read of the first value of `first`. Whether that value can be dropped
      // here depends on the masked write further down.
      Move(kResult, first);
      Move(second, Constant({10, 20, 30, 40}));
      // Mask 0x7 leaves w unwritten, so the 4 from the first move must survive until the add and w
      // comes out as 4 + 40 = 44. With 0xF the old value is dead after its read above, and w is 8
      // + 40 = 48.
      glWriteMaskEXT(first, Constant({5, 6, 7, 8}), mask & 1, mask >> 1 & 1, mask >> 2 & 1, mask >> 3 & 1);
      glShaderOp2EXT(GL_OP_ADD_EXT, kResult, first, second);
    });
    const EngineProgram program = CompileCurrent();
    EXPECT_THAT(EngineResult(program), Near(Result())) << mask;
    // Overwritten whole before its next read, the first local leaves its temporary to the second.
    EXPECT_EQ(RegistersOf(*program.shader->symbols.Find(second))->Register(), mask == 0xF ? 0u : 1u);
  }
}

TEST_F(Registers, EightScalarVariantsFitTheEngineAndANinthDoesNot) {
  for (const uint32_t count : {8u, 9u}) {
    std::vector<GLuint> variants;
    for (uint32_t i = 0; i < count; ++i) {
      variants.push_back(Symbol(GL_VARIANT_EXT, GL_SCALAR_EXT));
      const float value = float(i + 1);
      // The values 1 to count add up to 36 for eight variants and 45 for nine.
      glVariantfvEXT(variants.back(), &value);
    }
    Define([&] {
      const GLuint sum = Local(GL_SCALAR_EXT);
      Move(sum, variants[0]);
      for (uint32_t i = 1; i < count; ++i) glShaderOp2EXT(GL_OP_ADD_EXT, sum, sum, variants[i]);
      Move(kResult, sum);
    });
    const EngineProgram program = CompileCurrent();
    EXPECT_EQ(program.shader->hardwareCapable, count == 8);
    EXPECT_EQ(program.shader->counts.variants, count + 1);  // and the vertex
    const float sum = count * (count + 1) / 2.0f;
    EXPECT_THAT(EngineResult(program), Near({sum, sum, sum, sum}));
    // The index is 7 in both rounds, so this is the eighth scalar each time. It keeps the last
    // component of register 15 even when a ninth variant has to go elsewhere.
    const G2VsRegisterRecord& last = *RegistersOf(*program.shader->symbols.Find(variants[std::min(count, 8u) - 1]));
    EXPECT_EQ(last.Register(), 15u);
    EXPECT_EQ(last.component, 3u);
  }
}

TEST_F(Registers, AMatrixVariantTakesFourPlacesInARowOrGoesAboveTheEngine) {
  for (const uint32_t vectorsFirst : {0u, 3u, 7u}) {
    std::vector<GLuint> vectors;
    for (uint32_t i = 0; i < vectorsFirst; ++i) {
      vectors.push_back(Symbol(GL_VARIANT_EXT));
      glVariantfvEXT(vectors.back(), Vec4{1, 1, 1, 1}.data());
    }
    const std::vector<float> matrix{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const GLuint m = Symbol(GL_VARIANT_EXT, GL_MATRIX_EXT);
    glVariantfvEXT(m, matrix.data());
    Define([&] {
      const GLuint v = Local();
      Move(v, Constant({1, 0, 2, 1}));
      // Reading the vectors in the shader lets a clash between their inputs and the matrix's show
      // up as a wrong result. After three of them v is {4, 3, 5, 4}.
      for (const GLuint vector : vectors) glShaderOp2EXT(GL_OP_ADD_EXT, v, v, vector);
      glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, kResult, m, v);
    });
    const EngineProgram program = CompileCurrent();
    EXPECT_THAT(EngineResult(program), Near(Result()));
    // A matrix has four registers in its record, one for each vector of it, so the whole array is
    // compared and not just the first entry.
    const G2VsRegisterRecord& rows = *RegistersOf(*program.shader->symbols.Find(m));
    // Inputs 2 to 5 are the first four places; after three vectors only inputs 5 to 8 would be free, and 4 of them
    // in a row are not looked for.
    if (vectorsFirst == 0) {
      EXPECT_EQ(rows.registers, (std::array<uint32_t, 4>{2, 3, 4, 5}));
      EXPECT_TRUE(program.shader->hardwareCapable);
    } else if (vectorsFirst == 3) {
      EXPECT_EQ(rows.registers, (std::array<uint32_t, 4>{5, 6, 7, 8}));
      EXPECT_TRUE(program.shader->hardwareCapable);
    } else {
      // A matrix starts at one of the first seven places only, although the last four are free.
      EXPECT_EQ(rows.registers, (std::array<uint32_t, 4>{16, 17, 18, 19}));
      EXPECT_FALSE(program.shader->hardwareCapable);
    }
  }
}

TEST_F(Registers, AProgramLongerThanTheEngineIsStillWholeForTheInterpreter) {
  Define([] {
    const GLuint local = Local();
    Move(local, Constant({1}));
    // The position, the first move, 124 adds and the final move make 127 instructions.
    for (int i = 0; i < 124; ++i) glShaderOp2EXT(GL_OP_ADD_EXT, local, local, Constant({1}));
    Move(kResult, local);
  });
  const EngineProgram fitting = CompileCurrent();
  EXPECT_EQ(fitting.compiled->instructionCount, 127u);
  EXPECT_TRUE(fitting.shader->hardwareCapable);
  Define([] {
    const GLuint local = Local();
    Move(local, Constant({1}));
    // Here the count is the position, the move, 125 adds and two for the multiply-add, which is
    // 129. The local reaches 126, and 126 * 2 + 3 = 255.
    for (int i = 0; i < 125; ++i) glShaderOp2EXT(GL_OP_ADD_EXT, local, local, Constant({1}));
    glShaderOp3EXT(GL_OP_MADD_EXT, kResult, local, Constant({2}), Constant({3}));  // a multiply and an add
  });
  const EngineProgram program = CompileCurrent();
  EXPECT_EQ(program.compiled->instructionCount, 129u);
  EXPECT_FALSE(program.shader->hardwareCapable);
  // The instruction list must hold the complete program and not stop at the engine's limit, since
  // the interpreter runs from it.
  EXPECT_GE(program.compiled->instructions.size(), 129u);
  EXPECT_THAT(EngineResult(program), Near({255, 255, 255, 255}));
}

TEST_F(Registers, MalformedAndEmptyShadersAreRefused) {
  Define([] { Move(kResult, Constant({1})); });
  const struct {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; they change just the
    // record handed to them.
    void (*spoil)(VertexShaderRecord&);
    bool ownedByProgram;
    GLenum error;
  } kCases[] = {
      {"an opcode outside the table", [](VertexShaderRecord& s) { s.instructions[1].opcode = GL_OP_INDEX_EXT - 1; },
       false, GL_INVALID_OPERATION},
      {"a selector outside the eleven",
       [](VertexShaderRecord& s) {
         s.instructions[1].opcode = PROG_OP_SWIZZLE;
         // The selector enums run without a gap up to GL_NEGATIVE_ONE_EXT, so one more is the
         // first value past them.
         s.instructions[1].sources[0].selectors[2] = GL_NEGATIVE_ONE_EXT + 1;
       },
       false, GL_INVALID_OPERATION},
      {"a component above 3",
       [](VertexShaderRecord& s) {
         s.instructions[1].opcode = PROG_OP_INSERT_COMPONENT;
         s.instructions[1].sources[1] = {{VS_OPERAND_NONE, 4}};
       },
       false, GL_INVALID_OPERATION},
      {"no instructions", [](VertexShaderRecord& s) { s.instructionCount = 0; }, false, GL_INVALID_OPERATION},
      {"no instructions in a program's shader", [](VertexShaderRecord& s) { s.instructionCount = 0; }, true,
       GL_NO_ERROR},
  };
  for (const auto& c : kCases) {
    // A fresh copy for each case keeps the damage of one from reaching the next. It has to be
    // spoiled before the compile, which takes ownership of it.
    OwnedVertexShader shader = CopyCurrentShader();
    shader->ownedByProgram = c.ownedByProgram;
    c.spoil(*shader);
    const EngineProgram program = Compile(std::move(shader));
    EXPECT_EQ(program.error, c.error) << c.what;
    // This holds for the accepted case too: an empty shader owned by a program gives no error, but
    // also no instructions and no inputs.
    EXPECT_EQ(program.shader->counts.instructions, 0u) << c.what;
    EXPECT_TRUE(program.shader->inputMask.Empty()) << c.what;
  }
}

TEST_F(Registers, RoutingWordsFollowTheInputsAndOutputs) {
  Define([] {});
  const EngineProgram positionOnly = CompileCurrent();
  EXPECT_EQ(positionOnly.compiled->routing, (std::array<uint32_t, 8>{3, 0, 3, 0x20000, 1, 0x10000, 0, 0}));
  // The position alone takes five words. Each further vector adds five more, which the sizes below
  // build on.
  EXPECT_EQ(positionOnly.compiled->immediateVertexSize, 5u);

  Define([] {
    const GLuint colour = Constant({1, 0, 0, 1});
    Move(GL_OUTPUT_COLOR0_EXT, colour);
    Move(GL_OUTPUT_TEXTURE_COORD0_EXT, colour);
    // Unit 1 is left out on purpose, so the expected words describe texture outputs with a gap
    // between them.
    Move(GL_OUTPUT_TEXTURE_COORD2_EXT, colour);
  });
  const EngineProgram outputs = CompileCurrent();
  EXPECT_EQ(outputs.compiled->routing[G2_W2], 0x1803u);
  EXPECT_EQ(outputs.compiled->routing[G2_W3], 0x104u);
  EXPECT_EQ(outputs.compiled->routing[G2_W4], 0x50101u);

  // An unbound vector variant lands in input 11 once ten are taken; a bound back emission reads input 11 too.
  std::vector<GLuint> variants;
  for (int i = 0; i < 10; ++i) variants.push_back(Symbol(GL_VARIANT_EXT));
  // The eleventh variant finds inputs 2 to 11 taken and goes to input 13, whose header is the last
  // in the table below.
  variants.push_back(Symbol(GL_VARIANT_EXT));
  Define([&] {
    const GLuint sum = Local();
    Move(sum, variants[0]);
    for (size_t i = 1; i < variants.size(); ++i) glShaderOp2EXT(GL_OP_ADD_EXT, sum, sum, variants[i]);
    Move(kResult, sum);
  });
  const EngineProgram unbound = CompileCurrent();
  EXPECT_EQ(RegistersOf(*unbound.shader->symbols.Find(variants[9]))->Register(), 11u);
  // Each value goes as four words to its input's registers: the colours', the units' coordinates', then input 13's.
  const uint32_t valueHeaders[] = {0x308C8, 0x308CC, 0x308D0, 0x308D4, 0x308E8, 0x308EC,
                                   0x308F0, 0x308F4, 0x308F8, 0x308FC, 0x30908};
  for (size_t i = 0; i < variants.size(); ++i) {
    EXPECT_EQ(RegistersOf(*unbound.shader->symbols.Find(variants[i]))->headers[0], valueHeaders[i]) << i;
  }
  // This bit of W1 and the two-bit field of W0 tell the two uses of input 11 apart. The variant
  // sets the bit and leaves the field at 0; the back emission below does the reverse.
  EXPECT_TRUE(unbound.compiled->routing[G2_W1] >> 17 & 1);
  EXPECT_EQ(unbound.compiled->routing[G2_W0] >> 19 & 3, 0u);
  // Inputs 2 to 11 and 13 in use: the vectors' pairs from bit 11 and input 13's plain form in W0, units 0 to 5 in
  // W1, and the lowest bit of each input's nibble in W6 and W7.
  EXPECT_EQ(unbound.compiled->routing[G2_W0], 0x7007F803u);
  // Bits 2, 5, 8, 11, 14 and 17 are set, one for each unit from 0 to 5 at a distance of three.
  EXPECT_EQ(unbound.compiled->routing[G2_W1], 0x24924u);
  EXPECT_EQ(unbound.compiled->routing[G2_W6], 0x11111100u);
  // Input 8 has the lowest nibble of W7, so inputs 8 to 11 give 0x1111 and input 13 gives the 1 in
  // the sixth nibble. The empty fifth nibble is input 12.
  EXPECT_EQ(unbound.compiled->routing[G2_W7], 0x101111u);
  EXPECT_EQ(unbound.compiled->immediateVertexSize, 5 + 11 * 5u);

  Define([] { Move(kResult, glBindMaterialParameterEXT(GL_BACK, GL_EMISSION)); });
  const EngineProgram material = CompileCurrent();
  EXPECT_EQ(material.compiled->routing[G2_W0] >> 19 & 3, 3u);
  EXPECT_FALSE(material.compiled->routing[G2_W1] >> 17 & 1);
  EXPECT_EQ(material.compiled->immediateVertexSize, 10u);
}

}  // namespace
}  // namespace zrv::test
