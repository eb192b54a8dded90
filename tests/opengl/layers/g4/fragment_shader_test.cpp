// Fragment shaders as IL pixel streams, run on the reference evaluator.
#include "opengl/layers/g4/programs/fragment_shader.h"
#include "opengl/context/context.h"
#include "opengl/state/fragment_shader_state.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/il_evaluator.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::Pointwise;

constexpr GLenum kReg0 = GL_REG_0_ZRV, kReg1 = GL_REG_1_ZRV;
constexpr IlEvaluator::Vector kColor{0.25f, 0.5f, 0.75f, 1}, kSecondary{0.5f, 0.125f, 0, 0.5f};
constexpr IlEvaluator::Vector kTexCoord0{0.5f, -1, 2, 4}, kTexCoord1{1, 2, 3, 2};

// Define records a shader through the GL calls, translates it and stores its constants; Run then
// evaluates the words. Run uses the constants of the last Define, so words from an earlier one
// must not be run after it.
class IlFragmentShader : public GlTest {
 protected:
  // The new shader stays bound for the whole test, so a test with several cases redefines this one
  // object.
  IlFragmentShader() { glBindFragmentShaderZRV(glGenFragmentShadersZRV(1)); }

  // `textured` is the mask of units that have a texture.
  std::vector<uint32_t> Define(const std::function<void()>& body, uint32_t textured = 0x3F) {
    glBeginFragmentShaderZRV();
    body();
    glEndFragmentShaderZRV();
    EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
    const FragmentShaderRecord& shader = ctx().fragmentShaders->Current();
    OwnedArray<uint32_t> array;
    uint32_t count = 0;
    EXPECT_TRUE(G4BuildFragmentShaderStream(shader, textured, {array, count}));
    // Constants of the previous definition must not serve a shader that fails to supply its own.
    constants_.clear();
    // Both the shader's own constants and the shared table go in, so the values that arrive here
    // are already resolved between the two.
    G4ForEachFragmentShaderConstant(shader, ctx().fragmentShaders->table->globalConstants,
                                    [&](uint32_t i, const Vec4& value) { constants_[i] = value; });
    const auto words = array.Span().first(count);
    return {words.begin(), words.end()};
  }

  IlEvaluator::Vector Run(const std::vector<uint32_t>& words) {
    IlEvaluator evaluator;
    evaluator.inputs = {{{20, 0}, kColor}, {{21, 0}, kSecondary}, {{12, 0}, kTexCoord0}, {{12, 1}, kTexCoord1}};
    evaluator.constants = constants_;
    // A swizzle can yield zero or one whatever its register holds. If a channel of constant 0 is
    // really read, the NaN spreads to the result and no tolerance accepts it; try_emplace leaves a
    // constant that the shader does have.
    evaluator.constants.try_emplace(0, IlEvaluator::Vector{NAN, NAN, NAN, NAN});  // read only as zero or one
    // Alpha answers with q instead of a bias, so a test can see all but the third coordinate.
    evaluator.sample = [](uint32_t unit, const IlEvaluator::Vector& at, float) {
      return IlEvaluator::Vector{float(unit), at[0], at[1], at[3]};
    };
    const IlEvaluator::Result result = evaluator.Run(words);
    EXPECT_TRUE(result.outputs.contains({13, 0}));
    return result.outputs.contains({13, 0}) ? result.outputs.at({13, 0}) : IlEvaluator::Vector{};
  }

  // The tolerance is for quotients such as 1/3, which a float cannot hold exactly.
  static auto Is(const IlEvaluator::Vector& expected) { return Pointwise(FloatNear(1e-5f), expected); }

  std::map<uint32_t, IlEvaluator::Vector> constants_;
};

TEST_F(IlFragmentShader, ASampledRegisterMovedToItselfEndsInTheColourOutput) {
  const std::vector<uint32_t> words = Define([] {
    glSampleMapZRV(kReg0, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
    glColorFragmentOp1ZRV(GL_MOV_ZRV, kReg0, GL_NONE, GL_NONE, kReg0, GL_NONE, GL_NONE);
  });
  // 84 samples unit 0 into register 0 of type 4. The MOV onto itself is kept, with the mask 0x15
  // for red, green and blue, and a last MOV copies the register to the colour output, type 13.
  EXPECT_THAT(words, ElementsAre(1, 0x10001, 84, 0x40000, 0x4C0000, 0x3210, 62, 0x440000, 0x15, 0x40000, 62, 0xD0000,
                                 0x40000, 32));
  // The colour operation leaves alpha alone, so the sample's fourth value, q = 4, comes through.
  EXPECT_THAT(Run(words), Is({0, 0.5f, -1, 4}));
}

TEST_F(IlFragmentShader, ArgumentsAndResultsTakeTheirModifiers) {
  const struct {
    const char* name;
    std::function<void()> body;
    IlEvaluator::Vector expected;
  } cases[] = {
      {"projected coordinates and a scaled, saturated sum",
       [] {
         // The coordinates (1, 2, 3, 2) become (1/2, 2/2, 1/2).
         glPassTexCoordZRV(kReg1, GL_TEXTURE1_ARB, GL_SWIZZLE_STQ_DQ_ZRV);
         // Blue is (0.5 - 0.75) * 2 = -0.5 and saturates to 0, while red and green come to 0.5 and
         // 1.
         glColorFragmentOp2ZRV(GL_ADD_ZRV, kReg0, GL_NONE, GL_2X_BIT_ZRV | GL_SATURATE_BIT_ZRV, kReg1, GL_NONE, GL_NONE,
                               GL_PRIMARY_COLOR_ARB, GL_NONE, GL_NEGATE_BIT_ZRV);
         glAlphaFragmentOp1ZRV(GL_MOV_ZRV, kReg0, GL_HALF_BIT_ZRV, GL_PRIMARY_COLOR_ARB, GL_NONE, GL_BIAS_BIT_ZRV);
       },
       // (0.5, 1, 0.5) less the colour, doubled and saturated; alpha (1 - 0.5) / 2.
       {0.5f, 1, 0, 0.25f}},
      {"a conditional on the third argument, and constants",
       [] {
         glSetFragmentShaderConstantZRV(GL_CON_1_ZRV, Vec4{0.25f, 0.75f, 0.5f, 1}.data());
         // CND takes its first argument where the third is above 0.5. The constant's 0.25, 0.75
         // and 0.5 give 0, 1 and 0, so blue tests the boundary itself.
         glColorFragmentOp3ZRV(GL_CND_ZRV, kReg0, GL_NONE, GL_NONE, GL_ONE, GL_NONE, GL_NONE, GL_ZERO, GL_NONE, GL_NONE,
                               GL_CON_1_ZRV, GL_NONE, GL_NONE);
         // CND0 compares with zero instead: the biased alpha, 1 - 0.5 = 0.5, is not negative, so
         // the first argument, one, is taken.
         glAlphaFragmentOp3ZRV(GL_CND0_ZRV, kReg0, GL_NONE, GL_ONE, GL_NONE, GL_NONE, GL_ZERO, GL_NONE, GL_NONE,
                               GL_CON_1_ZRV, GL_NONE, GL_BIAS_BIT_ZRV);
       },
       {0, 1, 0, 1}},
      {"a replicated lerp and a dot product",
       [] {
         // The weight is the colour's blue, 0.75, in every channel: red is 0.75*0.5 + 0.25*0 =
         // 0.375, and blue is 0.
         glColorFragmentOp3ZRV(GL_LERP_ZRV, kReg0, GL_RED_BIT_ZRV | GL_BLUE_BIT_ZRV, GL_NONE, GL_PRIMARY_COLOR_ARB,
                               GL_BLUE, GL_NONE, GL_SECONDARY_INTERPOLATOR_ZRV, GL_NONE, GL_NONE, GL_ZERO, GL_NONE,
                               GL_NONE);
         // The dot product, 0.25*0.5 + 0.5*0.125 + 0.75*0 = 0.1875, goes to green alone and must
         // leave the lerp's red and blue in place.
         glColorFragmentOp2ZRV(GL_DOT3_ZRV, kReg0, GL_GREEN_BIT_ZRV, GL_NONE, GL_PRIMARY_COLOR_ARB, GL_NONE, GL_NONE,
                               GL_SECONDARY_INTERPOLATOR_ZRV, GL_NONE, GL_NONE);
         glAlphaFragmentOp1ZRV(GL_MOV_ZRV, kReg0, GL_NONE, GL_ONE, GL_NONE, GL_NONE);
       },
       {0.375f, 0.1875f, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(Run(Define(c.body)), Is(c.expected));
  }
}

// A projected coordinate's third component is the divisor's reciprocal, and its fourth 1.
TEST_F(IlFragmentShader, ProjectedCoordinatesAreDividedByTheirLastWhoseReciprocalIsTheirThird) {
  // The set (1, 2, 3, 2) has different third and fourth components, so dividing by the wrong one
  // shows: by r, red is 1/3, and by q it is 1/2.
  const std::pair<GLenum, IlEvaluator::Vector> cases[] = {
      {GL_SWIZZLE_STR_DR_ZRV, {1.0f / 3, 2.0f / 3, 1.0f / 3, 1}},
      {GL_SWIZZLE_STQ_DQ_ZRV, {0.5f, 1, 0.5f, 1}},
  };
  for (const auto& [swizzle, expected] : cases) {
    SCOPED_TRACE(swizzle);
    // The init-capture copies the structured binding into an ordinary variable, since a C++17
    // lambda cannot capture the binding by its name.
    EXPECT_THAT(Run(Define([swizzle = swizzle] {
                  glPassTexCoordZRV(kReg0, GL_TEXTURE1_ARB, swizzle);
                  // This writes no alpha, so the expected 1 has to come from the passed
                  // coordinate.
                  glColorFragmentOp1ZRV(GL_MOV_ZRV, kReg0, GL_NONE, GL_NONE, kReg0, GL_NONE, GL_NONE);
                })),
                Is(expected));
  }
}

// A unit without a texture has nothing to fetch: its sample reads (0, 0, 0, 1), and the other unit's is fetched.
TEST_F(IlFragmentShader, ASampleOfAUnitWithoutATextureReadsOpaqueBlack) {
  const auto sampleBoth = [] {
    glSampleMapZRV(kReg0, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
    glSampleMapZRV(kReg1, GL_TEXTURE1_ARB, GL_SWIZZLE_STR_ZRV);
    glColorFragmentOp2ZRV(GL_ADD_ZRV, kReg0, GL_NONE, GL_NONE, kReg0, GL_NONE, GL_NONE, kReg1, GL_NONE, GL_NONE);
    glAlphaFragmentOp2ZRV(GL_ADD_ZRV, kReg0, GL_NONE, kReg0, GL_NONE, GL_NONE, kReg1, GL_NONE, GL_NONE);
  };
  // Unit 1's sample is (1, s, t, q) of its coordinates.
  EXPECT_THAT(Run(Define(sampleBoth, 0b10)), Is({1, 1, 2, 3}));
  // With both textures present, unit 0 adds (0, 0.5, -1, 4) instead.
  EXPECT_THAT(Run(Define(sampleBoth, 0b11)), Is({1, 1.5f, 1, 6}));
}

TEST_F(IlFragmentShader, TheTablesConstantServesWhereTheShaderSetsNone) {
  // Set outside a definition, a constant goes to the table that shaders share; set between begin
  // and end, it belongs to the shader.
  glSetFragmentShaderConstantZRV(GL_CON_2_ZRV, Vec4{0.5f, 0.5f, 0.5f, 0.5f}.data());
  glSetFragmentShaderConstantZRV(GL_CON_3_ZRV, Vec4{0.25f, 0.25f, 0.25f, 0.25f}.data());
  const std::vector<uint32_t> words = Define([] {
    glSetFragmentShaderConstantZRV(GL_CON_3_ZRV, Vec4{1, 0, 1, 0}.data());
    glColorFragmentOp2ZRV(GL_ADD_ZRV, kReg0, GL_NONE, GL_NONE, GL_CON_2_ZRV, GL_NONE, GL_NONE, GL_CON_3_ZRV, GL_NONE,
                          GL_NONE);
    glAlphaFragmentOp2ZRV(GL_ADD_ZRV, kReg0, GL_NONE, GL_CON_2_ZRV, GL_NONE, GL_NONE, GL_CON_3_ZRV, GL_NONE, GL_NONE);
  });
  // Constant 2 comes from the table and constant 3 from the shader: red is 0.5 + 1 = 1.5, where
  // the table's constant 3 would give 0.75.
  EXPECT_THAT(Run(words), Is({1.5f, 0.5f, 1.5f, 0.5f}));
}

}  // namespace
}  // namespace zrv::test
