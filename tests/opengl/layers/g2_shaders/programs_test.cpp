// Vertex programs on a second-generation board: the processor's interpreter of the engine code and the card's engine
// running the code that the driver uploaded give the values that the instructions define.
#include <cmath>
#include <span>

#include "opengl/layers/g2/programs/vertex_engine/interpreter.h"
#include "opengl/state/path_state.h"
#include "tests/opengl/layers/g2_shaders/shader_fixture.h"

namespace zrv::test {
namespace {

using ::testing::FloatNear;
using ::testing::Pointwise;

// One row of the table. `statements` is pasted by Computing between a header that declares `out`
// and moves the position, and the closing END, so a row needs no position of its own. Both
// Programs tests read the same row.
struct Case {
  const char* statements;
  // All four lanes are compared, so a scalar result is listed four times: DP4 of {1, 2, 3, 4} and
  // {5, 6, 7, 8} is 5 + 12 + 21 + 32 = 70 in every lane.
  gl::Vec4 expected;
};

// Each leaves its answer in `out`; the constants come from the program's own parameters.
const Case kCases[] = {
    {"PARAM p = {2.5, 0, 0, 0}; EXP out, p.x;", {4, 0.5f, 5.656854f, 1}},
    {"PARAM p = {10, 0, 0, 0}; LOG out, p.x;", {3, 1.25f, 3.321928f, 1}},
    {"PARAM p = {-10, 0, 0, 0}; LOG out, p.x;", {3, 1.25f, 3.321928f, 1}},
    {"PARAM p = {0.5, 2, 0, 3}; LIT out, p;", {1, 0.5f, 8, 1}},
    {"PARAM p = {-0.5, 2, 0, 3}; LIT out, p;", {1, 0, 0, 1}},
    {"PARAM a = {1, 2, 3, 4}; PARAM b = {5, 6, 7, 8}; DP4 out, a, b;", {70, 70, 70, 70}},
    {"PARAM a = {1, 2, 3, 4}; PARAM b = {5, 6, 7, 8}; DP3 out, a, b;", {38, 38, 38, 38}},
    {"PARAM a = {1, 2, 3, 4}; PARAM b = {5, 6, 7, 8}; DPH out, a, b;", {46, 46, 46, 46}},
    {"PARAM a = {1, 2, 3, 4}; PARAM b = {5, 6, 7, 8}; DST out, a, b;", {1, 12, 3, 8}},
    {"PARAM a = {1, 2, 3, 4}; PARAM b = {5, 6, 7, 8}; PARAM c = {1, 1, 1, 1}; MAD out, a, b, c;", {6, 13, 22, 33}},
    {"PARAM a = {1, 0, 0, 0}; PARAM b = {0, 1, 0, 0}; XPD out, a, b;", {0, 0, 1, 1}},
    {"PARAM a = {1.5, -1.5, 2.25, -0.25}; FRC out, a;", {0.5f, 0.5f, 0.25f, 0.75f}},
    {"PARAM a = {1.5, -1.5, 2.25, -0.25}; FLR out, a;", {1, -2, 2, -1}},
    {"PARAM a = {1, 5, 3, 4}; PARAM b = {2, 2, 3, 1}; SGE out, a, b;", {0, 1, 1, 1}},
    {"PARAM a = {1, 5, 3, 4}; PARAM b = {2, 2, 3, 1}; SLT out, a, b;", {1, 0, 0, 0}},
    {"PARAM a = {1, 5, 3, 4}; PARAM b = {2, 2, 3, 1}; MAX out, a, b;", {2, 5, 3, 4}},
    {"PARAM a = {1, 5, 3, 4}; PARAM b = {2, 2, 3, 1}; MIN out, a, b;", {1, 2, 3, 1}},
    {"PARAM a = {4, 0, 0, 0}; RSQ out, a.x;", {0.5f, 0.5f, 0.5f, 0.5f}},
    {"PARAM a = {4, 0, 0, 0}; RCP out, a.x;", {0.25f, 0.25f, 0.25f, 0.25f}},
    // The engine's reciprocal of zero is zero.
    {"PARAM a = {0, 0, 0, 0}; RCP out, a.x;", {0, 0, 0, 0}},
    {"PARAM a = {2, 0, 3, 0}; POW out, a.x, a.z;", {8, 8, 8, 8}},
    {"PARAM a = {1, 2, 3, 4}; SWZ out, a, -w, 0, x, 1;", {-4, 0, 1, 1}},
    {"PARAM a = {1, 2, 3, 4}; SUB out, a, -a.wzyx;", {5, 5, 5, 5}},
    // A cross product keeps the swizzles and negations of its operands, a scalar operand its negation.
    {"PARAM a = {1, 2, 3, 4}; PARAM b = {5, 7, 11, 13}; TEMP t; MOV t, 1; XPD t.xyz, a.yzxw, b; MOV out, t;",
     {26, -17, -1, 1}},
    {"PARAM a = {1, 2, 3, 4}; PARAM b = {5, 7, 11, 13}; TEMP t; MOV t, 1; XPD t.xyz, -a, b.zxyw; MOV out, t;",
     {1, -26, 17, 1}},
    {"PARAM a = {1, 2, 3, 4}; RCP out, -a.y;", {-0.5f, -0.5f, -0.5f, -0.5f}},
    {"PARAM a = {1, 2, 3, 4}; EX2 out, -a.x;", {0.5f, 0.5f, 0.5f, 0.5f}},
    {"PARAM a = {1, 2, 3, 4}; POW out, a.y, -a.x;", {0.5f, 0.5f, 0.5f, 0.5f}},
    {"PARAM a = {1, 2, 3, 4}; TEMP t; MUL t, a, a; ADD out, t, -a;", {0, 2, 6, 12}},
    {"PARAM a[] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}; PARAM i = {2.7, 0, 0, 0}; ADDRESS r;"
     "ARL r.x, i.x; MOV out, a[r.x];",
     {9, 10, 11, 12}},
    // An index from vertex data outside the array reads zeros.
    {"PARAM a[] = {{1, 2, 3, 4}, {5, 6, 7, 8}}; PARAM i = {40, 0, 0, 0}; ADDRESS r; ARL r.x, i.x;"
     "MOV out, a[r.x + 1];",
     {0, 0, 0, 0}},
};

class Programs : public G2ShaderTest, public ::testing::WithParamInterface<Case> {};

TEST_P(Programs, TheInterpreterComputesTheInstruction) {
  Use(Computing(GetParam().statements));
  // Right values alone would not show which routine made them, so the procedure slot is checked
  // too, before the first vertex is drawn.
  EXPECT_EQ(ctx->vertexShader->procs.VsShadeVertex, gl::G2VsShadeVertex);
  EXPECT_THAT(Interpreted().texCoord, Pointwise(FloatNear(1e-5f), GetParam().expected));
}

TEST_P(Programs, TheCardRunsTheUploadedCode) {
  Use(Computing(GetParam().statements));
  // If the point does not come back as one draw with one shaded vertex, OnCard records a failure
  // and returns empty outputs.
  const sim::g2::VertexOutputs outputs = OnCard();
  // The mask has one bit for each lane, x lowest, so 0xF means that the program wrote all four.
  EXPECT_EQ(outputs.texCoords[0].written, 0xFu);
  EXPECT_THAT(outputs.texCoords[0].value, Pointwise(FloatNear(1e-5f), GetParam().expected));
  // Read after the draw: a set flag would mean that the processor had transformed the vertices.
  EXPECT_FALSE(ctx->path->SoftwareTransformActive);
}

INSTANTIATE_TEST_SUITE_P(G2, Programs, ::testing::ValuesIn(kCases));

// The lanes of an output that the program leaves unwritten read as on the card, so that a projective coordinate is
// not divided by zero; an output that it never writes keeps the vertex's value.
TEST_F(G2ShaderTest, UnwrittenLanesReadAsTheyDoOnTheCard) {
  // The constant's w is 0 but is masked out, so the 1 expected in w below can only come from the
  // default for an unwritten lane.
  Use(Computing("MOV out.xy, { 2, 3, 0, 0 };"));
  // The program never writes a colour; four different lanes make a lost or swapped one visible.
  glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
  const Shaded shaded = Interpreted();
  EXPECT_THAT(shaded.texCoord, Pointwise(FloatNear(1e-6f), gl::Vec4{2, 3, 0, 1}));
  EXPECT_THAT(shaded.color, Pointwise(FloatNear(1e-6f), gl::Vec4{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(OnCard().texCoords[0].written, 0x3u);
}

// A lit, textured and fogged tube, whose program takes much of its state from GL: the card's engine and the
// interpreter make the same vertices of it.
class StateBoundProgram : public G2ShaderTest {
 protected:
  // LIT reads the diffuse product from x, the specular one from y and the exponent from w, so
  // terms.z may stay unset before it. Afterwards terms.y scales the diffuse colour and terms.z the
  // specular. The normal is not normalised, so the matrices and the light must keep unit lengths.
  static constexpr const char* kLitTube = R"(!!ARBvp1.0
      PARAM mvp[4] = { state.matrix.mvp };
      PARAM normalMatrix[] = { state.matrix.modelview.invtrans.row[0..2] };
      PARAM textureMatrix[] = { state.matrix.texture };
      TEMP normal, terms, color;
      MVMULT result.position, mvp, vertex.position;
      MVMULT result.texcoord, textureMatrix, vertex.texcoord;
      DP3 normal.x, normalMatrix[0], vertex.normal;
      DP3 normal.y, normalMatrix[1], vertex.normal;
      DP3 normal.z, normalMatrix[2], vertex.normal;
      DP3 terms.x, normal, state.light[0].position;
      DP3 terms.y, normal, state.light[0].half;
      MOV terms.w, state.material.shininess.x;
      LIT terms, terms;
      MAD color, terms.y, state.lightprod[0].diffuse, state.lightmodel.scenecolor;
      MAD result.color.xyz, terms.z, state.lightprod[0].specular, color;
      MOV result.color.w, state.material.diffuse;
      END)";

  void SetUp() override {
    G2ShaderTest::SetUp();
    // GL transforms a light's position by the modelview matrix in force at this call, so it comes
    // before the translation and rotation below. With w = 0 it is a direction, and 0.36 + 0.64 = 1
    // makes it a unit vector.
    glLightfv(GL_LIGHT0, GL_POSITION, Vec4{0.6f, 0, 0.8f, 0}.data());
    glMaterialfv(GL_FRONT, GL_DIFFUSE, Vec4{0.7f, 0.4f, 0.2f, 1}.data());
    glMaterialfv(GL_FRONT, GL_SPECULAR, Vec4{0.2f, 0.3f, 0.6f, 1}.data());
    glMaterialf(GL_FRONT, GL_SHININESS, 4);
    glMatrixMode(GL_PROJECTION);
    glFrustum(-1, 1, -1, 1, 2, 10);
    glMatrixMode(GL_TEXTURE);
    // Unequal scales show whether the texture matrix was applied: (3, 1) becomes (1.5, 0.25).
    glScalef(0.5f, 0.25f, 1);
    glMatrixMode(GL_MODELVIEW);
    // The tube is rotated about its own centre first and then moved away, since the last matrix
    // call acts on the vertex first.
    glTranslatef(0, 0, -3.2f);
    glRotatef(35, 1, 0, 0.3f);
    glEnable(GL_LIGHT0);
  }

  // Makes 25 steps of two points, 50 in all; the last angle, 24 * 0.26 = 6.24, stops just short of
  // a full turn.
  static void DrawTube() {
    glBegin(GL_POINTS);
    for (int step = 0; step <= 24; ++step) {
      const float x = std::sin(step * 0.26f), z = std::cos(step * 0.26f);
      for (float y : {1.0f, -1.0f}) {
        glTexCoord2f(step / 8.0f, y);
        glNormal3f(x, 0, z);
        glVertex3f(x, y, z);
      }
    }
    glEnd();
  }
};

// The two lists are matched by index, so both must keep the drawing order and drop the same
// points.
TEST_F(StateBoundProgram, TheCardAndTheInterpreterMakeTheSameVertices) {
  Use(kLitTube);
  // Feedback leaves out the points that lie outside the view.
  std::vector<sim::g2::VertexOutputs> card;
  size_t shaded = 0;
  for (const sim::Draw& draw : CardDraws(DrawTube)) {
    for (const sim::g2::VertexOutputs& outputs : draw.shaded) {
      const Vec4& clip = outputs.position.value;
      // The clip volume is -w <= c <= w on each axis; a negative w lets nothing through.
      const auto within = [&](float c) { return -clip[3] <= c && c <= clip[3]; };
      if (within(clip[0]) && within(clip[1]) && within(clip[2])) card.push_back(outputs);
      ++shaded;
    }
  }
  // This has to be read before the feedback pass, in which the processor transforms the vertices.
  EXPECT_FALSE(ctx->path->SoftwareTransformActive);
  // Counted before the view test, so it covers every point that DrawTube gives.
  EXPECT_EQ(shaded, 50u);

  // A point takes 13 floats: a token, then four each of position, colour and texture coordinates.
  // 50 points need 650 of the 832; on overflow glRenderMode would return a negative number.
  std::vector<float> words(64 * 13);
  glFeedbackBuffer(static_cast<GLsizei>(words.size()), GL_4D_COLOR_TEXTURE, words.data());
  glRenderMode(GL_FEEDBACK);
  DrawTube();
  const int points = glRenderMode(GL_RENDER) / 13;
  // Keeps the comparison from passing on few or no points.
  ASSERT_GT(points, 30);
  // The loop below indexes `card` by feedback point, so the sizes must agree first.
  ASSERT_EQ(card.size(), static_cast<size_t>(points));
  // Half the width serves x and y alike, which holds only for a square viewport that starts at the
  // window's origin.
  const float half = (window.right - window.left) / 2.0f;
  for (int i = 0; i < points; ++i) {
    const float* fed = &words[13 * i + 1];
    const Vec4& clip = card[i].position.value;
    // Perspective division, then the viewport: with half = 32, x / w = 0.5 gives (0.5 + 1) * 32 =
    // 48. Depth goes from -1..1 to 0..1.
    const Vec4 windowed{(clip[0] / clip[3] + 1) * half, (clip[1] / clip[3] + 1) * half, (clip[2] / clip[3] + 1) / 2,
                        1 / clip[3]};
    // Only x, y and depth are compared. The tolerance is wider than for the other values because
    // the viewport scale enlarges rounding errors.
    EXPECT_THAT(std::span(fed, 3), Pointwise(FloatNear(1e-3f), std::span(windowed).first(3))) << "point " << i;
    EXPECT_THAT(std::span(fed + 4, 4), Pointwise(FloatNear(1e-5f), card[i].colours[0].value)) << "point " << i;
    EXPECT_THAT(std::span(fed + 8, 4), Pointwise(FloatNear(1e-5f), card[i].texCoords[0].value)) << "point " << i;
  }
}

}  // namespace
}  // namespace zrv::test
