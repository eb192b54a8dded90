// The pre-pass over recorded instructions: what it folds, what it must leave, and that the code computes the same.
#include "opengl/state/shader_settings.h"
#include "tests/opengl/layers/g3/vertex_shader_fixture.h"

namespace zrv::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// With the front and post optimizers off, changes in the recorded instructions come from the
// pre-pass. Each test sets vertexShaderPreOptimize and calls UseEngine itself, since Interpreted
// has to run before that switch.
class G3VertexSimplify : public G3VertexShaderTest {
 protected:
  void SetUp() override {
    ctx().shaderSettings->vertexShaderFrontOptimize = false;
    ctx().shaderSettings->vertexShaderPostOptimize = false;
  }

  // The pre-pass rewrites the record itself, so this reads what is left of the bound shader after
  // its compile.
  std::vector<GLenum> Opcodes() {
    std::vector<GLenum> opcodes;
    for (const VsRecordedInstruction& instruction : Shader().Instructions()) opcodes.push_back(instruction.opcode);
    return opcodes;
  }

  static void Swizzle(GLuint to, GLuint from, VsSelectors s) { glSwizzleEXT(to, from, s[0], s[1], s[2], s[3]); }
};

constexpr GLenum X = GL_X_EXT, Y = GL_Y_EXT, Z = GL_Z_EXT, W = GL_W_EXT, NY = GL_NEGATIVE_Y_EXT, ONE = GL_ONE_EXT;

TEST_F(G3VertexSimplify, FoldsWhatItCanAndComputesTheSame) {
  const struct {
    std::function<void()> body;
    std::vector<GLenum> opcodes;  // after the position's move
  } kCases[] = {
      // Two swizzles compose into the operand of their reader.
      {[] {
         // d is (-y, z, 1, x) of the constant, or (-2, 3, 1, 1), and e takes w, x, y, z of that:
         // (1, -2, 3, 1). The last move goes too, as the MADD writes kResult itself.
         const GLuint d = Local(), e = Local(), r = Local();
         Swizzle(d, Constant({1, 2, 3, 4}), {NY, Z, ONE, X});
         Swizzle(e, d, {W, X, Y, Z});
         glShaderOp3EXT(GL_OP_MADD_EXT, r, Constant({2}), Constant({0.5f, 1, 2, 3}), e);
         Move(kResult, r);
       },
       {GL_OP_MADD_EXT}},
      // The constant's 0, 1 and -1 become selects of the write mask.
      {[] {
         // The mask takes 5 and 6 and keeps t's -1 and 1 in z and w, so one instruction gives (5,
         // 6, -1, 1) without t.
         const GLuint t = Local();
         Move(t, Constant({0, 1, -1, 1}));
         glWriteMaskEXT(t, Constant({5, 6, 7, 8}), GL_TRUE, GL_TRUE, GL_FALSE, GL_FALSE);
         Move(kResult, t);
       },
       {PROG_OP_WRITE_MASK}},
      {[] {
         // These values are no selects, so the first move stays, even though the mask overwrites
         // all four components; only the last move is folded.
         const GLuint t = Local();
         Move(t, Constant({0.5f, 2, 3, 4}));
         glWriteMaskEXT(t, Constant({5, 6, 7, 8}), GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
         Move(kResult, t);
       },
       {GL_OP_MOV_EXT, PROG_OP_WRITE_MASK}},
      // The producer of a moved value writes the move's destination, but not a dot product that keeps w.
      {[] {
         // Were the dot product to write kResult itself, w would not be the one that the first
         // move put into v.
         const GLuint v = Local();
         Move(v, Constant({9}));
         glShaderOp2EXT(GL_OP_DOT3_EXT, v, Constant({1, 2, 3, 4}), Constant({1, 1, 1, 1}));
         Move(kResult, v);
       },
       {GL_OP_MOV_EXT, GL_OP_DOT3_EXT, GL_OP_MOV_EXT}},
      {[] {
         const GLuint t = Local();
         glShaderOp2EXT(GL_OP_ADD_EXT, t, Constant({1, 2, 3, 4}), Constant({1}));
         Move(kResult, t);
       },
       {GL_OP_ADD_EXT}},
      {[] {
         const GLuint s = Local(GL_SCALAR_EXT), r = Local(GL_SCALAR_EXT);
         glExtractComponentEXT(s, Constant({1, 2, 3, 4}), 2);
         glShaderOp1EXT(GL_OP_EXP_BASE_2_EXT, r, s);
         Move(kResult, r);
       },
       {GL_OP_EXP_BASE_2_EXT, GL_OP_MOV_EXT}},
      {[] {
         // 2 to the power 3 goes into z, which gives (1, 2, 8, 4): the first move must stay for
         // the other components.
         const GLuint s = Local(GL_SCALAR_EXT), v = Local();
         Move(v, Constant({1, 2, 3, 4}));
         glShaderOp1EXT(GL_OP_EXP_BASE_2_EXT, s, Constant({3}));
         glInsertComponentEXT(v, s, 2);
         Move(kResult, v);
       },
       {GL_OP_MOV_EXT, GL_OP_EXP_BASE_2_EXT, GL_OP_MOV_EXT}},
      // A swizzle whose result is then written in part stays, and so does one whose source changes first.
      {[] {
         const GLuint d = Local();
         Swizzle(d, Constant({1, 2, 3, 4}), {W, Z, Y, X});
         glWriteMaskEXT(d, Constant({9, 9, 9, 9}), GL_TRUE, GL_FALSE, GL_FALSE, GL_FALSE);
         Move(kResult, d);
       },
       {PROG_OP_SWIZZLE, PROG_OP_WRITE_MASK, GL_OP_MOV_EXT}},
      {[] {
         // d must hold (4, 3, 2, 1) from the old v. Folded into the ADD, the swizzle would select
         // from v after its second move.
         const GLuint d = Local(), v = Local();
         Move(v, Constant({1, 2, 3, 4}));
         Swizzle(d, v, {W, Z, Y, X});
         Move(v, Constant({5}));
         glShaderOp2EXT(GL_OP_ADD_EXT, kResult, d, v);
       },
       {GL_OP_MOV_EXT, PROG_OP_SWIZZLE, GL_OP_MOV_EXT, GL_OP_ADD_EXT}},
  };
  std::vector<Vec4> expected;
  // The interpreter's results come first, because Interpreted expects that UseEngine has not been
  // called yet.
  for (const auto& c : kCases) expected.push_back(Interpreted(c.body));
  UseEngine();
  // The round without the pre-pass checks the back end by itself, so a result that is wrong only
  // in the second round points to the folding.
  for (const bool simplify : {false, true}) {
    ctx().shaderSettings->vertexShaderPreOptimize = simplify;
    for (size_t i = 0; i < std::size(kCases); ++i) {
      EXPECT_THAT(Engine(kCases[i].body), Near(expected[i])) << "case " << i;
      if (!simplify) continue;
      std::vector<GLenum> opcodes{GL_OP_MOV_EXT};
      opcodes.insert(opcodes.end(), kCases[i].opcodes.begin(), kCases[i].opcodes.end());
      EXPECT_THAT(Opcodes(), ElementsAreArray(opcodes)) << "case " << i;
    }
  }
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
}

TEST_F(G3VertexSimplify, ComposedSelectsLandOnTheReader) {
  UseEngine();
  ctx().shaderSettings->vertexShaderPreOptimize = true;
  Compile([] {
    const GLuint d = Local(), e = Local();
    Swizzle(d, Constant({1, 2, 3, 4}), {NY, Z, ONE, X});
    Swizzle(e, d, {W, X, Y, Z});
    glShaderOp3EXT(GL_OP_MADD_EXT, kResult, Constant({2}), Constant({0.5f, 1, 2, 3}), e);
  });
  // Instruction 0 is the position's move, so 1 is the MADD and source 2 its addend. e.x is d.w, or
  // x; e.y is d.x, the negated y; e.z is d.y, or z; e.w is d.z, the one.
  EXPECT_THAT(Shader().instructions[1].sources[2].selectors, ElementsAre(X, NY, Z, ONE));

  Compile([] {
    const GLuint t = Local();
    Move(t, Constant({0, 1, -1, 1}));
    glWriteMaskEXT(t, Constant({5, 6, 7, 8}), GL_TRUE, GL_TRUE, GL_FALSE, GL_FALSE);
    Move(kResult, t);
  });
  const VsRecordedInstruction& merged = Shader().instructions[1];
  // The mask was recorded for x and y alone; merged, it has to write z and w too, which t no
  // longer supplies.
  EXPECT_EQ(merged.result.writeMask, kAllComponents);
  EXPECT_THAT(merged.sources[0].selectors, ElementsAre(X, Y, GL_NEGATIVE_ONE_EXT, ONE));
}

}  // namespace
}  // namespace zrv::test
