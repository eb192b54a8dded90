// What shaders compute, and what the software pipeline draws with them.
#include <cfloat>
#include <numeric>
#include <random>

#include "opengl/base/vector.h"
#include "opengl/shading/vshader/record.h"
#include "opengl/shading/vshader/values.h"
#include "opengl/state/shader_settings.h"
#include "tests/opengl/shading/vshader/shader_fixture.h"

namespace zrv::test {
namespace {

using testing::ElementsAre;
using Values = std::vector<float>;

// Stored by columns, so the first column is 1 to 4 and row 1 is 2, 6, 10 and 14.
const Values kMatrix{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Tests of the shader commands go through Define and Evaluate. BindProgramShader drives the
// recorder directly instead, which gives a test the arrays, state parameters and outputs of vertex
// programs.
class Interpreter : public VertexShaderTest {
 protected:
  // As Define, but for the shader of a vertex program, and without enabling it.
  void BindProgramShader(const std::function<void(VsRecorder&)>& body) {
    OwnedVertexShader shader = ProgInitVertexShaderRecord(ctx());
    // The name is kept in a variable of its own because the commit below takes the shader away,
    // and the bind still needs the name.
    const GLuint name = shader->name = ProgCreateProgramShader(ctx());
    shader->ownedByProgram = true;
    VsRecorder recorder(ctx(), *shader);
    // The position is written first, so that a draw lands where its vertices say, whatever the
    // body does.
    recorder.Op(GL_OP_MOV_EXT, GL_OUTPUT_VERTEX_EXT, glBindParameterEXT(GL_CURRENT_VERTEX_EXT));
    body(recorder);
    ASSERT_EQ(recorder.Error(), GLenum{GL_NO_ERROR});
    ASSERT_EQ(ProgCommitVertexShader(ctx(), std::move(shader)), GLenum{GL_NO_ERROR});
    ProgBindProgramShader(ctx(), name);
  }
};

TEST_F(Interpreter, OperationsGiveTheirResults) {
  const Values a{1.5f, -1.25f, 2.5f, -0.5f};
  const Values b{2, -1.25f, 1, 4};
  // Some expected values show a rule. DOT3 leaves w at nine because it writes three components.
  // ROUND takes halves upwards, so 2.5 gives 3 and -0.5 gives 0. LOG_PARTIAL splits 10 into the
  // exponent 3 and 10/8 = 1.25, and uses the magnitude of -8. LIGHTING limits its exponent, so 200
  // counts as 128: 1.0078125^128 = 2.7077.
  const struct {
    GLenum opcode;
    std::vector<Values> sources;
    Values expected;  // a result starts out as nines
  } kCases[] = {
      {GL_OP_NEGATE_EXT, {{2}}, {-2, -2, -2, -2}},
      {GL_OP_FRAC_EXT, {a}, {0.5f, 0.75f, 0.5f, 0.5f}},
      {GL_OP_FLOOR_EXT, {a}, {1, -2, 2, -1}},
      {GL_OP_ROUND_EXT, {a}, {2, -1, 3, 0}},
      {GL_OP_MUL_EXT, {a, {2}}, {3, -2.5f, 5, -1}},
      {GL_OP_ADD_EXT, {{1}, {2}}, {3}},
      {GL_OP_SUB_EXT, {{1}, b}, {-1, 2.25f, 0, -3}},
      {GL_OP_MAX_EXT, {a, b}, {2, -1.25f, 2.5f, 4}},
      {GL_OP_MIN_EXT, {a, b}, {1.5f, -1.25f, 1, -0.5f}},
      {GL_OP_SET_GE_EXT, {a, b}, {0, 1, 1, 0}},
      {GL_OP_SET_LT_EXT, {a, b}, {1, 0, 0, 1}},
      {GL_OP_MADD_EXT, {a, {2}, b}, {5, -3.75f, 6, 3}},
      {GL_OP_CLAMP_EXT, {a, {-1}, {2, 2, 2, 0}}, {1.5f, -1, 2, -0.5f}},
      {GL_OP_DOT3_EXT, {a, b}, {7.0625f, 7.0625f, 7.0625f, 9}},
      {GL_OP_DOT4_EXT, {a, b}, {5.0625f}},
      {GL_OP_CROSS_PRODUCT_EXT, {{1, 2, 3, 7}, {4, 5, 6, 7}}, {-3, 6, -3, 1}},
      {GL_OP_MULTIPLY_MATRIX_EXT, {kMatrix, {1, 0, 2, 1}}, {32, 36, 40, 44}},
      {GL_OP_EXP_BASE_2_EXT, {{3}}, {8}},
      {GL_OP_LOG_BASE_2_EXT, {{0.25f}}, {-2}},
      {GL_OP_POWER_EXT, {{3}, {2}}, {9}},
      {GL_OP_RECIP_EXT, {{0}}, {INFINITY}},
      {GL_OP_RECIP_SQRT_EXT, {{4}}, {0.5f}},
      {GL_OP_RECIP_SQRT_EXT, {{-4}}, {NAN}},
      {PROG_OP_LIGHTING, {{0.5f, 2, 0, 3}}, {1, 0.5f, 8, 1}},
      {PROG_OP_LIGHTING, {{-1, 2, 0, 3}}, {1, 0, 0, 1}},
      {PROG_OP_LIGHTING, {{1, 1.0078125f, 0, 200}}, {1, 1, 2.707739f, 1}},
      {PROG_OP_DISTANCE, {a, b}, {1, 1.5625f, 2.5f, 4}},
      {PROG_OP_EXP_PARTIAL, {{2.5f, 0, 0, 0}}, {4, 0.5f, 5.656854f, 1}},
      {PROG_OP_LOG_PARTIAL, {{10, 0, 0, 0}}, {3, 1.25f, 3.321928f, 1}},
      {PROG_OP_LOG_PARTIAL, {{-8, 0, 0, 0}}, {3, 1, 3, 1}},
      {PROG_OP_LOG_PARTIAL, {{0, 0, 0, 0}}, {-FLT_MAX, 1, -FLT_MAX, 1}},
  };
  for (const auto& c : kCases) {
    // An expected value of one number marks an operation whose result goes to a scalar local.
    // Moving that scalar to kResult spreads it over all four components, hence the comparison with
    // four copies.
    const bool scalar = c.expected.size() == 1;
    const Vec4 result = Evaluate([&] {
      // Sources that a case does not give stay zero. The three-source command accepts them for
      // operations that need fewer, which the error check at the end of the loop confirms.
      std::array<GLuint, 3> sources{};
      std::ranges::transform(c.sources, sources.begin(), Constant);
      const GLuint local = Local(scalar ? GL_SCALAR_EXT : GL_VECTOR_EXT);
      // The nines show which components the operation leaves alone.
      Move(local, Constant({9}));
      glShaderOp3EXT(c.opcode, local, sources[0], sources[1], sources[2]);
      Move(kResult, local);
    });
    const Values& e = c.expected;
    EXPECT_THAT(result, Near(scalar ? Vec4{e[0], e[0], e[0], e[0]} : Vec4{e[0], e[1], e[2], e[3]}))
        << std::hex << c.opcode;
    EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  }
}

TEST_F(Interpreter, ComponentsAndRowsMoveInPlace) {
  const Vec4 result = Evaluate([] {
    const GLuint v = Local();
    const GLuint s = Local(GL_SCALAR_EXT);
    const GLuint m = Local(GL_MATRIX_EXT);
    glExtractComponentEXT(v, Constant(kMatrix), 1);                         // 2 6 10 14
    glSwizzleEXT(v, v, GL_W_EXT, GL_NEGATIVE_X_EXT, GL_ONE_EXT, GL_Y_EXT);  // 14 -2 1 6
    // Takes the -2 out of component 1, which the next line puts into component 2.
    glExtractComponentEXT(s, v, 1);                                         //
    glInsertComponentEXT(v, s, 2);                                          // 14 -2 -2 6
    glWriteMaskEXT(v, Constant({0, 7, 0, 0}), GL_FALSE, GL_TRUE, 0, 0);     // 14 7 -2 6
    // Only rows 0 and 3 of the matrix are ever written; the others of a fresh local read as zeros.
    glInsertComponentEXT(m, v, 0);
    glInsertComponentEXT(m, Constant({0, 0, 0, 1}), 3);
    // The vector is both source and result, so the product must be complete before it is stored.
    // Row 0 gives 14 * 14 + 7 * 7 + 2 * 2 + 6 * 6 = 285, the unwritten rows give 0, and row 3
    // passes on the 6.
    glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, v, m, v);
    Move(kResult, v);
  });
  EXPECT_THAT(result, ElementsAre(285, 0, 0, 6));
}

TEST_F(Interpreter, IndexReadsEachVertexsOwnElementOrZeros) {
  const GLuint array = Symbol(GL_VARIANT_EXT, GL_VECTOR_EXT, 3);
  const GLuint index = Symbol(GL_VARIANT_EXT, GL_SCALAR_EXT);
  // The index counts from the second element, so offsets -1, 0 and 1 are inside the group of
  // three.
  Define([&] { glShaderOp2EXT(GL_OP_INDEX_EXT, kResult, index, array + 1); });
  const auto results = Results([&] {
    glBegin(GL_POINTS);
    float vertex = 0;
    // The offset is cut towards zero: 1.9 reads element 1 + 1 = 2, and -0.5 reads element 1. The
    // last three fall outside the group, 1e30 even outside the range of an integer, and must give
    // zeros.
    for (const float offset : {1.9f, -0.5f, -1.0f, 2.0f, -2.0f, 1e30f}) {
      ++vertex;
      // The x of an element tells which element was read and its y tells whose vertex it belongs
      // to, so a value taken from another vertex would show.
      for (GLuint i = 0; i < 3; ++i) glVariantfvEXT(array + i, Vec4{static_cast<float>(i), vertex, 0, 1}.data());
      glVariantfvEXT(index, &offset);
      glVertex2f(0, 0);
    }
    glEnd();
  });
  EXPECT_THAT(results, ElementsAre(Vec4{2, 1, 0, 1}, Vec4{1, 2, 0, 1}, Vec4{0, 3, 0, 1}, Vec4{}, Vec4{}, Vec4{}));
}

TEST_F(Interpreter, AnInputSurvivesTheWriteOfItsOutput) {
  glColor4f(0.25f, 0.5f, 0.75f, 1);
  glEnable(GL_LIGHTING);
  glTexCoord4f(1, 2, 3, 4);
  const Vec4 result = Evaluate([] {
    const GLuint color = glBindParameterEXT(GL_CURRENT_COLOR);
    const GLuint coords = glBindTextureUnitParameterEXT(GL_TEXTURE0, GL_CURRENT_TEXTURE_COORDS);
    // The colour output is written before the colour input is read. If the two shared storage, the
    // sum below would lose the colour and give 1 instead of 1.25 in x.
    Move(GL_OUTPUT_COLOR0_EXT, Constant({0}));
    glShaderOp2EXT(GL_OP_ADD_EXT, kResult, color, coords);
  });
  EXPECT_THAT(result, ElementsAre(1.25f, 2.5f, 3.75f, 5));
}

TEST_F(Interpreter, BoundSymbolsFollowTheState) {
  const Vec4 v{0.25f, 0.5f, 0.75f, 1};
  // Scalar state such as shininess or an attenuation is spread over all four components when it is
  // read as a vector.
  const Vec4 half{0.5f, 0.5f, 0.5f, 0.5f};
  const struct {
    GLuint symbol;
    std::function<void()> set;
    Vec4 expected;
  } kCases[] = {
      {glBindLightParameterEXT(GL_LIGHT3, GL_SPECULAR), [&] { glLightfv(GL_LIGHT3, GL_SPECULAR, v.data()); }, v},
      {glBindLightParameterEXT(GL_LIGHT1, GL_POSITION), [&] { glLightfv(GL_LIGHT1, GL_POSITION, v.data()); }, v},
      {glBindLightParameterEXT(GL_LIGHT1, GL_LINEAR_ATTENUATION),
       [] { glLightf(GL_LIGHT1, GL_LINEAR_ATTENUATION, 0.5f); }, half},
      {glBindMaterialParameterEXT(GL_BACK, GL_EMISSION), [&] { glMaterialfv(GL_BACK, GL_EMISSION, v.data()); }, v},
      {glBindMaterialParameterEXT(GL_BACK, GL_SHININESS), [] { glMaterialf(GL_BACK, GL_SHININESS, 0.5f); }, half},
      {glBindTexGenParameterEXT(GL_TEXTURE0, GL_T, GL_OBJECT_PLANE),
       [&] { glTexGenfv(GL_T, GL_OBJECT_PLANE, v.data()); }, v},
      {glBindTexGenParameterEXT(GL_TEXTURE0, GL_Q, GL_EYE_PLANE), [&] { glTexGenfv(GL_Q, GL_EYE_PLANE, v.data()); }, v},
      {glBindParameterEXT(GL_FOG_START), [] { glFogf(GL_FOG_START, 0.5f); }, half},
      {glBindParameterEXT(GL_FOG_COLOR), [&] { glFogfv(GL_FOG_COLOR, v.data()); }, v},
      {glBindParameterEXT(GL_CURRENT_NORMAL), [&] { glNormal3fv(v.data()); }, v},
      {glBindTextureUnitParameterEXT(GL_TEXTURE2, GL_CURRENT_TEXTURE_COORDS),
       [&] { glMultiTexCoord4fvARB(GL_TEXTURE2, v.data()); }, v},
      {glBindParameterEXT(GL_CLIP_PLANE4),
       [&] {
         glClipPlane(GL_CLIP_PLANE4, std::array{0.25, 0.5, 0.75, 1.0}.data());
       },
       v},
  };
  // The shader is recorded once, before the state is set, and must not show the new value yet. The
  // second draw uses the same recording, so the value has to be fetched from the state at the time
  // of drawing.
  for (const auto& c : kCases) {
    EXPECT_THAT(Evaluate([&] { Move(kResult, c.symbol); }), testing::Not(Near(c.expected)));
    c.set();
    // The distance from the start of the table names the failing case.
    EXPECT_THAT(Result(), Near(c.expected)) << &c - kCases;
  }
}

TEST_F(Interpreter, AProgramsShaderReadsArraysOfMixedOriginAndStoresOnlyXInScalarOutputs) {
  // With the translation by 3 along y that is made below, this row reads (0, 1, 0, -3).
  constexpr uint32_t kInverseModelviewRow1 = 0x300C9300;
  const GLuint invariant = Symbol(GL_INVARIANT_EXT);
  const GLuint index = Symbol(GL_VARIANT_EXT, GL_SCALAR_EXT);
  // This shader stays bound and enabled for the whole test, and its sevens show when the program
  // is not in use.
  Define([] { Move(kResult, Constant({7})); });

  BindProgramShader([&](VsRecorder& recorder) {
    // The group mixes a constant, an invariant that is set later and a piece of GL state. Once
    // Array has been called, the first entry serves as the base of the index.
    std::array elements{recorder.Constant({1, 2, 3, 4}), invariant, recorder.StateParameter(kInverseModelviewRow1)};
    recorder.Array(elements);
    recorder.Op(GL_OP_INDEX_EXT, kResult, index, elements[0]);
    recorder.Swizzle(PROG_OUTPUT_POINT_SIZE, elements[0], kIdentitySelectors);  // its neighbour is a pointer
  });
  // The program's shader is bound by now but its stage is off, so the sevens still come through.
  EXPECT_THAT(Result(), testing::Each(7));

  // Saves the enables, so that the pop at the end turns the program off again and brings the
  // sevens back.
  glPushAttrib(GL_ENABLE_BIT);
  glEnable(GL_VERTEX_PROGRAM_ARB);
  // Both the invariant and the matrix change after the recording, and the elements must follow
  // them.
  glSetInvariantEXT(invariant, GL_FLOAT, Vec4{5, 6, 7, 8}.data());
  glTranslatef(0, 3, 0);
  const auto element = [&](float i) { return glVariantfvEXT(index, &i), Result(); };
  EXPECT_THAT(element(0), ElementsAre(1, 2, 3, 4));
  EXPECT_THAT(element(1), ElementsAre(5, 6, 7, 8));
  EXPECT_THAT(element(2), ElementsAre(0, 1, 0, -3));
  glPopAttrib();
  EXPECT_THAT(Result(), testing::Each(7));
}

// A strip that is longer than a batch, and leaves the view at both ends.
void DrawRibbon() {
  // x runs from -5 to 4.875 in steps of an eighth, with two vertices at each step. The normals
  // have length one and their z is never negative, so the shader that mimics the lighting needs no
  // clamp at zero for faces that look away.
  glBegin(GL_TRIANGLE_STRIP);
  for (int i = 0; i < 160; ++i) {
    const float x = static_cast<float>(i / 2 - 40) / 8;
    glNormal3f(std::sin(x), 0, std::abs(std::cos(x)));
    glVertex3f(x, i % 2 ? -1.0f : 1.5f, std::sin(2 * x) / 2);
  }
  glEnd();
}

std::vector<GLubyte> PictureOf(const std::function<void()>& draw) {
  constexpr int kSize = BareContext::kDefaultSize;
  std::vector<GLubyte> pixels(kSize * kSize * 4);
  // Clearing first makes the picture depend on this draw alone, so two pictures can be compared
  // byte by byte.
  glClear(GL_COLOR_BUFFER_BIT);
  draw();
  glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

// Works on int, so that a difference below zero does not wrap. Both pictures must have the same
// size, because the length of the first one decides how far the second is read.
int LargestDifference(const std::vector<GLubyte>& a, const std::vector<GLubyte>& b) {
  return std::transform_reduce(
      a.begin(), a.end(), b.begin(), 0, [](int x, int y) { return std::max(x, y); },
      [](int x, int y) { return std::abs(x - y); });
}

TEST_F(Interpreter, AShaderDrawsThePictureOfTheFixedFunctionThatItMimics) {
  glMatrixMode(GL_PROJECTION);
  glFrustum(-1, 1, -1, 1, 1, 10);
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(0, 0, -3);
  // Without ambient light, the lit colour is the diffuse product alone, which is what the shader
  // below computes.
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, Vec4{}.data());
  glLightfv(GL_LIGHT0, GL_DIFFUSE, Vec4{2, 1, 0.5f, 1}.data());  // red goes out of range
  glFogf(GL_FOG_DENSITY, 0.2f);
  for (const GLenum capability : {GL_LIGHTING, GL_LIGHT0, GL_FOG}) glEnable(capability);
  // The reference is drawn before Define, which enables the shader.
  const auto fixed = PictureOf(DrawRibbon);
  // Guards against comparing two empty pictures, which would agree whatever the shader did.
  ASSERT_GT(LargestDifference(fixed, PictureOf([] {})), 100);

  Define([] {
    const GLuint eye = Local();
    const GLuint color = Local();
    const GLuint scalar = Local(GL_SCALAR_EXT);
    const GLuint position = glBindParameterEXT(GL_CURRENT_VERTEX_EXT);
    glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, eye, glBindParameterEXT(GL_MODELVIEW_MATRIX), position);
    glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, GL_OUTPUT_VERTEX_EXT, glBindParameterEXT(GL_MVP_MATRIX_EXT), position);
    // The fog coordinate is the distance in front of the eye, which is minus the eye's z.
    glExtractComponentEXT(scalar, eye, 2);
    glShaderOp1EXT(GL_OP_NEGATE_EXT, GL_OUTPUT_FOG_EXT, scalar);
    // The normal is used as it is given, since the modelview matrix only translates. The light
    // keeps its default direction along z, so the product is the z of the normal.
    glShaderOp2EXT(GL_OP_DOT3_EXT, scalar, glBindParameterEXT(GL_CURRENT_NORMAL),
                   glBindLightParameterEXT(GL_LIGHT0, GL_POSITION));
    glShaderOp2EXT(GL_OP_MUL_EXT, color, glBindLightParameterEXT(GL_LIGHT0, GL_DIFFUSE),
                   glBindMaterialParameterEXT(GL_FRONT, GL_DIFFUSE));
    glShaderOp2EXT(GL_OP_MUL_EXT, GL_OUTPUT_COLOR0_EXT, color, scalar);
    // The multiplications scaled alpha too, so it is set back to one as the last step.
    glInsertComponentEXT(GL_OUTPUT_COLOR0_EXT, Constant({1}), 3);
  });
  // The shader does the lighting now, while fog stays on and is fed by the shader's fog output.
  glDisable(GL_LIGHTING);
  EXPECT_LE(LargestDifference(fixed, PictureOf(DrawRibbon)), 1);
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
}

TEST_F(Interpreter, AProgramsPointSizeAndBackColorCountOnlyWhileEnabled) {
  BindProgramShader([](VsRecorder& recorder) {
    // A size of 4 covers 4 * 4 = 16 pixels once the program's size counts, and one pixel until
    // then.
    recorder.Op(GL_OP_MOV_EXT, PROG_OUTPUT_POINT_SIZE, recorder.Constant({4, 0, 0, 0}));
    recorder.Op(GL_OP_MOV_EXT, GL_OUTPUT_COLOR0_EXT, recorder.Constant({1, 0, 0, 0}));
    recorder.Op(GL_OP_MOV_EXT, PROG_OUTPUT_BACK_COLOR0, recorder.Constant({}));
  });
  glEnable(GL_VERTEX_PROGRAM_ARB);
  // Counts bytes rather than pixels. The colour has 255 in red alone and zero in alpha, so each
  // red pixel counts once.
  const auto redPixels = [](const std::function<void()>& draw) { return std::ranges::count(PictureOf(draw), 255); };
  // Swapping the x corners turns the rectangle's winding round, so the viewer sees its back. It
  // covers the whole view, 100 by 100 pixels.
  const auto drawBackFace = [] { glRectf(1, -1, -1, 1); };

  EXPECT_EQ(redPixels(DrawPoint), 1);
  EXPECT_EQ(redPixels(drawBackFace), 10000);
  glEnable(GL_VERTEX_PROGRAM_POINT_SIZE_ARB);
  glEnable(GL_VERTEX_PROGRAM_TWO_SIDE_ARB);
  EXPECT_EQ(redPixels(DrawPoint), 16);
  // The back colour is all zeros, so the rectangle vanishes from the count, while the point above
  // still takes the front colour.
  EXPECT_EQ(redPixels(drawBackFace), 0);
}

class Simplifier : public VertexShaderTest {
 protected:
  // Both matrices hold whole numbers, so transforms of whole numbers stay exact, and they differ
  // from each other, so that taking one for the other would show.
  Simplifier() {
    glMatrixMode(GL_PROJECTION);
    glScalef(2, 1, -1);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(1, 2, 3);
  }

  static void Transform(GLuint result, GLenum matrix, GLuint source) {
    glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, result, glBindParameterEXT(matrix), source);
  }

  // On small whole numbers, so that no rewrite may change even the rounding.
  static void RecordRandomShader(uint32_t seed) {
    // The seed alone decides the sequence, so the run with simplification and the one without
    // record the same shader. Calls to the helpers inside one argument list may be evaluated in
    // another order by another compiler, which changes the shader that a seed stands for.
    std::mt19937 random(seed);
    const GLuint array = Symbol(GL_LOCAL_EXT, GL_VECTOR_EXT, 2);
    const GLuint vectors[] = {array, array + 1, Local(), Local()};
    const GLuint scalar = Local(GL_SCALAR_EXT);
    const GLuint matrix = Local(GL_MATRIX_EXT);
    const auto below = [&](uint32_t limit) { return static_cast<GLuint>(random() % limit); };
    // Gives whole numbers from -2 to 2.
    const auto number = [&] { return static_cast<float>(below(5)) - 2; };
    const auto vector = [&] { return vectors[below(4)]; };
    // The eleven selectors are consecutive codes: four components, their four negatives, zero, one
    // and minus one.
    const auto selector = [&] { return GL_X_EXT + below(11); };
    // The vectors get values first. The scalar and the matrix do not, so a step may read them
    // before anything has been written to them.
    for (const GLuint v : vectors) Move(v, Constant({number(), number(), number(), number()}));

    for (int i = 0; i < 10; ++i) {
      // Repeated labels weight the choice: an addition comes up three times in fourteen and a
      // multiplication twice, which makes chains of the two likely.
      switch (below(14)) {
        case 0:
        case 1: glShaderOp2EXT(GL_OP_MUL_EXT, vector(), vector(), below(2) ? scalar : vector()); break;
        case 2:
        case 3:
        case 4: glShaderOp2EXT(GL_OP_ADD_EXT, vector(), vector(), vector()); break;
        case 5:
          glShaderOp2EXT(below(2) ? GL_OP_DOT3_EXT : GL_OP_CROSS_PRODUCT_EXT, vector(), vector(), vector());
          break;
        case 6: glSwizzleEXT(vector(), vector(), selector(), selector(), selector(), selector()); break;
        case 7: glWriteMaskEXT(vector(), vector(), below(2), below(2), below(2), below(2)); break;
        case 8: glExtractComponentEXT(scalar, vector(), below(4)); break;
        case 9:
          below(2) ? glInsertComponentEXT(vector(), scalar, below(4))
                   : glInsertComponentEXT(matrix, vector(), below(4));
          break;
        case 10: glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, vector(), matrix, vector()); break;
        // The array has two elements and the offset runs from -2 to 2, so many of these reads fall
        // outside it.
        case 11: glShaderOp2EXT(GL_OP_INDEX_EXT, vector(), Constant({number()}), array + below(2)); break;
        case 12: Transform(vector(), GL_MODELVIEW_MATRIX, vector()); break;
        default: Transform(vector(), GL_PROJECTION_MATRIX, vector());
      }
    }
    // Reads at most two of the four vectors, so the shaders often hold work that the result does
    // not need.
    glShaderOp2EXT(GL_OP_SUB_EXT, kResult, vector(), vector());
  }
};

TEST_F(Simplifier, ShortensAShader) {
  const auto body = [] {
    const GLuint product = Local();
    const GLuint eye = Local();
    const GLuint v = Constant({1, 2, 3, 1});
    // Overwritten by the last instruction, so it can go. The same holds for the move into product
    // further down, which nothing reads afterwards.
    Move(kResult, v);
    glShaderOp2EXT(GL_OP_MUL_EXT, product, v, v);
    glShaderOp2EXT(GL_OP_ADD_EXT, product, v, product);
    Transform(eye, GL_MODELVIEW_MATRIX, product);
    Move(product, v);
    Transform(kResult, GL_PROJECTION_MATRIX, eye);
  };
  // Unsimplified, the six instructions of the body and the position move of Define make seven.
  // Three is enough for the position, one multiply-add and one transform by the combined matrix.
  for (const auto& [on, instructions] : {std::pair{true, 3}, {false, 7}}) {
    ctx().shaderSettings->vertexShaderFrontOptimize = on;
    // v * v + v is (2, 6, 12, 2). The translation by (1, 2, 3) is scaled by w = 2 and gives (4,
    // 10, 18, 2), and the projection scales that by (2, 1, -1).
    EXPECT_THAT(Evaluate(body), ElementsAre(8, 10, -18, 2));
    EXPECT_EQ(Integer(GL_VERTEX_SHADER_INSTRUCTIONS_EXT), instructions);
  }
}

TEST_F(Simplifier, NeverChangesAResult) {
  for (uint32_t seed = 0; seed < 600; ++seed) {
    const auto run = [&](bool simplify) {
      // The setting is changed before the shader is recorded, and each run records it anew.
      ctx().shaderSettings->vertexShaderFrontOptimize = simplify;
      return Evaluate([&] { RecordRandomShader(seed); });
    };
    // Compares exactly, without a tolerance, and stops at the first seed that differs, so that the
    // message names a shader to reproduce.
    ASSERT_EQ(run(true), run(false)) << "seed " << seed;
  }
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
}

}  // namespace
}  // namespace zrv::test
