// Fragment-program instructions encoded into pixel-shader slots, run on the slot evaluator and compared with what
// the instructions mean.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "opengl/layers/g3/programs/macro_ops.h"
#include "tests/opengl/layers/g3/fragment_meaning.h"
#include "tests/support/pixel_alu.h"

namespace zrv::gl {
namespace {

using test::PixelAlu;
using Vector = PixelAlu::Vector;

constexpr FpSwizzle kXyzw{0, 1, 2, 3};
// The registers of an operation must stay apart: 12 for the result, 13, 14 and 40 for operands,
// and 32 to 34 for the driver constants. RunOp reports a change in any other register except the
// two scratch ones.
constexpr uint32_t kDest = 12;
constexpr std::array<uint32_t, 3> kSources{13, 14, 40};  // two temporaries and constant 8

float Single(uint32_t bits) { return std::bit_cast<float>(bits); }

// The driver constants that the expansions read, as the finalisation loads them.
void LoadDriverConstants(PixelAlu& alu) {
  // Constant registers begin at 32, so these are constants 0 to 2 and leave kSources[2], register
  // 40, free for test values. The numbers are given as bit patterns so that no decimal rounding
  // comes between them and the expansions.
  alu.registers[32] = {Single(0xBCAAAAAB), Single(0xBE000000), Single(0x3F800000), Single(0x42FFFFF3)};
  alu.registers[33] = {Single(0xB5D00D01), Single(0xB7B60B61), Single(0x3B2AAAAB), Single(0x39888889)};
  alu.registers[34] = {Single(0x3E22F983), Single(0xC0490FDB), Single(0x40C90FDB), 0};
}

PixelAlu::Words WordsOf(const PixelShaderRecord& record) {
  return {record.rgbAddr, record.alphaAddr, record.rgbInst, record.alphaInst};
}

// Components that the instruction leaves undefined.
uint32_t DefinedMask(FpOpcode opcode) {
  // PlainForm comes first so that a saturating opcode gets the same mask as its plain one. A
  // component whose bit is clear here is not compared with the expected value.
  switch (PlainForm(opcode)) {
    case FP_OP_XPD: return 0x7;
    case FP_OP_SCS: return 0x3;
    default: return 0xF;
  }
}

// These take single components, so the test replaces the variant's swizzles by xxxx for them while
// keeping its negation and write mask.
bool IsScalar(FpOpcode plain) {
  switch (plain) {
    case FP_OP_COS:
    case FP_OP_EX2:
    case FP_OP_LG2:
    case FP_OP_POW:
    case FP_OP_RCP:
    case FP_OP_RSQ:
    case FP_OP_SCS:
    case FP_OP_SIN: return true;
    default: return false;
  }
}

// Operand 0 of these must be positive after its negation.
bool NeedsPositiveOperand(FpOpcode plain) { return plain == FP_OP_LG2 || plain == FP_OP_POW || plain == FP_OP_RCP; }

// The caller multiplies this by the size of the expected value once that exceeds 1. An expected 50
// with 2e-5 may be off by 1e-3, while an expected 0.01 may still be off by 2e-5.
float Tolerance(FpOpcode plain) {
  switch (plain) {
    case FP_OP_SIN:
    case FP_OP_COS:
    case FP_OP_SCS: return 3e-3f;
    default: return 2e-5f;
  }
}

struct Variant {
  const char* name;
  std::array<FpSwizzle, 3> swizzles;
  std::array<bool, 3> negate;
  uint32_t writeMask;
};

// Swizzles that the compiler hands over without moving them first.
const Variant kVariants[] = {
    {"plain", {kXyzw, kXyzw, kXyzw}, {false, false, false}, 0xF},
    {"negated", {kXyzw, kXyzw, kXyzw}, {true, true, true}, 0xF},
    {"replicated", {FpSwizzle{1, 1, 1, 1}, FpSwizzle{3, 3, 3, 3}, FpSwizzle{2, 2, 2, 2}}, {false, true, false}, 0xF},
    {"rotated", {FpSwizzle{1, 2, 0, 3}, FpSwizzle{2, 0, 1, 0}, FpSwizzle{3, 2, 1, 2}}, {true, false, false}, 0xB},
    {"masked", {kXyzw, FpSwizzle{0, 0, 0, 0}, kXyzw}, {false, false, true}, 0x6},
    {"alpha only", {kXyzw, kXyzw, FpSwizzle{3, 3, 3, 3}}, {false, true, false}, 0x8},
    {"first only", {FpSwizzle{2, 2, 2, 2}, kXyzw, kXyzw}, {true, false, false}, 0x1},
};

// The record is a fixture member and keeps the words of earlier operations within a test. That
// does no harm to RunOp, which runs just the slots from `slot` up to the end that the encoder
// returned.
class MacroOps : public ::testing::Test {
 protected:
  // Encodes `op` at `slot`, runs what it wrote, and checks that nothing but its destination and the scratch changed.
  Vector RunOp(const MacroOp& op, const std::array<Vector, 3>& values, uint32_t slot = 5) {
    PixelAlu alu;
    LoadDriverConstants(alu);
    // An operation with fewer than three operands still has default entries here, and their
    // registers are loaded too. The snapshot is taken after this loop, so these loads do not count
    // as changes.
    for (int i = 0; i < 3; ++i) alu.registers[op.sources[i].reg] = values[i];
    // -77 marks what the expansion did not write. The callers look for exactly this number in
    // components outside the write mask.
    alu.registers[op.dest] = Replicate(-77);
    const auto before = alu.registers;

    // The return value is the first slot after the expansion, so slot 5 and a three-slot POW give
    // 8. An answer at or above nativeAluInstructions means that the operation was refused.
    const uint32_t end = G3EncodeMacroOp(limits, record, op, slot);
    EXPECT_LT(end, limits.nativeAluInstructions);
    alu.Run(WordsOf(record), slot, end);

    for (uint32_t r = 0; r < 64; ++r) {
      if (r == op.dest || r == kMacroScratch || r == kMacroAngleScratch) continue;
      EXPECT_EQ(alu.registers[r], before[r]) << "register " << r;
    }
    // The operation carries an output target, but its result belongs in a temporary. A set output
    // mask or depth bit in one of the slots would show up here as a value.
    for (const auto& target : alu.colorOutputs) {
      for (const auto& channel : target) EXPECT_FALSE(channel.has_value());
    }
    EXPECT_FALSE(alu.depthOutput.has_value());
    return alu.registers[op.dest];
  }

  G3FragmentProgramLimits limits;
  PixelShaderRecord record;
};

TEST_F(MacroOps, EveryInstructionComputesWhatItMeans) {
  std::mt19937 random(7);
  // SCS is defined for angles from -pi to pi, hence the range of 3.1. SIN and COS accept wider
  // angles, and the range of 10 makes their expansions reduce the angle to one period first.
  std::uniform_real_distribution<float> plain(-2.0f, 2.0f), angle(-10.0f, 10.0f), halfTurn(-3.1f, 3.1f);
  // Walking the opcode numbers takes in the saturating forms as well, and a new opcode below
  // FP_OP_END is tested without being listed here. It then needs an entry in Meaning, and in the
  // helpers above if it restricts its operands.
  for (uint32_t code = 0; code < FP_OP_END; ++code) {
    const auto opcode = static_cast<FpOpcode>(code);
    const FpOpcode plainOp = PlainForm(opcode);
    if (plainOp == FP_OP_KIL || SamplesTexture(plainOp)) continue;
    for (const Variant& variant : kVariants) {
      for (int round = 0; round < 4; ++round) {
        MacroOp op{opcode, kDest, variant.writeMask, {}, 2};
        std::array<Vector, 3> values;
        for (int i = 0; i < 3; ++i) {
          op.sources[i] = {kSources[i], variant.negate[i], variant.swizzles[i]};
          if (IsScalar(plainOp)) op.sources[i].swizzle = FpSwizzle{0, 0, 0, 0};
          for (float& v : values[i])
            v = plainOp == FP_OP_SIN || plainOp == FP_OP_COS ? angle(random)
                : plainOp == FP_OP_SCS                       ? halfTurn(random)
                                                             : plain(random);
        }
        // The rotated variant's yzxw classifies as 0 for a cross product, as the table in
        // ClassifySwizzle shows, so both operands go back to xyzw. Expected value and encoding
        // both read `op`, so they still agree on the swizzles.
        if (plainOp == FP_OP_XPD && G3ClassifySwizzle(opcode, op.sources[0].swizzle) == 0) {
          op.sources[0].swizzle = op.sources[1].swizzle = kXyzw;
        }
        // The operand ends between 0.25 and 2.25, which bounds a reciprocal by 4 and keeps
        // logarithms finite. The negation has to go too, or it would turn the sign back. RSQ is
        // not among these and also meets negative operands.
        if (NeedsPositiveOperand(plainOp)) {
          for (float& v : values[0]) v = std::fabs(v) + 0.25f;
          op.sources[0].negate = false;
        }
        // Component 1 is the base of the power in LIT, and with the identity swizzle it is now at
        // least 0.1. The comma keeps both assignments under the `if`.
        if (plainOp == FP_OP_LIT) values[0][1] = std::fabs(values[0][1]) + 0.1f, op.sources[0].negate = false;

        const Vector expected =
            Saturated(opcode, Meaning(opcode, Read(values[0], op.sources[0]), Read(values[1], op.sources[1]),
                                      Read(values[2], op.sources[2])));
        const Vector result = RunOp(op, values);
        const uint32_t defined = DefinedMask(opcode);
        for (int c = 0; c < 4; ++c) {
          const std::string where =
              std::string("opcode ") + std::to_string(code) + " " + variant.name + " component " + std::to_string(c);
          // The shift binds tighter than the `&`, so this tests bit c, with x in bit 0. Mask 0x6
          // checks y and z against the meaning, and x and w against -77.
          if ((op.writeMask >> c & 1) == 0) {
            EXPECT_EQ(result[c], -77) << where << " is written outside the mask";
          } else if (defined >> c & 1) {
            EXPECT_NEAR(result[c], expected[c], Tolerance(plainOp) * std::max(1.0f, std::fabs(expected[c]))) << where;
          }
        }
        if (plainOp == FP_OP_XPD) {
          // The loop above accepts anything in w when the mask includes it, because w is undefined
          // for XPD. This is stricter: even with mask 0xF the expansion must leave w alone.
          EXPECT_EQ(result[3], -77) << "a cross product never writes w";
        }
      }
    }
  }
}

TEST_F(MacroOps, SwizzleSelectsComponentsConstantsAndNegations) {
  struct Case {
    FpSwizzle swizzle;
    bool negate;
    uint32_t mask;
    Vector expected;
  };
  const Vector value{2, 3, 5, 7};
  // Codes 0 to 3 select x to w, 4 is zero, 5 is one, 6 to 9 are the negated components and 10 is
  // minus one. The operand's negation comes on top: in the third case code 9 gives -7, which
  // becomes 7, and code 5 gives 1, which becomes -1.
  const Case cases[] = {
      {{3, 2, 1, 0}, false, 0xF, {7, 5, 3, 2}},        {{4, 5, 10, 6}, false, 0xF, {0, 1, -1, -2}},
      {{9, 8, 7, 5}, true, 0xF, {7, 5, 3, -1}},        {{0, 4, 2, 10}, true, 0x9, {-2, -77, -77, 1}},
      {{1, 1, 1, 9}, false, 0x8, {-77, -77, -77, -7}},
  };
  for (const Case& c : cases) {
    const MacroOp op{FP_OP_SWZ, kDest, c.mask, {MacroOperand{kSources[0], c.negate, c.swizzle}}, 0};
    EXPECT_THAT(RunOp(op, {value, value, value}), ::testing::ElementsAreArray(c.expected));
  }
}

TEST_F(MacroOps, SlotCountsFollowTheOperandsAndTheMask) {
  struct Case {
    const char* name;
    MacroOp op;
    uint32_t slots;
  };
  const MacroOperand plainOperand{kSources[0]};
  const MacroOperand negated{kSources[1], true};
  const MacroOperand spread{kSources[2], false, FpSwizzle{3, 3, 3, 3}};
  // The cost depends on the operands: LRP fits one slot even with -a, but a negated b or a
  // replicated c adds a second. It also depends on the mask, as SCS needs 6 slots for y alone and
  // 7 once x is written.
  const Case cases[] = {
      {"SWZ x", {FP_OP_SWZ, kDest, 0x1, {plainOperand}}, 2},
      {"SWZ w", {FP_OP_SWZ, kDest, 0x8, {plainOperand}}, 1},
      {"SWZ xyz", {FP_OP_SWZ, kDest, 0x7, {plainOperand}}, 4},
      {"SCS y", {FP_OP_SCS, kDest, 0x2, {plainOperand}}, 6},
      {"SCS x", {FP_OP_SCS, kDest, 0x1, {plainOperand}}, 7},
      {"SCS xy", {FP_OP_SCS, kDest, 0x3, {plainOperand}}, 7},
      {"SCS_SAT xy", {SaturatingForm(FP_OP_SCS), kDest, 0x3, {plainOperand}}, 8},
      {"LRP", {FP_OP_LRP, kDest, 0xF, {plainOperand, plainOperand, plainOperand}}, 1},
      {"LRP -b", {FP_OP_LRP, kDest, 0xF, {plainOperand, negated, plainOperand}}, 2},
      {"LRP c.wwww", {FP_OP_LRP, kDest, 0xF, {plainOperand, plainOperand, spread}}, 2},
      {"LRP -a", {FP_OP_LRP, kDest, 0xF, {negated, plainOperand, plainOperand}}, 1},
      {"COS", {FP_OP_COS, kDest, 0xF, {plainOperand}}, 10},
      {"LIT", {FP_OP_LIT, kDest, 0xF, {plainOperand}}, 7},
      {"POW", {FP_OP_POW, kDest, 0xF, {plainOperand, plainOperand}}, 3},
      {"DST", {FP_OP_DST, kDest, 0xF, {plainOperand, plainOperand}}, 4},
      {"XPD", {FP_OP_XPD, kDest, 0x7, {plainOperand, plainOperand}}, 2},
      {"TEX", {FP_OP_TEX, kDest, 0xF, {plainOperand}}, 0},
  };
  // Encoding starts at slot 3, so COS must return 13. TEX has no arithmetic expansion and returns
  // 3 unchanged.
  for (const Case& c : cases) EXPECT_EQ(G3EncodeMacroOp(limits, record, c.op, 3), 3 + c.slots) << c.name;
}

TEST_F(MacroOps, AnInstructionPastTheLimitIsRefusedAndWritesNothing) {
  struct Case {
    FpOpcode opcode;
    uint32_t slot;
    uint32_t answer;
  };
  // The end itself must stay below the limit. COS takes 10 slots, so from 53 it ends at 63 and is
  // accepted, while from 54 it would end at 64 and is refused.
  const Case cases[] = {
      {FP_OP_ADD, 62, 63}, {FP_OP_ADD, 63, 64}, {FP_OP_COS, 53, 63}, {FP_OP_COS, 54, 64}, {FP_OP_SWZ, 60, 64},
  };
  for (const Case& c : cases) {
    // A new record for each case is needed because a refusal is proved by comparing the whole
    // record with a default one. Words left by an accepted case would spoil that.
    PixelShaderRecord fresh;
    const MacroOp op{c.opcode, kDest, 0xF, {MacroOperand{kSources[0]}, MacroOperand{kSources[1]}}, 1};
    EXPECT_EQ(G3EncodeMacroOp(limits, fresh, op, c.slot), c.answer);
    if (c.answer >= limits.nativeAluInstructions) {
      const PixelShaderRecord untouched;
      EXPECT_EQ(std::memcmp(&fresh, &untouched, sizeof fresh), 0) << "opcode " << c.opcode << " at " << c.slot;
    }
  }
}

TEST_F(MacroOps, EverySlotOfAnExpansionCarriesTheOutputTarget) {
  const MacroOp op{FP_OP_SIN, kDest, 0xF, {MacroOperand{kSources[0]}}, 3};
  const uint32_t end = G3EncodeMacroOp(limits, record, op, 0);
  ASSERT_EQ(end, 10u);
  for (uint32_t slot = 0; slot < end; ++slot) {
    // The raw bit positions are read here, not the field types, so a misplaced field is noticed.
    // Target 3 sets both bits, and a slot that was left at target 0 fails.
    EXPECT_EQ(record.rgbAddr[slot] >> 29 & 3, 3u) << slot;
    EXPECT_EQ(record.alphaAddr[slot] >> 25 & 3, 3u) << slot;
  }
}

TEST(ClassifySwizzle, NamesTheSelectsThatTheChipHas) {
  struct Case {
    FpOpcode opcode;
    FpSwizzle swizzle;
    uint32_t result;
  };
  // For these selects the fourth component plays no part: {0, 0, 0, 2} is still the replicated x,
  // number 1. The opcode does matter, since yzx is 5 for ADD but 0 for XPD, saturating or not.
  const Case cases[] = {
      {FP_OP_ADD, {0, 0, 0, 2}, 1}, {FP_OP_ADD, {3, 3, 3, 3}, 4}, {FP_OP_ADD, {1, 2, 0, 3}, 5},
      {FP_OP_XPD, {1, 2, 0, 3}, 0}, {FP_OP_MUL, {2, 0, 1, 1}, 6}, {FP_OP_MUL, {3, 2, 1, 0}, 7},
      {FP_OP_MOV, {0, 1, 2, 0}, 0}, {FP_OP_SWZ, {4, 4, 4, 4}, 0}, {SaturatingForm(FP_OP_XPD), {2, 2, 2, 2}, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(G3ClassifySwizzle(c.opcode, c.swizzle), c.result);
}

TEST(Fp24, ConvertsTruncatingAndSaturating) {
  struct Case {
    float value;
    uint32_t fp24;
  };
  // The format has a sign bit, seven exponent bits with bias 63 and sixteen mantissa bits, so 1.0
  // is 63 << 16 = 0x3F0000. 0.1 shows the truncation, as rounding would end in 999A. 2^-62 is the
  // smallest value kept; 2^-63 becomes 0, and 2^65 becomes the largest number.
  const Case cases[] = {
      {1.0f, 0x3F0000},  {0.5f, 0x3E0000},    {-1.0f, 0xBF0000},    {0.1f, 0x3B9999},
      {-0.0f, 0},        {3e-20f, 0},         {0x1p-63f, 0},        {0x1p-62f, 0x010000},
      {1e20f, 0x7FFFFF}, {0x1p65f, 0x7FFFFF}, {INFINITY, 0x7FFFFF}, {-1e20f, 0xFFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(G3FloatToFp24(std::bit_cast<uint32_t>(c.value)), c.fp24) << c.value;
}

}  // namespace
}  // namespace zrv::gl
