// The optimiser of recorded shaders: what each pass leaves, and that the shorter program computes the same.
#include "opengl/base/vector.h"
#include "opengl/shading/vshader/current_shader.h"
#include "tests/opengl/layers/g2/vertex_engine/engine_fixture.h"

namespace zrv::test {
namespace {

using testing::ElementsAre;

// Checks the shape of the code that the optimiser leaves, and that the shortened program still
// gives the recorded shader's result. Most tests record a small shader through GL calls and hand
// it to Optimised, which works on a copy, so the recorded shader stays as the reference. They then
// look at the count, opcodes, operands and selectors of what remains after the position's move.
// One test checks the selector arithmetic alone, and another calls the optimiser on a shader
// edited by hand.
class RecordedOptimizer : public VertexEngineTest {
 protected:
  // Records `body` after the position, checks that the optimised copy computes what the interpreter computes from
  // the recorded one, and answers the optimised instructions after the position.
  std::vector<VsRecordedInstruction> Optimised(const std::function<void()>& body) {
    Define(body);
    EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
    // The reference value comes from the recorded shader, which is still current and which the
    // optimiser never touches.
    const Vec4 interpreted = Result();
    const EngineProgram program = CompileCurrent(/*optimise=*/true);
    EXPECT_EQ(program.error, GLenum{GL_NO_ERROR});
    // The optimised code is compared with the reference in the engine's interpreter, and on the
    // card too when it fits there. Tests that ignore the answer of Optimised rely on this check.
    EXPECT_THAT(EngineResult(program), Near(interpreted));
    const auto code = program.shader->Instructions();
    // The instructions are copied out, because the program that owns them ends with this call. The
    // first one is the position's move and is left out.
    return {code.begin() + 1, code.end()};
  }

  // The lookup uses the current shader, while the instructions come from its copy, so comparisons
  // rely on the copy's symbols keeping their order. It must follow the Optimised call it belongs
  // to and precede the next one, which makes another shader current.
  uint32_t IndexOf(GLuint id) { return ProgLookupSymbolIndex(CurrentVertexShader(ctx()).symbols, id); }
  static VsSelectors Selectors(GLenum x, GLenum y, GLenum z, GLenum w) { return {x, y, z, w}; }
};

TEST(SelectorArithmetic, ComposingReadsThroughTheOtherSelectors) {
  const VsSelectors through{GL_NEGATIVE_Y_EXT, GL_X_EXT, GL_ONE_EXT, GL_W_EXT};
  const VsSelectors source{GL_NEGATIVE_X_EXT, GL_ONE_EXT, GL_Z_EXT, GL_ZERO_EXT};
  VsSelectors composed;
  std::ranges::transform(source, composed.begin(), [&](GLenum s) { return G2ComposeSelector(s, through); });
  // In x, the source asks for -X and X reads -Y through the other selectors, so the two signs
  // cancel to Y. Z finds the constant one there, while the source's own ONE and ZERO read no
  // component and stay as they are.
  EXPECT_EQ(composed, (VsSelectors{GL_Y_EXT, GL_ONE_EXT, GL_ONE_EXT, GL_ZERO_EXT}));
  EXPECT_EQ(G2NegateSelector(GL_W_EXT), GLenum{GL_NEGATIVE_W_EXT});
  EXPECT_EQ(G2NegateSelector(GL_NEGATIVE_ONE_EXT), GLenum{GL_ONE_EXT});
  // Zero has no negative selector and negates to itself.
  EXPECT_EQ(G2NegateSelector(GL_ZERO_EXT), GLenum{GL_ZERO_EXT});
}

TEST_F(RecordedOptimizer, ASwizzleFoldsIntoItsReaders) {
  GLuint a = 0;
  GLuint b = 0;
  const auto code = Optimised([&] {
    a = Constant({1, 2, 3, 4});
    b = Constant({10, 20, 30, 40});
    const GLuint t = Local();
    glSwizzleEXT(t, a, GL_Y_EXT, GL_X_EXT, GL_Z_EXT, GL_W_EXT);
    glShaderOp2EXT(GL_OP_ADD_EXT, kResult, t, b);
  });
  // The add reads a as y, x, z, w directly. Nothing reads t any more, so the swizzle is dropped
  // and one instruction is left.
  ASSERT_EQ(code.size(), 1u);
  EXPECT_EQ(code[0].opcode, GLenum{GL_OP_ADD_EXT});
  EXPECT_EQ(code[0].sources[0].index, IndexOf(a));
  EXPECT_EQ(code[0].sources[0].selectors, Selectors(GL_Y_EXT, GL_X_EXT, GL_Z_EXT, GL_W_EXT));
}

TEST_F(RecordedOptimizer, ASwizzleStopsAtTheNextWholeWriteAndStaysBeforeAPartialOne) {
  GLuint a = 0;
  GLuint c = 0;
  const auto whole = Optimised([&] {
    a = Constant({1, 2, 3, 4});
    c = Constant({2, 3, 4, 5});
    const GLuint t = Local();
    glSwizzleEXT(t, a, GL_X_EXT, GL_X_EXT, GL_X_EXT, GL_X_EXT);
    // The multiply reads the old t and then replaces all of it. Its own source may become a.xxxx,
    // but the reads after it must see the product.
    glShaderOp2EXT(GL_OP_MUL_EXT, t, t, c);
    glShaderOp2EXT(GL_OP_ADD_EXT, kResult, t, t);
  });
  ASSERT_EQ(whole.size(), 2u);
  EXPECT_EQ(whole[0].sources[0].index, IndexOf(a));
  // The second instruction still reads what the first one wrote, not a.
  EXPECT_EQ(whole[1].sources[0].index, whole[0].result.index);

  const auto partial = Optimised([&] {
    a = Constant({1, 2, 3, 4});
    c = Constant({2, 3, 4, 5});
    const GLuint t = Local();
    glSwizzleEXT(t, a, GL_W_EXT, GL_Z_EXT, GL_Y_EXT, GL_X_EXT);
    // This replaces x, y and z only, and t.w still holds the swizzle's a.x. The result is {2, 3,
    // 4, 1}, so the swizzle must stay and stay first.
    glWriteMaskEXT(t, c, GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    Move(kResult, t);
  });
  EXPECT_EQ(partial.front().opcode, GLenum{PROG_OP_SWIZZLE});
}

TEST_F(RecordedOptimizer, ConstantComponentsBecomeSelectorsOfAWriteMask) {
  GLuint v = 0;
  const auto folded = Optimised([&] {
    v = Constant({5, 6, 7, 8});
    const GLuint t = Local();
    // The masked write leaves only w from this constant, and its value 1 can be expressed as a
    // selector. One write of v as x, y, z, one then gives {5, 6, 7, 1}, and the constant's move is
    // not needed.
    Move(t, Constant({0, 0, 0, 1}));
    glWriteMaskEXT(t, v, GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    Move(kResult, t);
  });
  ASSERT_EQ(folded.size(), 1u);
  EXPECT_EQ(folded[0].opcode, GLenum{PROG_OP_WRITE_MASK});
  EXPECT_EQ(folded[0].result.writeMask, kAllComponents);
  // The last move goes as well: the write now addresses the output itself.
  EXPECT_TRUE(folded[0].result.IsOutput(kResult));
  EXPECT_EQ(folded[0].sources[0].selectors, Selectors(GL_X_EXT, GL_Y_EXT, GL_Z_EXT, GL_ONE_EXT));

  const auto kept = Optimised([&] {
    v = Constant({5, 6, 7, 8});
    const GLuint t = Local();
    // Here x survives the masked write, and there is no selector for 0.5, so the move must stay.
    // The result is {0.5, 6, 7, 8}.
    Move(t, Constant({0.5f, 0, 0, 2}));
    glWriteMaskEXT(t, v, GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE);
    Move(kResult, t);
  });
  EXPECT_EQ(kept.front().opcode, GLenum{GL_OP_MOV_EXT});
}

TEST_F(RecordedOptimizer, AResultSkipsTheMoveThatCopiesIt) {
  GLuint a = 0;
  GLuint b = 0;
  const auto forwarded = Optimised([&] {
    a = Constant({1, 2, 3, 4});
    b = Constant({10, 20, 30, 40});
    const GLuint t = Local();
    glShaderOp2EXT(GL_OP_ADD_EXT, t, a, b);
    Move(kResult, t);
  });
  ASSERT_EQ(forwarded.size(), 1u);
  // The add writes the output itself, so both the move and the local are gone.
  EXPECT_TRUE(forwarded[0].result.IsOutput(kResult));

  const auto readAgain = Optimised([&] {
    a = Constant({1, 2, 3, 4});
    b = Constant({10, 20, 30, 40});
    const GLuint t = Local();
    glShaderOp2EXT(GL_OP_ADD_EXT, t, a, b);
    Move(kResult, t);
    // A second reader of t after the move: if the add wrote only the output, t would have no value
    // here. All three instructions stay.
    glShaderOp2EXT(GL_OP_ADD_EXT, GL_OUTPUT_COLOR0_EXT, t, a);
  });
  EXPECT_EQ(readAgain.size(), 3u);
}

TEST_F(RecordedOptimizer, CopiesArePropagatedToTheirReaders) {
  GLuint a = 0;
  GLuint b = 0;
  GLuint c = 0;
  const auto code = Optimised([&] {
    a = Constant({1, 2, 3, 4});
    b = Constant({10, 20, 30, 40});
    c = Constant({-1, -2, -3, -4});
    const GLuint t = Local();
    const GLuint p = Local();
    // Both readers of t can take a instead, because neither t nor a changes in between. The move
    // then has no reader and goes, which leaves the three adds.
    Move(t, a);
    glShaderOp2EXT(GL_OP_ADD_EXT, p, t, c);
    glShaderOp2EXT(GL_OP_ADD_EXT, kResult, t, b);
    glShaderOp2EXT(GL_OP_ADD_EXT, GL_OUTPUT_COLOR0_EXT, p, p);
  });
  ASSERT_EQ(code.size(), 3u);
  EXPECT_EQ(code[0].sources[0].index, IndexOf(a));
  EXPECT_EQ(code[1].sources[0].index, IndexOf(a));
}

TEST_F(RecordedOptimizer, AnExtractedComponentIsReadInPlace) {
  GLuint v = 0;
  GLuint u = 0;
  const auto code = Optimised([&] {
    v = Constant({1, 2, 3, 4});
    u = Constant({5});
    const GLuint w = Local();
    const GLuint s = Local(GL_SCALAR_EXT);
    glSwizzleEXT(w, v, GL_W_EXT, GL_Z_EXT, GL_Y_EXT, GL_X_EXT);
    // Component 2 of w is v's y, since w holds v in the order w, z, y, x. Both steps fold into the
    // multiply, which reads v.yyyy: 2 * 5 = 10 in every component.
    glExtractComponentEXT(s, w, 2);
    glShaderOp2EXT(GL_OP_MUL_EXT, kResult, s, u);
  });
  ASSERT_EQ(code.size(), 1u);
  EXPECT_EQ(code[0].sources[0].index, IndexOf(v));
  EXPECT_EQ(code[0].sources[0].selectors, Selectors(GL_Y_EXT, GL_Y_EXT, GL_Y_EXT, GL_Y_EXT));
}

TEST_F(RecordedOptimizer, AnInsertedScalarIsWrittenInPlace) {
  GLuint a = 0;
  GLuint b = 0;
  const auto code = Optimised([&] {
    a = Constant({1, 2, 3, 4});
    b = Constant({4, 3, 2, 1});
    const GLuint v = Local();
    const GLuint s = Local(GL_SCALAR_EXT);
    Move(v, Constant({0, 0, 0, 0}));
    // The dot product is 4 + 6 + 6 = 16, and the insert puts it into y of v.
    glShaderOp2EXT(GL_OP_DOT3_EXT, s, a, b);
    glInsertComponentEXT(v, s, 1);
    Move(kResult, v);
  });
  // The dot product is searched for by opcode, so the test does not depend on its place among the
  // other instructions.
  const auto dot = std::ranges::find(code, GLenum{GL_OP_DOT3_EXT}, &VsRecordedInstruction::opcode);
  ASSERT_NE(dot, code.end());
  // Mask 0x2 is y alone, the component that the insert named, so the zeros around it stay intact.
  EXPECT_EQ(dot->result.writeMask, 0x2u);
  EXPECT_EQ(std::ranges::count(code, GLenum{PROG_OP_INSERT_COMPONENT}, &VsRecordedInstruction::opcode), 0);
}

TEST_F(RecordedOptimizer, AnUnreadSwizzleGoesAndLeavesAnEmptyProgram) {
  Define([] {});
  OwnedVertexShader shader = CopyCurrentShader();
  // The only instruction, the position's move, becomes a swizzle that writes a symbol nobody
  // reads. Dropping it must work even when no instruction is left.
  shader->instructions[0].opcode = PROG_OP_SWIZZLE;
  shader->instructions[0].result = {{VS_OPERAND_SYMBOL, shader->instructions[0].sources[0].index}};
  shader->instructions[0].sources[0].selectors = {GL_Y_EXT, GL_X_EXT, GL_Z_EXT, GL_W_EXT};
  G2OptimizeVertexShader(ctx(), *shader);
  EXPECT_EQ(shader->instructionCount, 0u);
}

TEST_F(RecordedOptimizer, ADestinationTouchedInBetweenIsNotForwarded) {
  GLuint a = 0;
  GLuint b = 0;
  // Moving the add to write the output would let the move in between overwrite it.
  Optimised([&] {
    a = Constant({1, 2, 3, 4});
    b = Constant({10, 20, 30, 40});
    const GLuint t = Local();
    glShaderOp2EXT(GL_OP_ADD_EXT, t, a, b);
    Move(kResult, b);
    Move(kResult, t);
  });
  // Redirecting the reads of t to a would read a after it has changed.
  Optimised([&] {
    a = Constant({1, 2, 3, 4});
    b = Constant({10, 20, 30, 40});
    const GLuint t = Local();
    const GLuint s = Local();
    Move(s, a);
    glSwizzleEXT(t, s, GL_Y_EXT, GL_X_EXT, GL_W_EXT, GL_Z_EXT);
    // t took {2, 1, 4, 3} from s before this add turns s into {11, 22, 33, 44}, so the sum below
    // is {13, 23, 37, 47}. Reading s late through the swizzle would give {33, 33, 77, 77}.
    glShaderOp2EXT(GL_OP_ADD_EXT, s, s, b);
    glShaderOp2EXT(GL_OP_ADD_EXT, kResult, t, s);
  });
  // A write of one component leaves the rest of t's value alive, so the add must go on writing t.
  Optimised([&] {
    a = Constant({1, 2, 3, 4});
    b = Constant({10, 20, 30, 40});
    const GLuint t = Local();
    const GLuint u = Local();
    glShaderOp2EXT(GL_OP_ADD_EXT, t, a, b);
    Move(u, t);
    // Only x of t becomes 5, and y, z and w still come from the add. With u = {11, 22, 33, 44} the
    // result is {16, 44, 66, 88}.
    glWriteMaskEXT(t, Constant({5, 6, 7, 8}), GL_TRUE, GL_FALSE, GL_FALSE, GL_FALSE);
    glShaderOp2EXT(GL_OP_ADD_EXT, kResult, t, u);
  });
}

TEST_F(RecordedOptimizer, AFoldedNegationReachesTheExtractedComponent) {
  // The swizzle folds into the extract, which stays because a changes before the insert reads what it extracted.
  const auto code = Optimised([&] {
    const GLuint a = Local();
    const GLuint t = Local();
    const GLuint s = Local(GL_SCALAR_EXT);
    Move(a, Constant({2, 3, 4, 5}));
    glSwizzleEXT(t, a, GL_X_EXT, GL_NEGATIVE_Y_EXT, GL_Z_EXT, GL_W_EXT);
    glExtractComponentEXT(s, t, 1);
    // t gets a new value, so the extract can no longer depend on it and has to read a with the
    // swizzle's selectors.
    Move(t, Constant({0.5f, 0.5f, 0.5f, 0.5f}));
    glWriteMaskEXT(a, Constant({10, 20, 30, 40}), GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glInsertComponentEXT(a, s, 3);
    glShaderOp2EXT(GL_OP_ADD_EXT, kResult, a, t);
  });
  const auto extract = std::ranges::find(code, GLenum{PROG_OP_EXTRACT_COMPONENT}, &VsRecordedInstruction::opcode);
  ASSERT_NE(extract, code.end());
  // Component 1 of t was -a.y, so the sign has to move into the extract's own selector. Losing it
  // would insert 3 instead of -3.
  EXPECT_EQ(extract->sources[0].selectors[1], GLenum{GL_NEGATIVE_Y_EXT});
  // The inserted w is -3, and adding 0.5 gives -2.5. This reads the recorded shader's result,
  // which Optimised has already compared with the optimised one.
  EXPECT_THAT(Result(), Near({10.5f, 20.5f, 30.5f, -2.5f}));
}

}  // namespace
}  // namespace zrv::test
