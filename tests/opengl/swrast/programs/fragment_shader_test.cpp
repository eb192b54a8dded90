// Fragment shaders drawn by the software pipeline, against the extension's equations at one pixel.
#include <cstring>
#include <functional>

#include "opengl/layers/g4/programs/fragment_shader.h"
#include "opengl/state/fragment_shader_state.h"
#include "tests/opengl/swrast/programs/program_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

constexpr GLenum kR0 = GL_REG_0_ZRV, kR1 = GL_REG_1_ZRV, kR2 = GL_REG_2_ZRV;
constexpr GLenum kC0 = GL_CON_0_ZRV, kC1 = GL_CON_1_ZRV, kC2 = GL_CON_2_ZRV, kC3 = GL_CON_3_ZRV;
constexpr GLenum kPrimary = GL_PRIMARY_COLOR_ARB, kSecondary = GL_SECONDARY_INTERPOLATOR_ZRV;

// With only a source given, an argument reads each channel from the same channel, unmodified. An
// empty pair of braces gives source 0, which is GL_ZERO.
struct Arg {
  GLenum source;
  GLenum replication = GL_NONE;
  GLbitfield modifier = 0;
};

// A colour and an alpha instruction of the same operation, into register 0 unless told otherwise.
void Both(GLenum op, Arg a, Arg b = {GL_ZERO}, Arg c = {GL_ZERO}, GLbitfield dstMod = 0, GLenum dst = kR0) {
  // A mask of 0 writes red, green and blue alike. The three-argument form serves every operation,
  // with zeros filling the arguments that an operation does not use. The alpha instruction follows
  // at once, so the two form a pair.
  glColorFragmentOp3ZRV(op, dst, 0, dstMod, a.source, a.replication, a.modifier, b.source, b.replication, b.modifier,
                        c.source, c.replication, c.modifier);
  glAlphaFragmentOp3ZRV(op, dst, dstMod, a.source, a.replication, a.modifier, b.source, b.replication, b.modifier,
                        c.source, c.replication, c.modifier);
}

// Serves rows whose colour and alpha instructions differ, or that write only some channels. An
// AlphaOp directly after it completes the pair.
void ColorOp(GLenum op, GLenum dst, GLbitfield mask, GLbitfield dstMod, Arg a, Arg b = {GL_ZERO}, Arg c = {GL_ZERO}) {
  glColorFragmentOp3ZRV(op, dst, mask, dstMod, a.source, a.replication, a.modifier, b.source, b.replication, b.modifier,
                        c.source, c.replication, c.modifier);
}

void AlphaOp(GLenum op, GLenum dst, GLbitfield dstMod, Arg a, Arg b = {GL_ZERO}, Arg c = {GL_ZERO}) {
  glAlphaFragmentOp3ZRV(op, dst, dstMod, a.source, a.replication, a.modifier, b.source, b.replication, b.modifier,
                        c.source, c.replication, c.modifier);
}

// The fragment's colours and the constants of every case.
constexpr Vec4 kP{0.2f, 0.4f, 0.6f, 0.8f};
constexpr Vec3 kS{0.1f, 0.3f, 0.5f};
// Eight times this is 4, 2, 1, 1, which the rows on scaling and saturation rely on to pass one and
// to land exactly on it.
constexpr Vec4 kCon0{0.5f, 0.25f, 0.125f, 0.125f};
constexpr Vec4 kCon1{0.1f, 0.2f, 0.3f, 0.4f};
// Lies on both sides of the 0.5 at which CND decides, with green exactly on it.
constexpr Vec4 kCon2{0.6f, 0.5f, 0.4f, 0.7f};
// Does the same for CND0, which decides at zero: red is exactly 0, green and alpha are negative.
constexpr Vec4 kCon3{0.0f, -0.1f, 0.3f, -1.0f};

class ShaderRaster : public ProgramRaster {
 protected:
  // Set outside any shader definition, these values are global and hold for every shader that a
  // test defines later.
  ShaderRaster() {
    for (const auto& [name, value] : {std::pair{kC0, kCon0}, {kC1, kCon1}, {kC2, kCon2}, {kC3, kCon3}}) {
      glSetFragmentShaderConstantZRV(name, value.data());
    }
  }

  // Redefines shader 1 each time, so nothing of the previous body remains. Errors raised while
  // recording the body are caught here, before the shader is enabled; a failed assertion returns
  // from this function only, and the calling test goes on.
  void Define(const std::function<void()>& body) {
    glBindFragmentShaderZRV(1);
    glBeginFragmentShaderZRV();
    body();
    glEndFragmentShaderZRV();
    ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR});
    glEnable(GL_FRAGMENT_SHADER_ZRV);
  }

  // The secondary colour is current state and has to be set before CoverWith draws. The default
  // coordinates are for shaders that read none.
  static void CoverShaded(const Vec4& strq = {0, 0, 0, 1}) {
    glSecondaryColor3fvEXT(kS.data());
    CoverWith(kP, strq);
  }
};

// One row of the table: a body that leaves its result in register 0, and the colour expected at
// the tested pixel. Rows with streamAgrees false are still drawn as shaders, but skipped when the
// streams are compared.
struct ShaderCase {
  const char* name;
  std::function<void()> body;
  Vec4 expected;
  // The fourth generation's stream adds the x of a DOT2_ADD's third argument, and writes a pair's alpha after its
  // colour.
  bool streamAgrees = true;
};

// Ignores the fourth component, as DOT3 does. For the primary colour and constant 0 it gives 0.1 +
// 0.1 + 0.075 = 0.275, and DOT4 adds 0.8 * 0.125 to reach 0.375.
float Dot3Of(const Vec4& a, const Vec4& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec4 Same(float value) { return {value, value, value, value}; }

// Register 0 becomes the fragment's colour. LERP weighs by its first argument: red is 0.5 * 0.2 +
// 0.5 * 0.1 = 0.15. CND takes the first argument only where the third exceeds 0.5, so green at
// exactly 0.5 takes the second. CND0 takes the first where the third is at least 0, so red at
// exactly 0 keeps the first.
const ShaderCase kShaderCases[] = {
    // Each operation.
    {"MOV", [] { Both(GL_MOV_ZRV, {kC0}); }, kCon0},
    {"ADD", [] { Both(GL_ADD_ZRV, {kPrimary}, {kC0}); }, {0.7f, 0.65f, 0.725f, 0.925f}},
    {"SUB", [] { Both(GL_SUB_ZRV, {kPrimary}, {kC0}); }, {0.0f, 0.15f, 0.475f, 0.675f}},
    {"MUL", [] { Both(GL_MUL_ZRV, {kPrimary}, {kC0}); }, {0.1f, 0.1f, 0.075f, 0.1f}},
    {"MAD", [] { Both(GL_MAD_ZRV, {kPrimary}, {kC0}, {kC1}); }, {0.2f, 0.3f, 0.375f, 0.5f}},
    {"LERP", [] { Both(GL_LERP_ZRV, {kC0}, {kPrimary}, {kC1}); }, {0.15f, 0.25f, 0.3375f, 0.45f}},
    {"CND", [] { Both(GL_CND_ZRV, {kPrimary}, {kC0}, {kC2}); }, {0.2f, 0.25f, 0.125f, 0.8f}},
    {"CND0", [] { Both(GL_CND0_ZRV, {kPrimary}, {kC0}, {kC3}); }, {0.2f, 0.25f, 0.6f, 0.125f}},
    {"DOT3", [] { Both(GL_DOT3_ZRV, {kPrimary}, {kC0}); }, Same(Dot3Of(kP, kCon0))},
    {"DOT4", [] { Both(GL_DOT4_ZRV, {kPrimary}, {kC0}); }, Same(Dot3Of(kP, kCon0) + kP[3] * kCon0[3])},
    {"DOT2_ADD adds the third argument's blue", [] { Both(GL_DOT2_ADD_ZRV, {kPrimary}, {kC0}, {kC1}); },
     Same(0.2f * 0.5f + 0.4f * 0.25f + 0.3f), false},
    // Each source.
    {"zero and one",
     [] { ColorOp(GL_MOV_ZRV, kR0, 0, 0, {GL_ONE}), AlphaOp(GL_MOV_ZRV, kR0, 0, {GL_ZERO}); },
     {1, 1, 1, 0}},
    {"the primary colour", [] { Both(GL_MOV_ZRV, {kPrimary}); }, kP},
    {"the secondary interpolator",
     [] { ColorOp(GL_MOV_ZRV, kR0, 0, 0, {kSecondary}), AlphaOp(GL_MOV_ZRV, kR0, 0, {kPrimary}); },
     {kS[0], kS[1], kS[2], kP[3]}},
    {"a constant set inside the shader",
     [] {
       // A constant set while the shader is being defined belongs to that shader and overrides the
       // global one. Later rows find the global value of constant 0 again.
       const float local[] = {0.75f, 0.5f, 0.25f, 1.0f};
       glSetFragmentShaderConstantZRV(kC0, local);
       Both(GL_MOV_ZRV, {kC0});
     },
     {0.75f, 0.5f, 0.25f, 1.0f}},
    {"a register written earlier", [] { Both(GL_MOV_ZRV, {kC1}, {}, {}, 0, kR2), Both(GL_MOV_ZRV, {kR2}); }, kCon1},
    // Each replication and argument modifier.
    {"red and blue replicated",
     [] {
       // Replication spreads one channel over all that the instruction writes: colour gets red,
       // 0.2, three times, and alpha gets blue, 0.6.
       ColorOp(GL_MOV_ZRV, kR0, 0, 0, {kPrimary, GL_RED}), AlphaOp(GL_MOV_ZRV, kR0, 0, {kPrimary, GL_BLUE});
     },
     {0.2f, 0.2f, 0.2f, 0.6f}},
    {"green and alpha replicated",
     [] {
       ColorOp(GL_MOV_ZRV, kR0, 0, 0, {kPrimary, GL_ALPHA}), AlphaOp(GL_MOV_ZRV, kR0, 0, {kPrimary, GL_GREEN});
     },
     {0.8f, 0.8f, 0.8f, 0.4f}},
    {"complement",
     [] {
       // Each channel x becomes 1 - x, so 0.5, 0.25 and 0.125 become 0.5, 0.75 and 0.875.
       Both(GL_MOV_ZRV, {kC0, GL_NONE, GL_COMP_BIT_ZRV});
     },
     {0.5f, 0.75f, 0.875f, 0.875f}},
    {"bias",
     [] {
       // Bias subtracts 0.5, which takes blue to -0.1. Adding constant 0 brings every channel back
       // into the range that the colour buffer can show: blue becomes -0.1 + 0.125 = 0.025.
       Both(GL_ADD_ZRV, {kC2, GL_NONE, GL_BIAS_BIT_ZRV}, {kC0});
     },
     {0.6f, 0.25f, 0.025f, 0.325f}},
    {"times two",
     [] {
       Both(GL_MOV_ZRV, {kC0, GL_NONE, GL_2X_BIT_ZRV});
     },
     {1.0f, 0.5f, 0.25f, 0.25f}},
    {"negation",
     [] {
       // Negative values would show as 0 in the colour buffer, so one is added to make them
       // visible: red is 1 - 0.5.
       Both(GL_ADD_ZRV, {kC0, GL_NONE, GL_NEGATE_BIT_ZRV}, {GL_ONE});
     },
     {0.5f, 0.75f, 0.875f, 0.875f}},
    {"the modifiers in their order",
     [] {
       // Complement, bias, doubling and negation turn x into 1 - x, 0.5 - x, 1 - 2x and 2x - 1.
       // Any swap that matters changes the sum; biasing before complementing, for one, would end
       // at 2x - 3.
       constexpr GLbitfield kAll = GL_COMP_BIT_ZRV | GL_BIAS_BIT_ZRV | GL_2X_BIT_ZRV | GL_NEGATE_BIT_ZRV;
       Both(GL_ADD_ZRV, {kC1, GL_NONE, kAll}, {GL_ONE, GL_NONE, GL_NEGATE_BIT_ZRV});  // 2 x - 1 - 1
       // Red arrives here as 0.2 - 2 = -1.8, so the row also needs registers that hold values
       // below -1. Adding 2 leaves 2x.
       Both(GL_ADD_ZRV, {kR0}, {GL_ONE, GL_NONE, GL_2X_BIT_ZRV});
     },
     {0.2f, 0.4f, 0.6f, 0.8f}},
    // Each destination mask and modifier.
    {"a colour mask",
     [] { Both(GL_MOV_ZRV, {GL_ONE}), ColorOp(GL_MOV_ZRV, kR0, GL_RED_BIT_ZRV | GL_BLUE_BIT_ZRV, 0, {GL_ZERO}); },
     {0, 1, 0, 1}},
    {"scales",
     [] {
       // Each instruction writes one channel and keeps the others, so one colour shows four
       // scales: 2 * 0.1, 4 * 0.25, 0.4 / 2 and 8 * 0.125.
       ColorOp(GL_MOV_ZRV, kR0, GL_RED_BIT_ZRV, GL_2X_BIT_ZRV, {kC1});
       ColorOp(GL_MOV_ZRV, kR0, GL_GREEN_BIT_ZRV, GL_4X_BIT_ZRV, {kC0});
       ColorOp(GL_MOV_ZRV, kR0, GL_BLUE_BIT_ZRV, GL_HALF_BIT_ZRV, {kC2});
       AlphaOp(GL_MOV_ZRV, kR0, GL_8X_BIT_ZRV, {kC0});
     },
     {0.2f, 1.0f, 0.2f, 1.0f}},
    {"smaller scales",
     [] {
       ColorOp(GL_MOV_ZRV, kR0, GL_RED_BIT_ZRV, GL_QUARTER_BIT_ZRV, {GL_ONE});
       ColorOp(GL_MOV_ZRV, kR0, GL_GREEN_BIT_ZRV | GL_BLUE_BIT_ZRV, GL_EIGHTH_BIT_ZRV, {GL_ONE});
       AlphaOp(GL_MOV_ZRV, kR0, GL_HALF_BIT_ZRV, {GL_ONE});
     },
     {0.25f, 0.125f, 0.125f, 0.5f}},
    {"saturation of a register",
     [] {
       // The clamp comes after the scale and before the write, so the register holds ones and the
       // product is constant 0 itself. Unclamped, green would be 2 * 0.25 = 0.5 instead of 0.25.
       Both(GL_MOV_ZRV, {kC0}, {}, {}, GL_8X_BIT_ZRV | GL_SATURATE_BIT_ZRV, kR1);  // 4, 2, 1, 1 before the clamp
       Both(GL_MUL_ZRV, {kR1}, {kC0});
     },
     kCon0},
    {"registers beyond one are not clamped",
     [] { Both(GL_MOV_ZRV, {kC0}, {}, {}, GL_8X_BIT_ZRV, kR1), Both(GL_MUL_ZRV, {kR1}, {kC1}); },
     {0.4f, 0.4f, 0.3f, 0.4f}},
    // How colour and alpha instructions pair.
    {"a pair reads before it writes",
     [] {
       // Register 0 starts as ones so that the order shows: the alpha instruction must read the
       // old red, 1, and not the 0.5 that its colour partner writes.
       Both(GL_MOV_ZRV, {GL_ONE});
       ColorOp(GL_MOV_ZRV, kR0, 0, 0, {kC0});
       AlphaOp(GL_MOV_ZRV, kR0, 0, {kR0, GL_RED});
     },
     {0.5f, 0.25f, 0.125f, 1.0f},
     false},
    {"the alpha of a dot product goes to its own register under its own modifier",
     [] {
       // The dot product is 0.275. Doubled, it goes to the colour of register 1 as 0.55; halved,
       // it goes to the alpha of register 2 as 0.1375.
       ColorOp(GL_DOT3_ZRV, kR1, 0, GL_2X_BIT_ZRV, {kPrimary}, {kC0});
       AlphaOp(GL_DOT3_ZRV, kR2, GL_HALF_BIT_ZRV, {kPrimary}, {kC0});
       ColorOp(GL_MOV_ZRV, kR0, 0, 0, {kR1});
       AlphaOp(GL_MOV_ZRV, kR0, 0, {kR2});
     },
     {2 * Dot3Of(kP, kCon0), 2 * Dot3Of(kP, kCon0), 2 * Dot3Of(kP, kCon0), Dot3Of(kP, kCon0) / 2}},
};

TEST_F(ShaderRaster, EachOperationSourceAndModifierFollowsItsEquation) {
  for (const ShaderCase& row : kShaderCases) {
    // Clearing keeps a row whose draw fails from passing on the pixels of the row before.
    glClear(GL_COLOR_BUFFER_BIT);
    Define(row.body);
    CoverShaded();
    ExpectColor(3, 5, row.expected, row.name);
  }
}

// Coordinates (s, t, r, q) on every fragment.
constexpr Vec4 kStrq{0.25f, 0.125f, 0.375f, 0.5f};

TEST_F(ShaderRaster, CoordinatesPassedOnFollowTheirSwizzles) {
  // The divided forms put the reciprocal of the divisor third. Here 1 / 0.375 and 1 / 0.5 exceed
  // one and show as 1 in the colour buffer, so the check after the loop uses r = 2 to see the
  // reciprocal itself.
  const std::pair<GLenum, Vec4> cases[] = {
      {GL_SWIZZLE_STR_ZRV, {0.25f, 0.125f, 0.375f, 0.5f}},
      {GL_SWIZZLE_STQ_ZRV, {0.25f, 0.125f, 0.5f, 0.5f}},
      {GL_SWIZZLE_STR_DR_ZRV, {0.25f / 0.375f, 0.125f / 0.375f, 1.0f, 1.0f}},
      {GL_SWIZZLE_STQ_DQ_ZRV, {0.5f, 0.25f, 1.0f, 1.0f}},
  };
  for (const auto& [swizzle, expected] : cases) {
    Define([swizzle] { glPassTexCoordZRV(kR0, GL_TEXTURE0_ARB, swizzle); });
    CoverShaded(kStrq);
    ExpectColor(3, 5, expected, "swizzle " + std::to_string(swizzle));
  }
  // 1 / r is the third of a projected coordinate.
  Define([] { glPassTexCoordZRV(kR1, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_DR_ZRV), Both(GL_MUL_ZRV, {kR1}, {kC1}); });
  // The register holds (0.125, 0.0625, 0.5, 1), and multiplying by constant 1 gives the expected
  // colour.
  CoverShaded({0.25f, 0.125f, 2.0f, 1.0f});
  ExpectColor(3, 5, {0.0125f, 0.0125f, 0.15f, 0.4f}, "1 / r");
}

constexpr uint32_t kRed = 0xFF0000FF, kBlue = 0xFFFF0000, kGreenHalf = 0x8000FF00;  // as RGBA bytes

TEST_F(ShaderRaster, ASampleReadsTheTextureOfItsRegistersUnitAtTheRoutedCoordinates) {
  DefineTexture(GL_TEXTURE0_ARB, {kRed, kBlue});
  DefineTexture(GL_TEXTURE1_ARB, {kGreenHalf});
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);  // the environment plays no part

  // The destination register selects the texture unit, and the second argument selects the
  // coordinate set. Undivided, s = 0.25 falls in the first of two texels, which is red.
  Define([] { glSampleMapZRV(kR0, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV); });
  CoverShaded(kStrq);
  ExpectColor(3, 5, {1, 0, 0, 1}, "s = 0.25");

  Define([] { glSampleMapZRV(kR0, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_DR_ZRV); });
  CoverShaded(kStrq);
  ExpectColor(3, 5, {0, 0, 1, 1}, "s / r = 0.67");

  Define([] { glSampleMapZRV(kR0, GL_TEXTURE0_ARB, GL_SWIZZLE_STQ_DQ_ZRV); });
  CoverShaded(kStrq);
  ExpectColor(3, 5, {0, 0, 1, 1}, "s / q = 0.5 begins the second texel");

  Define([] {
    // Set 0 would find red or blue in unit 0, so green proves that unit 1 was sampled. Its alpha
    // of about 0.5 times 0.8 gives 0.4.
    glSampleMapZRV(kR1, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
    Both(GL_MUL_ZRV, {kR1}, {kPrimary});
  });
  CoverShaded(kStrq);
  ExpectColor(3, 5, {0, 0.4f, 0, 0.4f}, "register 1 samples unit 1 with set 0");
}

TEST_F(ShaderRaster, ASecondPassReadsTheRegistersThatTheFirstLeft) {
  DefineTexture(GL_TEXTURE0_ARB, {kRed, kBlue});
  // With s = 0.75 this points at the blue texel, whereas the interpolated s of 0.25 would find
  // red.
  const float far[] = {0.75f, 0.5f, 1.0f, 1.0f};
  glSetFragmentShaderConstantZRV(GL_CON_7_ZRV, far);
  Define([] {
    glPassTexCoordZRV(kR2, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
    Both(GL_MOV_ZRV, {GL_CON_7_ZRV}, {}, {}, 0, kR1);
    glSampleMapZRV(kR0, kR1, GL_SWIZZLE_STR_ZRV);  // opens the second pass
    // Register 2 was written in the first pass and has to survive into the second. Red is 0.25 *
    // 0.2 + 0 = 0.05, while blue, 0.375 * 0.6 + 1, shows as 1.
    Both(GL_MAD_ZRV, {kR2}, {kPrimary}, {kR0});
  });
  CoverShaded(kStrq);
  ExpectColor(3, 5, {0.25f * 0.2f, 0.125f * 0.4f, 1.0f, 1.0f}, "a dependent sample, and a register kept");
}

TEST_F(ShaderRaster, ConstantsSetOutsideAShaderReachItAtTheNextDraw) {
  Define([] { Both(GL_MOV_ZRV, {kC0}); });
  CoverShaded();
  ExpectColor(3, 5, kCon0, "as defined");
  const float other[] = {0.25f, 0.75f, 1.0f, 0.5f};
  // The shader is not defined again, so the draw itself has to pick up the new global value.
  glSetFragmentShaderConstantZRV(kC0, other);
  CoverShaded();
  ExpectColor(3, 5, {0.25f, 0.75f, 1.0f, 0.5f}, "changed");
  glDisable(GL_FRAGMENT_SHADER_ZRV);
  CoverShaded();
  ExpectColor(3, 5, kP, "disabled");
}

TEST_F(ShaderRaster, FogFollowsTheShaderAndPointsRunIt) {
  const float fogColor[] = {0, 0, 1, 1};
  glFogfv(GL_FOG_COLOR, fogColor);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, 0);
  glFogf(GL_FOG_END, 4);
  glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
  glEnable(GL_FOG);
  Define([] { Both(GL_MOV_ZRV, {kC1}); });
  // The factor is (4 - 1) / 4 = 0.75, so a quarter of the blue fog is mixed in. Fog leaves alpha
  // as the shader wrote it.
  glFogCoordfEXT(1);
  CoverShaded();
  ExpectColor(3, 5, {0.75f * 0.1f, 0.75f * 0.2f, 0.75f * 0.3f + 0.25f, 0.4f}, "fog at 1 of 4");

  glDisable(GL_FOG);
  glClear(GL_COLOR_BUFFER_BIT);
  glPointSize(4);
  Draw(GL_POINTS, {{8, 8, 0.5f}});
  ExpectColor(7, 7, kCon1, "a point");
  // Smoothing scales alpha by coverage, and the blend adds colour times alpha to the cleared
  // buffer. Red and green shrink together, so their ratio remains the shader's 0.1 / 0.2 whatever
  // the coverage.
  glEnable(GL_POLYGON_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor4f(1, 0, 0, 1);  // which the edges would have without the shader
  Draw(GL_TRIANGLES, {{4, 4, 0.5f}, {28.5f, 4, 0.5f}, {4, 28.5f, 0.5f}});
  // The long edge runs along x + y = 32.5, which crosses this pixel, whose corners sum to between
  // 31 and 33.
  const Vec4 edge = ColorAt(15, 16);  // on the long edge
  EXPECT_GT(edge[1], 0.0f);
  EXPECT_NEAR(edge[0] / edge[1], kCon1[0] / kCon1[1], 0.2f) << "the edge has the shader's colour, partly covered";
}

// A shader that stands for a fixed-function environment draws the same picture.
TEST_F(ShaderRaster, ShadersThatStandForTextureEnvironmentsDrawTheirPictures) {
  // The alphas differ between texels so that DECAL and the alpha products have something to show.
  constexpr uint32_t kTexels[] = {0xFF2040C0, 0x80C02040, 0xFF40C020, 0x40808080};
  glBindTexture(GL_TEXTURE_2D, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, kTexels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_2D);
  const auto drawScene = [] {
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_TRIANGLES);
    const std::tuple<Vec3, Vec4, Vec2> corners[] = {{{0, 0, 0.5f}, {1, 0, 0.5f, 1}, {0, 0}},
                                                    {{32, 0, 0.5f}, {0, 1, 0, 0.5f}, {1, 0}},
                                                    {{0, 32, 0.5f}, {0.25f, 0.5f, 1, 0.75f}, {0, 1}},
                                                    {{32, 32, 0.5f}, {1, 1, 1, 1}, {1, 1}}};
    // Two triangles with the same winding share the diagonal and cover the 32 by 32 square, with
    // colour, alpha and coordinates varying across it.
    for (const int i : {0, 1, 2, 1, 3, 2}) {
      const auto& [position, color, st] = corners[i];
      glColor4fv(color.data());
      glTexCoord2fv(st.data());
      glVertex3fv(position.data());
    }
    glEnd();
  };
  // Each body starts with the texture sample in register 0. REPLACE therefore needs no arithmetic,
  // and DECAL blends by the texture's alpha while keeping the primary alpha.
  const std::pair<GLenum, std::function<void()>> environments[] = {
      {GL_MODULATE, [] { Both(GL_MUL_ZRV, {kR0}, {kPrimary}); }},
      {GL_ADD,
       [] {
         ColorOp(GL_ADD_ZRV, kR0, 0, GL_SATURATE_BIT_ZRV, {kR0}, {kPrimary}),
             AlphaOp(GL_MUL_ZRV, kR0, 0, {kR0}, {kPrimary});
       }},
      {GL_REPLACE, [] {}},
      {GL_DECAL,
       [] {
         ColorOp(GL_LERP_ZRV, kR0, 0, 0, {kR0, GL_ALPHA}, {kR0}, {kPrimary}), AlphaOp(GL_MOV_ZRV, kR0, 0, {kPrimary});
       }},
  };
  for (const auto& [mode, arithmetic] : environments) {
    // Define left the shader of the previous round enabled, and the reference picture needs the
    // fixed-function environment.
    glDisable(GL_FRAGMENT_SHADER_ZRV);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
    drawScene();
    const std::vector<uint32_t> fixed = BackPixels();
    Define([&] {
      glSampleMapZRV(kR0, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
      arithmetic();
    });
    drawScene();
    const std::vector<uint32_t> shaded = BackPixels();
    int differing = 0;
    for (size_t i = 0; i < fixed.size(); ++i) {
      for (int shift = 0; shift < 32; shift += 8) {
        // Compares the four bytes of each pixel separately and allows a difference of one step,
        // since the two paths may round differently.
        differing += std::abs(int(fixed[i] >> shift & 0xFF) - int(shaded[i] >> shift & 0xFF)) > 1;
      }
    }
    EXPECT_EQ(differing, 0) << "environment " << std::hex << mode;
  }
}

// The fourth generation writes each shader as an IL stream; drawn as such, the shader gives the same pixels.
constexpr uint32_t kEveryUnit = 0x3F;
// The shader's own drawing is the reference. The same shader is then built as a stream, loaded as
// a fragment program, given its constants and drawn again at the same pixel.
TEST_F(ShaderRaster, TheFourthGenerationsStreamsDrawWhatTheShadersDraw) {
  for (const ShaderCase& row : kShaderCases) {
    if (!row.streamAgrees) continue;
    glClear(GL_COLOR_BUFFER_BIT);
    Define(row.body);
    CoverShaded();
    const Vec4 shaded = ColorAt(3, 5);

    const FragmentShaderRecord& shader = ctx().fragmentShaders->Current();
    OwnedArray<uint32_t> array;
    uint32_t count = 0;
    ASSERT_TRUE(G4BuildFragmentShaderStream(shader, kEveryUnit, {array, count}));
    std::string text = "!!ILfs1.0\n";
    // The words are binary and may contain zero bytes, so the length is passed explicitly instead
    // of relying on a terminator. They follow a header of ten characters: three words make 22
    // bytes, and the copy starts at 22 - 12 = 10.
    text.resize(text.size() + count * sizeof(uint32_t));
    std::memcpy(text.data() + text.size() - count * sizeof(uint32_t), array.data(), count * sizeof(uint32_t));
    glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                       text.data());
    ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR}) << row.name;
    // The stream's constants travel as local parameters of the program. Both the shader's own
    // constants and the global table go in, and the callback receives the index to load each value
    // at.
    G4ForEachFragmentShaderConstant(
        shader, ctx().fragmentShaders->table->globalConstants,
        [](uint32_t i, const Vec4& value) { glProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, i, value.data()); });
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    // The reference colour is already saved, and clearing makes sure that the pixel read next
    // comes from the program.
    glClear(GL_COLOR_BUFFER_BIT);
    CoverShaded();
    // The next row first draws its shader as the reference, so the program must be off by then.
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    ExpectColor(3, 5, shaded, std::string(row.name) + " as the fourth generation's stream");
  }
}

}  // namespace
}  // namespace zrv::test
