// Vertex programs on a second-generation board: the processor's interpreter of the engine code and the card's engine
// running the code that the driver uploaded give the values that the instructions define.
#include <cmath>

#include "opengl/layers/g2/vertex_engine/interpreter.h"
#include "tests/opengl/layers/g2_shaders/shader_fixture.h"

namespace zrv::test {
namespace {

using ::testing::FloatNear;
using ::testing::Pointwise;

struct Case {
  const char* statements;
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
  EXPECT_EQ(ctx->vertexShader.procs.VsShadeVertex, gl::G2VsShadeVertex);
  EXPECT_THAT(Interpreted().texCoord, Pointwise(FloatNear(1e-5f), GetParam().expected));
}

TEST_P(Programs, TheCardRunsTheUploadedCode) {
  Use(Computing(GetParam().statements));
  const sim::g2::VertexOutputs outputs = OnCard();
  EXPECT_EQ(outputs.texCoords[0].written, 0xFu);
  EXPECT_THAT(outputs.texCoords[0].value, Pointwise(FloatNear(1e-5f), GetParam().expected));
  EXPECT_FALSE(ctx->path.SoftwareTransformActive);
}

INSTANTIATE_TEST_SUITE_P(G2, Programs, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace zrv::test
