// Fragment-shader operations encoded into pixel-shader slots, run on the slot evaluator and compared with what the
// operations mean.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "opengl/layers/g3/programs/fragment_shader_slots.h"
#include "tests/opengl/layers/g3/fragment_shader_meaning.h"
#include "tests/support/pixel_alu.h"

namespace zrv::gl {
namespace {

using namespace fs_meaning;
using test::PixelAlu;

// Tighter than in the compiler's test: the evaluator's constants are set here directly as floats
// and do not pass through the 24-bit format.
constexpr float kTolerance = 2e-5f;

PixelAlu::Words WordsOf(const PixelShaderRecord& record) {
  return {record.rgbAddr, record.alphaAddr, record.rgbInst, record.alphaInst};
}

// Registers as a fragment finds them: the scratch registers hold values that no result may depend on.
Registers RandomRegisters(std::mt19937& random) {
  // The range goes below 0 and above 1, so negation, saturation and complements give results that
  // differ from the plain value.
  std::uniform_real_distribution<float> value(-1.5f, 1.5f);
  Registers regs{};
  for (uint32_t r = 0; r < 16; ++r) {
    for (float& c : regs[r]) c = value(random);
  }
  // Scratch registers 16 to 31 start at 1016 to 1031. A slot that reads a scratch register before
  // an earlier slot has written it gives a result far outside the tolerance.
  for (uint32_t r = 16; r < 32; ++r) regs[r].fill(1000.0f + static_cast<float>(r));
  regs[32].fill(2.0f);
  for (uint32_t r = 33; r < 64; ++r) {
    for (float& c : regs[r]) c = value(random);
  }
  return regs;
}

// Encodes the pair and answers the number of slots taken, after checking the code on several fragments.
uint32_t EncodeAndCompare(const Instruction* color, const Instruction* alpha, const std::string& what) {
  SCOPED_TRACE(what);
  PixelShaderRecord record;
  // Has to be set before encoding, since the address of a constant argument depends on it.
  record.paramBase = kParamBase;
  // Encoding starts at slot 0, so the index just past the last slot is also the number of slots
  // taken.
  const uint32_t end = G3EncodeFragmentShaderSlot(record, 0, color, alpha);
  std::mt19937 random(7);
  for (int fragment = 0; fragment < 6; ++fragment) {
    PixelAlu alu;
    alu.registers = RandomRegisters(random);
    // Copied before the code runs, so that Apply and the evaluator start from the same registers.
    // Apply gets both halves in one call, which makes them read their arguments before either
    // result is seen.
    Registers expected = alu.registers;
    Apply(expected, color, alpha);
    alu.Run(WordsOf(record), 0, end);
    // Compares all sixteen registers below the scratch range, not just the destinations, so a
    // write to a register or component that the operations do not name also fails. Scratch
    // registers are left out because the encoder may use them freely.
    for (uint32_t r = 0; r < 16; ++r) {
      for (uint32_t c = 0; c < 4; ++c) {
        EXPECT_NEAR(alu.registers[r][c], expected[r][c], kTolerance) << "register " << r << " component " << c;
      }
    }
    // Choosing which slot writes the fragment's colour is left to the compiler, so an output
    // written here would come from the encoder alone and is an error.
    for (const auto& output : alu.colorOutputs) {
      for (const auto& channel : output) EXPECT_FALSE(channel.has_value()) << "the encoder marks no output";
    }
  }
  return end;
}

// Lets a test pass operations by value, with std::nullopt for a missing alpha half. The pointers
// refer to the caller's arguments and are used within this call.
uint32_t EncodeAndCompare(const Instruction& color, const std::optional<Instruction>& alpha, const std::string& what) {
  return EncodeAndCompare(&color, alpha ? &*alpha : nullptr, what);
}

TEST(FragmentShaderSlots, EveryArgumentModifierOnEverySourceAndReplicate) {
  const GLenum sources[] = {GL_REG_2_ZRV, GL_CON_1_ZRV, GL_PRIMARY_COLOR_ARB, GL_ZERO, GL_ONE};
  const GLenum replicates[] = {GL_NONE, GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
  for (GLenum source : sources) {
    for (GLenum replicate : replicates) {
      // Counts through all combinations of the four modifier bits. With five sources and five
      // replicates that makes 400 arguments, each encoded in six ways below.
      for (GLbitfield modifier = 0; modifier < 16; ++modifier) {
        const Argument a = Arg(source, replicate, modifier);
        const std::string what = "source " + std::to_string(source) + " replicate " + std::to_string(replicate) +
                                 " modifier " + std::to_string(modifier);
        const Instruction moveColor = Op(GL_MOV_ZRV, GL_REG_3_ZRV, {a});
        const Instruction moveAlpha = Op(GL_MOV_ZRV, GL_REG_4_ZRV, {a});
        EncodeAndCompare(moveColor, moveAlpha, what + " moved");
        // Each half is also encoded without the other, because a lone half may use the address
        // word that its partner would otherwise need.
        EncodeAndCompare(&moveColor, nullptr, what + " colour alone");
        EncodeAndCompare(nullptr, &moveAlpha, what + " alpha alone");
        // In each operand position, and as the second argument that a pre-subtract may swap into the first.
        const Argument other = Arg(GL_REG_1_ZRV);
        EncodeAndCompare(Op(GL_MAD_ZRV, GL_REG_5_ZRV, {other, other, a}),
                         Op(GL_MAD_ZRV, GL_REG_5_ZRV, {a, other, other}), what + " in MAD");
        // Subtraction is not commutative: if the encoder exchanges the arguments to bring one to
        // the pre-subtract, it has to make up for it in the signs.
        EncodeAndCompare(Op(GL_SUB_ZRV, GL_REG_0_ZRV, {other, a}), Op(GL_SUB_ZRV, GL_REG_1_ZRV, {other, a}),
                         what + " subtracted");
        // The destination is also one of the sources, so when the argument is register 2 the
        // colour result overwrites what the alpha half still has to read in its original form.
        EncodeAndCompare(Op(GL_LERP_ZRV, GL_REG_2_ZRV, {a, other, Arg(GL_REG_3_ZRV)}),
                         Op(GL_LERP_ZRV, GL_REG_2_ZRV, {other, a, Arg(GL_CON_0_ZRV)}), what + " interpolated");
      }
    }
  }
}

TEST(FragmentShaderSlots, OperationsDestinationsAndScales) {
  const Argument r1 = Arg(GL_REG_1_ZRV), r2 = Arg(GL_REG_2_ZRV, GL_NONE, GL_COMP_BIT_ZRV),
                 r3 = Arg(GL_REG_3_ZRV, GL_BLUE), c2 = Arg(GL_CON_2_ZRV, GL_NONE, GL_BIAS_BIT_ZRV);
  const GLenum ops[] = {GL_MOV_ZRV, GL_ADD_ZRV,  GL_MUL_ZRV, GL_SUB_ZRV,
                        GL_MAD_ZRV, GL_LERP_ZRV, GL_CND_ZRV, GL_CND0_ZRV};
  // Scales up and down, two of them with saturation, which comes after the scale: 0.3 times 4 is
  // 1.2 and saturates to 1.
  const GLbitfield modifiers[] = {0,
                                  GL_2X_BIT_ZRV,
                                  GL_4X_BIT_ZRV | GL_SATURATE_BIT_ZRV,
                                  GL_8X_BIT_ZRV,
                                  GL_HALF_BIT_ZRV,
                                  GL_QUARTER_BIT_ZRV | GL_SATURATE_BIT_ZRV,
                                  GL_EIGHTH_BIT_ZRV};
  // A mask of 0 writes red, green and blue alike. With the other two, the components left out must
  // keep their earlier values, which the comparison of whole registers checks.
  const GLbitfield masks[] = {0, GL_RED_BIT_ZRV, GL_GREEN_BIT_ZRV | GL_BLUE_BIT_ZRV};
  for (GLenum op : ops) {
    for (GLbitfield modifier : modifiers) {
      for (GLbitfield mask : masks) {
        const std::string what =
            "op " + std::to_string(op) + " modifier " + std::to_string(modifier) + " mask " + std::to_string(mask);
        // The halves get different arguments, with a complement, a bias and a replicate among
        // them, so the encoder must fit two unlike sets of operands into shared slots.
        EncodeAndCompare(Op(op, GL_REG_4_ZRV, {r2, r1, r3}, mask, modifier),
                         Op(op, GL_REG_5_ZRV, {c2, r3, r1}, 0, modifier), what);
      }
    }
  }
}

TEST(FragmentShaderSlots, DotProductsShareTheirOperands) {
  const Argument a = Arg(GL_REG_1_ZRV, GL_NONE, GL_COMP_BIT_ZRV), b = Arg(GL_REG_2_ZRV, GL_NONE, GL_BIAS_BIT_ZRV);
  const Argument alphaRep = Arg(GL_CON_3_ZRV, GL_ALPHA), green = Arg(GL_REG_3_ZRV, GL_GREEN, GL_NEGATE_BIT_ZRV);
  const Argument one = Arg(GL_ONE, GL_NONE, GL_2X_BIT_ZRV), blue = Arg(GL_REG_4_ZRV, GL_BLUE);
  struct Case {
    GLenum op;
    Argument first, second, third;
    bool withAlpha;
  };
  // Replicates and a constant one are mixed into the operands because the two halves of a dot
  // product share them. The last argument counts for DOT2_ADD, where it is the addend, and stays
  // empty for the others.
  const Case cases[] = {
      {GL_DOT3_ZRV, a, b, {}, true},           {GL_DOT3_ZRV, alphaRep, green, {}, true},
      {GL_DOT4_ZRV, a, b, {}, true},           {GL_DOT4_ZRV, green, alphaRep, {}, true},
      {GL_DOT4_ZRV, one, b, {}, true},         {GL_DOT4_ZRV, a, alphaRep, {}, false},
      {GL_DOT2_ADD_ZRV, a, green, blue, true}, {GL_DOT2_ADD_ZRV, alphaRep, one, blue, true},
      {GL_DOT3_ZRV, b, a, {}, false},          {GL_DOT2_ADD_ZRV, b, a, blue, false},
  };
  // The alpha operation keeps its own destination and modifier.
  for (const Case& c : cases) {
    // The shared product is scaled separately in each half: 0.6 gives 0.3 in the colour register,
    // while the alpha register gets 1.2 saturated to 1.
    const Instruction color = Op(c.op, GL_REG_5_ZRV, {c.first, c.second, c.third}, 0, GL_HALF_BIT_ZRV);
    const std::optional<Instruction> alpha = c.withAlpha
                                                 ? std::optional(Op(c.op, GL_REG_4_ZRV, {c.first, c.second, c.third}, 0,
                                                                    GL_2X_BIT_ZRV | GL_SATURATE_BIT_ZRV))
                                                 : std::nullopt;
    EncodeAndCompare(color, alpha, "op " + std::to_string(c.op) + (c.withAlpha ? " with alpha" : " alone"));
  }
}

// The colour half reads w and the alpha half x, y or z of other registers in the same operands, and the colour result
// overwrites what the alpha operation reads.
TEST(FragmentShaderSlots, CrossReplicatesSplitTheSlotAndProtectWhatTheColourOverwrites) {
  // With 0.5 in the alpha of register 1 and 0.8 in the red of register 3, this writes 0.4 to the
  // red of register 2. The alpha operation must add the red that was there before, so it is copied
  // to a scratch register ahead of the colour slot.
  const Instruction color = Op(GL_MUL_ZRV, GL_REG_2_ZRV, {Arg(GL_REG_1_ZRV, GL_ALPHA), Arg(GL_REG_3_ZRV)});
  const Instruction alpha =
      Op(GL_ADD_ZRV, GL_REG_4_ZRV, {Arg(GL_REG_2_ZRV, GL_RED), Arg(GL_REG_5_ZRV, GL_GREEN, GL_BIAS_BIT_ZRV)});
  EXPECT_EQ(EncodeAndCompare(color, alpha, "protected"), 4u);  // a fix-up, the copy, the colour and the alpha

  // The weight is an alpha replicate used by the colour half. With no alpha operation the alpha
  // word is free to fetch it, so no extra slot is needed.
  const Instruction lerp =
      Op(GL_LERP_ZRV, GL_REG_0_ZRV, {Arg(GL_REG_1_ZRV, GL_ALPHA), Arg(GL_REG_2_ZRV), Arg(GL_REG_3_ZRV)});
  EXPECT_EQ(EncodeAndCompare(lerp, std::nullopt, "colour alone, through the alpha word"), 1u);
  const Instruction alphaLerp =
      Op(GL_LERP_ZRV, GL_REG_0_ZRV, {Arg(GL_REG_1_ZRV, GL_BLUE), Arg(GL_REG_2_ZRV), Arg(GL_REG_3_ZRV)});
  EXPECT_EQ(EncodeAndCompare(nullptr, &alphaLerp, "alpha alone, through the RGB word"), 1u);
  // Each interpolation alone borrows the other half's word, so together they cannot share a slot
  // and take one each.
  EXPECT_EQ(EncodeAndCompare(lerp, alphaLerp, "both"), 2u);
}

TEST(FragmentShaderSlots, ArgumentsTakeThePresubtractOrAFixUpSlot) {
  namespace inst = pixel_inst;
  // One record serves all the checks below. Encoding again from slot 0 replaces the words of the
  // check before, so each set of expectations must stay directly behind its own encoding.
  PixelShaderRecord record;
  record.paramBase = kParamBase;

  // 1 - r1 through P, r2 plain: one slot.
  Instruction add = Op(GL_ADD_ZRV, GL_REG_0_ZRV, {Arg(GL_REG_1_ZRV, GL_NONE, GL_COMP_BIT_ZRV), Arg(GL_REG_2_ZRV)});
  EXPECT_EQ(G3EncodeFragmentShaderSlot(record, 0, &add, nullptr), 1u);
  EXPECT_EQ(inst::PresubOp::Get(record.rgbInst[0]), inst::Presub::kOneMinus0);
  EXPECT_EQ(inst::ArgASel::Get(record.rgbInst[0]), pixel_rgb_sel::kPresubXyz);
  // Shader register n is hardware register 10 + n, so 11 is register 1, the source from which P is
  // formed.
  EXPECT_EQ(pixel_addr::Src0::Get(record.rgbAddr[0]), 11u);

  // 2 r2 - 1 is the second argument: the two change places, and P = 1 - 2 r2 is read negated.
  Instruction mul =
      Op(GL_MUL_ZRV, GL_REG_0_ZRV, {Arg(GL_REG_1_ZRV), Arg(GL_REG_2_ZRV, GL_NONE, GL_BIAS_BIT_ZRV | GL_2X_BIT_ZRV)});
  // With 0.75 in register 2, P is 1 - 1.5 = -0.5, and negated it gives 0.5, which is 2 * 0.75 - 1.
  // The exchange is allowed because a product does not depend on the order of its factors.
  EXPECT_EQ(G3EncodeFragmentShaderSlot(record, 0, &mul, nullptr), 1u);
  EXPECT_EQ(inst::PresubOp::Get(record.rgbInst[0]), inst::Presub::kOneMinusTwice0);
  EXPECT_EQ(inst::ArgAMod::Get(record.rgbInst[0]), inst::Modifier::kNegate);
  EXPECT_EQ(pixel_addr::Src0::Get(record.rgbAddr[0]), 12u);
  EXPECT_EQ(pixel_addr::Src1::Get(record.rgbAddr[0]), 11u);

  // x - 0.5 alone has no pre-subtract form: a fix-up into scratch 18 first.
  Instruction bias = Op(GL_MOV_ZRV, GL_REG_0_ZRV, {Arg(GL_REG_0_ZRV, GL_NONE, GL_BIAS_BIT_ZRV)});
  // The first slot writes the biased value to scratch and the second moves it on, so the scratch
  // register appears as destination of one and source of the other.
  EXPECT_EQ(G3EncodeFragmentShaderSlot(record, 0, &bias, nullptr), 2u);
  EXPECT_EQ(pixel_addr::Dest::Get(record.rgbAddr[0]), kFsFixupScratch);
  EXPECT_EQ(pixel_addr::Src0::Get(record.rgbAddr[1]), kFsFixupScratch);

  // 1 with its complement is 0, a constant select.
  Instruction zero = Op(GL_MOV_ZRV, GL_REG_0_ZRV, {Arg(GL_ZERO, GL_NONE, GL_COMP_BIT_ZRV)});
  // The return value is the next free slot, not a count: one slot written at 5 gives 6. The
  // complement of zero is one, which the argument select supplies without reading a register.
  EXPECT_EQ(G3EncodeFragmentShaderSlot(record, 5, &zero, nullptr), 6u);
  EXPECT_EQ(inst::ArgASel::Get(record.rgbInst[5]), pixel_rgb_sel::kOne);

  // A plain interpolation takes one slot: P = a2 - a3.
  Instruction lerp = Op(GL_LERP_ZRV, GL_REG_1_ZRV, {Arg(GL_REG_2_ZRV), Arg(GL_REG_3_ZRV), Arg(GL_CON_0_ZRV)});
  // a1 * a2 + (1 - a1) * a3 is rewritten as a1 * (a2 - a3) + a3, which is one multiply-add once P
  // holds the difference. Weights and values of 0.25, 0.8 and 0.4 give 0.25 * 0.4 + 0.4 = 0.5.
  EXPECT_EQ(G3EncodeFragmentShaderSlot(record, 0, &lerp, nullptr), 1u);
  EXPECT_EQ(inst::PresubOp::Get(record.rgbInst[0]), inst::Presub::kOneMinus0Of1);

  // A colour and an alpha DOT3 share one slot; each half writes its own register.
  Instruction dot = Op(GL_DOT3_ZRV, GL_REG_2_ZRV, {Arg(GL_REG_1_ZRV), Arg(GL_REG_3_ZRV)});
  Instruction alphaDot = Op(GL_DOT3_ZRV, GL_REG_4_ZRV, {Arg(GL_REG_1_ZRV), Arg(GL_REG_3_ZRV)});
  EXPECT_EQ(G3EncodeFragmentShaderSlot(record, 0, &dot, &alphaDot), 1u);
  EXPECT_EQ(pixel_addr::Dest::Get(record.rgbAddr[0]), 12u);
  EXPECT_EQ(pixel_addr::Dest::Get(record.alphaAddr[0]), 14u);
  // The alpha half computes nothing of its own here; its operation takes over the dot product
  // formed from the colour operands.
  EXPECT_EQ(inst::Operation::Get(record.alphaInst[0]), uint32_t(PixelAlphaOp::kDp));
}

TEST(FragmentShaderSlots, AnEncodingThatRunsOutOfSlotsWritesNothingPastTheEnd) {
  PixelShaderRecord record;
  const Argument fixed = Arg(GL_REG_1_ZRV, GL_NONE, GL_BIAS_BIT_ZRV);
  const Instruction mad = Op(GL_MAD_ZRV, GL_REG_0_ZRV, {fixed, fixed, fixed});
  // Three fix-ups and the MAD need four slots, but one is left. The count still runs on,
  // (kPixelAluSlots - 1) + 4, so a caller detects the overflow by comparing the result with the
  // limit.
  EXPECT_EQ(G3EncodeFragmentShaderSlot(record, kPixelAluSlots - 1, &mad, nullptr), kPixelAluSlots + 3);
}

TEST(FragmentShaderSlots, CoordinateMovesAndRectangleScales) {
  struct Case {
    GLenum swizzle;
    uint32_t slots;
  };
  // A plain move fits one slot; a division needs the reciprocal first and the products after it.
  for (const Case& c : {Case{GL_SWIZZLE_STR_ZRV, 1}, Case{GL_SWIZZLE_STQ_ZRV, 1}, Case{GL_SWIZZLE_STR_DR_ZRV, 2},
                        Case{GL_SWIZZLE_STQ_DQ_ZRV, 2}}) {
    PixelShaderRecord record;
    EXPECT_EQ(G3EncodePassTexCoord(record, 2, 11, c.swizzle, 0), c.slots);
    PixelAlu alu;
    // The divisor is the third component, 4, for the q forms too: the routing has already put q in
    // that place. The 9 in w must have no influence on the result.
    alu.registers[2] = {0.5f, -3.0f, 4.0f, 9.0f};
    // The 7 in the fourth component has to survive, since a coordinate move writes three.
    alu.registers[11] = {7, 7, 7, 7};
    alu.Run(WordsOf(record), 0, c.slots);
    const bool divided = c.slots == 2;
    const PixelAlu::Vector expected =
        divided ? PixelAlu::Vector{0.125f, -0.75f, 0.25f, 7} : PixelAlu::Vector{0.5f, -3.0f, 4.0f, 7};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(alu.registers[11][i], expected[i]) << c.swizzle << " " << i;
    if (divided) {
      // The last slot writes x and y alone, so it leaves the third component as the first slot has
      // set it.
      EXPECT_EQ(pixel_rgb_addr::WriteMask::Get(record.rgbAddr[1]), 0x3u);
    }
  }

  // A divided move of a register onto itself divides a copy.
  for (const GLenum swizzle : {GL_SWIZZLE_STR_DR_ZRV, GL_SWIZZLE_STQ_DQ_ZRV}) {
    PixelShaderRecord record;
    // One slot more than between different registers: the reciprocal would overwrite the third
    // component in its own source, so the coordinates are copied first.
    EXPECT_EQ(G3EncodePassTexCoord(record, 11, 11, swizzle, 0), 3u);
    PixelAlu alu;
    alu.registers[11] = {0.5f, -3.0f, 4.0f, 9.0f};
    alu.Run(WordsOf(record), 0, 3);
    EXPECT_EQ(alu.registers[11], (PixelAlu::Vector{0.125f, -0.75f, 0.25f, 9.0f})) << swizzle;
  }

  PixelShaderRecord record;
  // Takes the source register, the destination, the index of the scale constant and the slot.
  // Constant 2 is register 34 in the evaluator, and one slot written at 4 returns 5.
  EXPECT_EQ(G3EncodeRectangleScale(record, 3, 22, 2, 4), 5u);
  PixelAlu alu;
  alu.registers[3] = {64, 32, 0.5f, 0.25f};
  // The scale for a texture of 128 by 16 texels: 64 / 128 = 0.5 and 32 / 16 = 2. The ones leave z
  // and w as they were, so a third component is still there for a later division.
  alu.registers[34] = {1.0f / 128, 1.0f / 16, 1, 1};
  alu.Run(WordsOf(record), 4, 5);
  EXPECT_EQ(alu.registers[22], (PixelAlu::Vector{0.5f, 2, 0.5f, 0.25f}));
}

}  // namespace
}  // namespace zrv::gl
