// The combiner program that the card receives: the fixed-function environment's stages, and fragment shaders
// compiled into the same blocks.
#include <array>
#include <tuple>

#include "opengl/layers/g2/texture/texture_units.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/settings.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;

constexpr GLenum kReg0 = GL_REG_0_ZRV, kReg1 = GL_REG_1_ZRV;

// Each test drives the GL entry points, lets the state settle and then compares raw register
// values, so the expected numbers spell out the encoding. An argument word holds three five-bit
// source codes, A at bit 0, B at bit 5 and C at bit 10. Code 4 is the primary colour, 10 is
// register 0 and 12 is register 1; adding one selects the source's alpha, so 5 is the primary
// alpha.
class Combiner : public G2Test {
 protected:
  // Returns one stage as four words: colour arguments, colour destination, alpha arguments, alpha
  // destination. Stages lie four registers apart, so block 1 starts at 0xBC4 and block 8, where
  // the stages of a first pass begin, at 0xBE0. The registers hold whatever was last sent, so the
  // state has to be settled before this is called.
  std::array<uint32_t, 4> Block(uint32_t block) {
    const uint32_t first = 0xBC0 + 4 * block;
    return {CardRegister(first), CardRegister(first + 1), CardRegister(first + 2), CardRegister(first + 3)};
  }

  // Leaves an enabled, complete 4x4 texture on the given unit and makes unit 0 active again, so
  // later glTexEnv calls in a test reach unit 0 unless it switches units itself.
  void BindTexture(GLenum unit, GLint mode) {
    const std::array<uint32_t, 16> texels{};
    glActiveTextureARB(unit);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // The default minifying filter needs mipmaps and only level 0 is supplied, so without this the
    // texture would be incomplete and the unit would count as having none.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
    glEnable(GL_TEXTURE_2D);
    glActiveTextureARB(GL_TEXTURE0_ARB);
  }

  // Records the calls made by the body into a newly generated shader, then enables it and settles.
  // The shader stays bound and enabled afterwards, so a test that wants the environment's program
  // back must disable GL_FRAGMENT_SHADER_ZRV and settle again.
  template <typename Body>
  void UseShader(Body body) {
    glBindFragmentShaderZRV(glGenFragmentShadersZRV(1));
    glBeginFragmentShaderZRV();
    body();
    glEndFragmentShaderZRV();
    glEnable(GL_FRAGMENT_SHADER_ZRV);
    Settle();
  }
};

TEST_F(Combiner, TwoModulatingUnitsTakeTheColourThenTheFirstResult) {
  BindTexture(GL_TEXTURE0_ARB, GL_MODULATE);
  BindTexture(GL_TEXTURE1_ARB, GL_MODULATE);
  Settle();
  // 0x144 is 4 | 10 << 5, the primary colour in A and texture 0 in B. Texture 0 arrives in
  // register 0, which this stage then overwrites with its result.
  EXPECT_EQ(CardRegister(0xBC0), 0x144u) << "texture 0 times the primary colour";
  // 0x18A is 10 | 12 << 5: code 10 now means the first stage's result, and unit 1's texel waits in
  // register 1.
  EXPECT_EQ(CardRegister(0xBC4), 0x18Au) << "texture 1 times the first stage's result";
  // Bits 12 and 13 enable the two stages, bits 4 and 5 the two sampling units. The mask also
  // covers the other stage bits, so a stray third stage would fail here.
  EXPECT_EQ(CardRegister(0x70E) & 0x7F830, 0x3030u);
}

// The sampled texture times the primary colour; the colour half does not saturate, so a last stage clamps it.
TEST_F(Combiner, AShaderWhoseOutputIsNotSaturatedEndsWithAClampingStage) {
  BindTexture(GL_TEXTURE0_ARB, GL_MODULATE);
  UseShader([] {
    glSampleMapZRV(kReg0, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
    glColorFragmentOp2ZRV(GL_MUL_ZRV, kReg0, GL_NONE, GL_NONE, kReg0, GL_NONE, GL_NONE, GL_PRIMARY_COLOR_ARB, GL_NONE,
                          GL_NONE);
    glAlphaFragmentOp2ZRV(GL_MUL_ZRV, kReg0, GL_SATURATE_BIT_ZRV, kReg0, GL_NONE, GL_NONE, GL_PRIMARY_COLOR_ARB,
                          GL_NONE, GL_NONE);
  });
  // 0x8A is 10 | 4 << 5, register 0 times the primary colour. In the destination words 0x10000
  // selects register 0 and 0x1000 saturates, which only the alpha has.
  EXPECT_THAT(Block(0), ElementsAre(0x8A, 0x10000, 0x8A, 0x11000));
  // The added stage moves register 0 through C (10 << 10 is 0x2800) back into register 0 with
  // saturation. Its alpha words are zero because the alpha was already clamped in the stage
  // before.
  EXPECT_THAT(Block(1), ElementsAre(0x2800, 0x11000, 0, 0)) << "only the colour needs the clamp";
  EXPECT_EQ(CardRegister(0x70E) & 0xFF8F0, 0x3010u) << "two stages, unit 0 sampling, one pass";
  EXPECT_EQ(CardRegister(0x714) >> 16 & 3, 1u) << "unit 0's coordinates have three components";
}

TEST_F(Combiner, AShaderThatCannotBeCompiledLeavesTheEnvironmentsProgram) {
  BindTexture(GL_TEXTURE0_ARB, GL_MODULATE);
  Settle();
  glBindFragmentShaderZRV(glGenFragmentShadersZRV(1));
  glBeginFragmentShaderZRV();
  glColorFragmentOp1ZRV(GL_MOV_ZRV, kReg0, GL_NONE, GL_SATURATE_BIT_ZRV, GL_PRIMARY_COLOR_ARB, GL_NONE, GL_NONE);
  // The fault is armed only after the shader has been begun and its instruction recorded, so that
  // the failure is met when glEndFragmentShaderZRV runs and is reported as out of memory.
  machine().faults().Fail(sim::Service::kUserAllocation, 0, sim::FaultInjector::kForever);
  glEndFragmentShaderZRV();
  EXPECT_EQ(glGetError(), GLenum{GL_OUT_OF_MEMORY});
  glEnable(GL_FRAGMENT_SHADER_ZRV);
  Settle();
  // Although the shader is enabled, the stage is still the modulating one of unit 0, colour and
  // alpha alike.
  EXPECT_THAT(Block(0), ElementsAre(0x144, 0x11000, 0x144, 0x11000));

  machine().faults().Heal(sim::Service::kUserAllocation);
  // The shader is not specified again. Its recorded instruction has survived the failure, and
  // switching the enable off and on is all that happens before it is compiled with success.
  glDisable(GL_FRAGMENT_SHADER_ZRV);
  glEnable(GL_FRAGMENT_SHADER_ZRV);
  Settle();
  // 0x1000 is 4 << 10, the primary colour moved through C, which cannot be mistaken for the
  // environment's 0x144.
  EXPECT_THAT(Block(0), ElementsAre(0x1000, 0x11000, 0, 0)) << "compiled once memory is there";
  glDisable(GL_FRAGMENT_SHADER_ZRV);
  Settle();
  EXPECT_THAT(Block(0), ElementsAre(0x144, 0x11000, 0x144, 0x11000)) << "and the environment's again without it";
}

// Seven moves and a doubled one fill all eight stages, which leaves no room for the separate
// clamping stage that a shorter shader gets. The saturate bit has to go into the instruction that
// last writes register 0.
TEST_F(Combiner, AFullPassClampsItsLastWritersInPlace) {
  UseShader([] {
    for (int k = 0; k < 7; ++k) {
      glColorFragmentOp1ZRV(GL_MOV_ZRV, kReg1, GL_NONE, GL_NONE, GL_PRIMARY_COLOR_ARB, GL_NONE, GL_NONE);
    }
    glColorFragmentOp1ZRV(GL_MOV_ZRV, kReg0, GL_NONE, GL_2X_BIT_ZRV, kReg1, GL_NONE, GL_NONE);
  });
  // 0x3000 is 12 << 10. The destination 0x11100 is register 0 (0x10000), saturated (0x1000) and
  // doubled (0x100), although the shader asked only for the doubling.
  EXPECT_THAT(Block(7), ElementsAre(0x3000, 0x11100, 0, 0)) << "register 1 into C, doubled, now saturated";
  EXPECT_EQ(CardRegister(0x70E) & 0x7F800, 0x7F800u) << "all eight stages";
}

// The shader's arguments as the table of sources and modifiers encodes them.
TEST_F(Combiner, ArgumentsEncodeTheirSourcesModifiersAndChannels) {
  // Only the colour half is compared, as argument word and destination word. Modifiers take four
  // bits per argument, from bit 16 for A, 20 for B and 24 for C: 1 complements, 2 biases, 4
  // doubles and 8 negates. So 0x1000000 is a complemented C over source zero, which reads as one.
  struct Case {
    const char* name;
    void (*op)();
    std::array<uint32_t, 2> color;
  };
  const Case cases[] = {
      {"one is zero complemented",
       [] { glColorFragmentOp1ZRV(GL_MOV_ZRV, kReg0, GL_NONE, GL_SATURATE_BIT_ZRV, GL_ONE, GL_NONE, GL_NONE); },
       {0x1000000, 0x11000}},
      {"one complemented is zero",
       [] { glColorFragmentOp1ZRV(GL_MOV_ZRV, kReg0, GL_NONE, GL_SATURATE_BIT_ZRV, GL_ONE, GL_NONE, GL_COMP_BIT_ZRV); },
       {0, 0x11000}},
      {"subtraction negates C and puts one in B; alpha is the odd code",
       [] {
         // The stage computes A x B + C, so a subtraction becomes A x 1 + (-C). B is source zero
         // complemented (1 << 20) and C is negated (8 << 24). A's bias and negation add up to 0xA,
         // 0x1400 is 5 << 10 for the primary alpha, and 3 << 20 in the destination word limits the
         // write to red.
         glColorFragmentOp2ZRV(GL_SUB_ZRV, kReg0, GL_RED_BIT_ZRV, GL_SATURATE_BIT_ZRV, kReg1, GL_NONE,
                               GL_BIAS_BIT_ZRV | GL_NEGATE_BIT_ZRV, GL_PRIMARY_COLOR_ARB, GL_ALPHA, GL_NONE);
       },
       {0xC | 0x1400 | 0xA << 16 | 0x1 << 20 | 0x8 << 24, 0x11000 | 3 << 20}},
      {"a dot product replicates the green of its first argument",
       [] {
         // The operation sits in the top bits of the argument word, 4 being the dot product. The
         // first argument's doubling is a modifier (4 << 16), while the 4X of the result is 0x200
         // in the destination word. The green replication is also in the destination word, as 2 <<
         // 26.
         glColorFragmentOp2ZRV(GL_DOT3_ZRV, kReg0, GL_NONE, GL_SATURATE_BIT_ZRV | GL_4X_BIT_ZRV, kReg1, GL_GREEN,
                               GL_2X_BIT_ZRV, GL_PRIMARY_COLOR_ARB, GL_NONE, GL_NONE);
       },
       {0x4000008C | 0x4 << 16, 0x11200 | 2u << 26}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    // Each case gets a shader of its own, so the words compared come from that case's instruction
    // alone.
    UseShader(each.op);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    EXPECT_EQ(Block(0)[0], each.color[0]);
    EXPECT_EQ(Block(0)[1], each.color[1]);
  }
}

// A colour dot product whose alpha is the same operation gives the alpha the colour's result, written under the
// alpha's own destination word: here saturated (0x1000), as the alpha operation asks.
TEST_F(Combiner, AnAlphaDotProductTakesTheColoursResult) {
  UseShader([] {
    glColorFragmentOp2ZRV(GL_DOT3_ZRV, kReg0, GL_NONE, GL_SATURATE_BIT_ZRV, kReg1, GL_NONE, GL_NONE,
                          GL_PRIMARY_COLOR_ARB, GL_NONE, GL_NONE);
    glAlphaFragmentOp2ZRV(GL_DOT3_ZRV, kReg0, GL_SATURATE_BIT_ZRV, kReg1, GL_NONE, GL_NONE, GL_PRIMARY_COLOR_ARB,
                          GL_NONE, GL_NONE);
  });
  // Bit 20 of the alpha's destination word (0x100000) makes it take the colour's dot product, so
  // the alpha's argument word stays zero.
  EXPECT_THAT(Block(0), ElementsAre(0x4000008C, 0x11000, 0, 0x111000));
}

TEST_F(Combiner, ConstantsGoToTheEnvironmentColours) {
  const GLfloat red[] = {1, 0, 0, 1};
  const GLfloat half[] = {0, 0, 1, 0.5f};
  // This constant is set outside any shader and belongs to the context, while the one set between
  // begin and end belongs to the shader. The program below needs both at once.
  glSetFragmentShaderConstantZRV(GL_CON_1_ZRV, half);
  UseShader([&] {
    glSetFragmentShaderConstantZRV(GL_CON_0_ZRV, red);
    glColorFragmentOp2ZRV(GL_MUL_ZRV, kReg0, GL_NONE, GL_SATURATE_BIT_ZRV, GL_CON_0_ZRV, GL_NONE, GL_NONE, GL_CON_1_ZRV,
                          GL_NONE, GL_NONE);
  });
  EXPECT_EQ(CardRegister(0x71A), 0xFFFF0000u) << "the shader's own";
  // Colours are packed as alpha, red, green, blue with eight bits each; an alpha of 0.5 is 127.5
  // of 255 and rounds up to 0x80.
  EXPECT_EQ(CardRegister(0x720), 0x800000FFu) << "the context's";
  // 0x348 is 8 | 26 << 5. Code 8 reads the constant whose index is in the low bits of the
  // destination word, here 0, and code 26 a second one whose index starts at bit 4, here 1, hence
  // 0x11010.
  EXPECT_THAT(Block(0), ElementsAre(0x348, 0x11010, 0, 0));
}

// A shader that samples with three coordinates gives the unit a volume's lookup; without the shader the unit, which
// has no texture of its own, takes two again.
TEST_F(Combiner, LeavingAShaderTakesBackTheUnitsThirdCoordinate) {
  BindTexture(GL_TEXTURE0_ARB, GL_MODULATE);
  UseShader([] {
    glSampleMapZRV(kReg1, GL_TEXTURE1_ARB, GL_SWIZZLE_STR_ZRV);
    glColorFragmentOp2ZRV(GL_MUL_ZRV, kReg0, GL_NONE, GL_SATURATE_BIT_ZRV, kReg1, GL_NONE, GL_NONE,
                          GL_PRIMARY_COLOR_ARB, GL_NONE, GL_NONE);
  });
  // Each unit has a two-bit field from bit 16 upwards, so unit 1's is at bit 18; 1 stands for
  // three components.
  EXPECT_EQ(CardRegister(0x714) >> 18 & 3, 1u);
  glDisable(GL_FRAGMENT_SHADER_ZRV);
  Settle();
  // The mask spans the two-bit fields of six units, so no unit may keep a third coordinate.
  EXPECT_EQ(CardRegister(0x714) & 0x0FFF0000, 0u);
}

// A combined environment's functions as one stage: A x B + C, C x B + (1 - C) x A, or the dot product of A and B.
TEST_F(Combiner, EachCombineFunctionIsOneStageOfItsSourcesAndOperands) {
  // The third operand varies because only the functions with three arguments use it. Interpolation
  // is the one function that reorders its arguments: GL defines it as first x third + second x (1
  // - third), and the stage as C x B + (1 - C) x A, so the texture goes to B (10 << 5) and the
  // previous colour to A (4).
  struct Case {
    GLenum function;
    GLenum thirdOperand;
    uint32_t colorA;
  };
  // Sources: the texture (10), the previous colour, which is the primary colour (4) in the first stage, and the
  // constant (8); its alpha is the odd code.
  const Case cases[] = {
      {GL_REPLACE, GL_SRC_ALPHA, 10 << 10},
      {GL_MODULATE, GL_SRC_ALPHA, 10 | 4 << 5},
      {GL_ADD, GL_SRC_ALPHA, 10 | 0x100000 | 4 << 10},                     // B is one: zero, complemented.
      {GL_ADD_SIGNED, GL_SRC_ALPHA, 10 | 0x100000 | 4 << 10 | 0x2000000},  // C biased.
      {GL_SUBTRACT, GL_SRC_ALPHA, 10 | 0x100000 | 4 << 10 | 0x8000000},    // C negated.
      {GL_INTERPOLATE, GL_SRC_ALPHA, 0x30000000 | 4 | 10 << 5 | 9 << 10},
      {GL_INTERPOLATE, GL_ONE_MINUS_SRC_ALPHA, 0x30000000 | 4 | 10 << 5 | 9 << 10 | 0x1000000},
      {GL_MODULATE_ADD_ZRV, GL_SRC_ALPHA, 10 | 9 << 5 | 4 << 10},
      {GL_DOT3_RGB, GL_SRC_ALPHA, 0x40000000 | 10 | 0x60000 | 4 << 5 | 0x600000},  // Both signed: biased, doubled.
  };
  BindTexture(GL_TEXTURE0_ARB, GL_COMBINE);
  // The sources are set once and hold for every case; the loop changes just the function and the
  // third operand.
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PREVIOUS);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, GL_CONSTANT);
  for (const Case& each : cases) {
    SCOPED_TRACE(each.function);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, each.function);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, each.thirdOperand);
    Settle();
    EXPECT_EQ(Block(0)[0], each.colorA);
    EXPECT_EQ(Block(0)[1], 0x11000u) << "to register 0, saturated, with unit 0's colour as its constant";
  }

  // The default alpha function modulates the texture's alpha with the previous one, both read through even codes;
  // a scale of two is the destination's.
  glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 2.0f);
  // GL_DOT3_RGBA overrides the alpha function, which shows as the 0x100000 bit and an empty alpha
  // argument word. The 0x100 is the alpha scale of two, and the colour's destination stays
  // unscaled.
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGBA);
  Settle();
  EXPECT_THAT(Block(0), ElementsAre(0x4066008A, 0x11000, 0, 0x111100))
      << "the alpha takes the dot product, under its own scale";
  // Leaving the dot product must bring back the alpha's own arguments and drop the 0x100000 bit,
  // while the scale remains.
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
  Settle();
  EXPECT_EQ(Block(0)[2], 10u | 4u << 5);
  EXPECT_EQ(Block(0)[3], 0x11100u);
}

TEST_F(Combiner, ALaterCombinedStageReadsThePreviousResultAndTheTexturesOfOtherUnits) {
  BindTexture(GL_TEXTURE0_ARB, GL_MODULATE);
  BindTexture(GL_TEXTURE1_ARB, GL_COMBINE);
  // glTexEnv acts on the active unit, and BindTexture has switched back to unit 0, so unit 1 must
  // be selected before its environment is changed.
  glActiveTextureARB(GL_TEXTURE1_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_ONE_MINUS_SRC_COLOR);
  glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 4.0f);
  glActiveTextureARB(GL_TEXTURE0_ARB);
  Settle();
  EXPECT_EQ(Block(1)[0], 10u | 12u << 5 | 0x100000) << "register 0, then unit 1's texture complemented";
  // 0x200 is the scale of four, and the 1 in the lowest bits selects unit 1's environment colour
  // as the stage's constant.
  EXPECT_EQ(Block(1)[1], 0x11201u) << "times four, with unit 1's colour";
  EXPECT_EQ(CardRegister(0x70E) & 0x7F830, 0x3030u);
}

TEST_F(Combiner, ABumpEnvironmentNamesItsUnitAndTarget) {
  BindTexture(GL_TEXTURE0_ARB, GL_COMBINE);
  BindTexture(GL_TEXTURE1_ARB, GL_REPLACE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_BUMP_ENVMAP_ZRV);
  glTexEnvi(GL_TEXTURE_ENV, GL_BUMP_TARGET_ZRV, GL_TEXTURE1_ARB);
  Settle();
  // The mask has one bit per unit with a bump environment, here unit 0. The pair beside it names
  // that unit and then its target.
  EXPECT_EQ(Layer().bumpEnvironmentMask, 1u);
  EXPECT_THAT(Layer().bumpUnits, ElementsAre(0u, 1u));
  EXPECT_TRUE(CardRegister(0x70E) & 0x80000) << "two passes";
  EXPECT_EQ(Block(0)[0], 4u << 10) << "its own stage passes the colour on";
  EXPECT_NE(CardRegister(0xB3C), 0u) << "the rotation";

  // Going back to an ordinary function has to withdraw the first pass as well, or the card would
  // go on moving unit 1's coordinates.
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
  Settle();
  EXPECT_EQ(Layer().bumpEnvironmentMask, 0u);
  EXPECT_FALSE(CardRegister(0x70E) & 0x80000);
}

// The combined environment's set-up names the two units; unit 0's offsets, rotated, move unit 1's coordinates. Each
// row of the rotation gives an offset in blue (operation 7 on constant 8 or 9 and unit 0's texel), which q scales on
// its way into s or t (operation 0: blue times alpha plus red or green), so that the coordinates stay homogeneous.
TEST_F(Combiner, TheBumpEnvironmentIsAFirstPassOfFourStages) {
  // The layer's fields are written directly, with no texture or environment set through GL, so the
  // update, the emission and the finish are called by hand, in that order, before the registers
  // are read.
  Layer().bumpEnvironmentMask = 1;
  Layer().bumpUnits = {0, 1};
  G2UpdateTextureEnvironment(*ctx);
  ctx->layerValidation->EmitDirtyState(*ctx);
  glFinish();
  EXPECT_TRUE(CardRegister(0x70E) & 0x80000) << "two passes";
  EXPECT_EQ(CardRegister(0xB31), 0xF083u) << "four stages, units 0 and 1 routed, register 1 handed on";
  // 0x148 is 8 | 10 << 5, the constant and unit 0's texel. In 0x620008 the 2 selects register 1,
  // the 6 above it blue (3 is red and 5 green), and the low 8 the constant's index. The saturate
  // bit 0x1000 is clear in all four stages, since a clamp would lose negative offsets.
  EXPECT_THAT(Block(8), ElementsAre(0x70000148, 0x620008, 0, 0)) << "register 1's blue";
  // 0x31AC is 12 | 13 << 5 | 12 << 10: register 1, its alpha, and register 1 again as the addend.
  EXPECT_THAT(Block(9), ElementsAre(0x31AC, 0x4C320000, 0, 0)) << "register 1's red";
  EXPECT_THAT(Block(10), ElementsAre(0x70000148, 0x620009, 0, 0)) << "register 1's blue";
  EXPECT_THAT(Block(11), ElementsAre(0x31AC, 0x8C520000, 0, 0)) << "register 1's green";
  EXPECT_EQ(CardRegister(0xB07), 0x6u) << "unit 0 samples, projectively";
  EXPECT_EQ(CardRegister(0xB0F), 0x3000017u) << "unit 1 passes its coordinates on";
}

// Coordinates routed through a first pass: unit 1 passes them on, unit 0 samples with them in the second.
TEST_F(Combiner, ATwoPassShaderRoutesItsUnitsThroughTheFirstPass) {
  BindTexture(GL_TEXTURE0_ARB, GL_MODULATE);
  BindTexture(GL_TEXTURE1_ARB, GL_MODULATE);
  UseShader([] {
    glPassTexCoordZRV(kReg1, GL_TEXTURE1_ARB, GL_SWIZZLE_STQ_ZRV);
    glColorFragmentOp1ZRV(GL_MOV_ZRV, kReg1, GL_NONE, GL_SATURATE_BIT_ZRV, kReg1, GL_NONE, GL_NONE);
    // Sampling after an arithmetic instruction starts the second pass, and the coordinates come
    // from register 1 as the first pass left it.
    glSampleMapZRV(kReg0, kReg1, GL_SWIZZLE_STR_ZRV);
    glColorFragmentOp1ZRV(GL_MOV_ZRV, kReg0, GL_NONE, GL_SATURATE_BIT_ZRV, kReg0, GL_NONE, GL_NONE);
  });
  EXPECT_TRUE(CardRegister(0x70E) & 0x80000) << "two passes";
  EXPECT_THAT(Block(8), ElementsAre(0x3000, 0x21000, 0, 0)) << "the first pass moves register 1 into itself";
  EXPECT_THAT(Block(0), ElementsAre(0x2800, 0x11000, 0, 0));
  // Bits 12 and up enable the first pass's stages, bits 6 and up name the registers it writes, and
  // the low bits the units it routes.
  EXPECT_EQ(CardRegister(0xB31), 0x1000u | 1u << 7 | 1u << 1) << "one first-pass stage, writing register 1";
  EXPECT_EQ(CardRegister(0xB0F) & 0xFF, 0x15u) << "unit 1 passes its own coordinates, s, t and q";
}

// With the sample optimisation, lookups and coordinate passes whose register nothing reads are left out: the units
// that the last pass samples (0x70E) and those that the first pass routes (0xB31).
struct SampleCase {
  const char* name;
  void (*body)();
  uint32_t sampled, routed;                    // as recorded
  uint32_t optimizedSampled, optimizedRouted;  // with the optimisation
};

constexpr GLenum kReg2 = GL_REG_2_ZRV, kCon0 = GL_CON_0_ZRV;

// With alpha set, nothing of the register's former content is left; without it the alpha half
// survives.
void MoveConstantInto(GLenum reg, bool alpha) {
  glColorFragmentOp1ZRV(GL_MOV_ZRV, reg, GL_NONE, GL_NONE, kCon0, GL_NONE, GL_NONE);
  if (alpha) glAlphaFragmentOp1ZRV(GL_MOV_ZRV, reg, GL_NONE, kCon0, GL_NONE, GL_NONE);
}
// Reads register 0 whatever the argument, so a lookup into register 0 stays needed in the shaders
// that end with this.
void ModulateOutputBy(GLenum reg) {
  glColorFragmentOp2ZRV(GL_MUL_ZRV, kReg0, GL_NONE, GL_SATURATE_BIT_ZRV, kReg0, GL_NONE, GL_NONE, reg, GL_NONE,
                        GL_NONE);
}

const SampleCase kSampleCases[] = {
    {"a register that is never read",
     [] {
       glSampleMapZRV(kReg0, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
       glSampleMapZRV(kReg1, GL_TEXTURE1_ARB, GL_SWIZZLE_STR_ZRV);
       ModulateOutputBy(kReg0);
     },
     0x3, 0, 0x1, 0},
    {"a register overwritten before it is read",
     [] {
       glSampleMapZRV(kReg0, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
       glSampleMapZRV(kReg1, GL_TEXTURE1_ARB, GL_SWIZZLE_STR_ZRV);
       MoveConstantInto(kReg1, true);
       ModulateOutputBy(kReg1);
     },
     0x3, 0, 0x1, 0},
    {"a register whose alpha is still the texture's",
     [] {
       glSampleMapZRV(kReg0, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
       glSampleMapZRV(kReg1, GL_TEXTURE1_ARB, GL_SWIZZLE_STR_ZRV);
       // Only the colour is replaced, and although the final instruction reads just the colour,
       // unit 1 is expected to stay: a half overwritten register still counts as holding the
       // texture.
       MoveConstantInto(kReg1, false);
       ModulateOutputBy(kReg1);
     },
     0x3, 0, 0x3, 0},
    {"a register read by the instruction that overwrites it",
     [] {
       glSampleMapZRV(kReg0, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
       glSampleMapZRV(kReg1, GL_TEXTURE1_ARB, GL_SWIZZLE_STR_ZRV);
       // The multiplication reads register 1 before it writes it, so the lookup is needed even
       // though both halves are overwritten before the final instruction.
       glColorFragmentOp2ZRV(GL_MUL_ZRV, kReg1, GL_NONE, GL_NONE, kReg1, GL_NONE, GL_NONE, kCon0, GL_NONE, GL_NONE);
       glAlphaFragmentOp1ZRV(GL_MOV_ZRV, kReg1, GL_NONE, kCon0, GL_NONE, GL_NONE);
       ModulateOutputBy(kReg1);
     },
     0x3, 0, 0x3, 0},
    {"a first-pass lookup that the second pass never reads",
     [] {
       glSampleMapZRV(kReg1, GL_TEXTURE1_ARB, GL_SWIZZLE_STR_ZRV);
       // This move does nothing for the result. It is the arithmetic instruction that ends the
       // first pass, so that the next lookup falls into the second.
       MoveConstantInto(kReg2, true);
       glSampleMapZRV(kReg0, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
       ModulateOutputBy(kReg0);
     },
     0x1, 0x2, 0x1, 0},
    {"a first-pass coordinate pass that a second-pass lookup reads",
     [] {
       glPassTexCoordZRV(kReg1, GL_TEXTURE1_ARB, GL_SWIZZLE_STR_ZRV);
       MoveConstantInto(kReg2, true);
       glSampleMapZRV(kReg0, kReg1, GL_SWIZZLE_STR_ZRV);
       ModulateOutputBy(kReg0);
     },
     0x1, 0x2, 0x1, 0},
    {"a first-pass lookup that the second pass reads beside a lookup of its own",
     [] {
       glSampleMapZRV(kReg1, GL_TEXTURE1_ARB, GL_SWIZZLE_STR_ZRV);
       MoveConstantInto(kReg2, true);
       glSampleMapZRV(kReg0, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
       // Register 1 crosses from the first pass into the second here, so unit 1 must stay routed
       // even with the optimisation.
       ModulateOutputBy(kReg1);
     },
     0x1, 0x2, 0x1, 0x2},
};

class SampleOptimization : public Combiner, public ::testing::WithParamInterface<std::tuple<SampleCase, bool>> {
 protected:
  // The setting is written between Start and Open, so that it is already in place when the context
  // is opened.
  void SetUp() override {
    Start();
    SetSetting(setting::kSampleOptimization.name, std::get<1>(GetParam()) ? 1 : 0);
    Open();
  }
};

TEST_P(SampleOptimization, LeavesOutWhatNothingReads) {
  const auto& [c, optimized] = GetParam();
  // Unit 2 has an enabled texture too, but no shader samples it and no expected mask contains 0x4:
  // with a shader enabled, its own lookups decide which units sample.
  for (const GLenum unit : {GL_TEXTURE0_ARB, GL_TEXTURE1_ARB, GL_TEXTURE2_ARB}) BindTexture(unit, GL_MODULATE);
  UseShader(c.body);
  ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  EXPECT_EQ(CardRegister(0x70E) >> 4 & 0x3F, optimized ? c.optimizedSampled : c.sampled) << c.name;
  EXPECT_EQ(CardRegister(0xB31) & 0x3F, optimized ? c.optimizedRouted : c.routed) << c.name;
}

// Every shader runs with the optimisation off and on, so the masks as recorded are checked as well
// as the reduced ones.
INSTANTIATE_TEST_SUITE_P(Cases, SampleOptimization,
                         ::testing::Combine(::testing::ValuesIn(kSampleCases), ::testing::Bool()));

}  // namespace
}  // namespace zrv::test
