// IL arithmetic encoded into pixel-shader slots, run on the slot evaluator and compared with what the IL instructions
// mean.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <string>

#include "opengl/layers/g3/programs/il_alu_encoder.h"
#include "tests/support/pixel_alu.h"

namespace zrv::gl::g3il {
namespace {

using test::PixelAlu;
using Vector = PixelAlu::Vector;
using Swizzle = std::array<uint32_t, 4>;

// Registers are numbered in one space of 64: the temporaries come first and the constants follow,
// so 40 is constant 8 and 45 to 47 are constants 13 to 15. The destination, scratch, internal
// constants and sources are all different, which lets Run tell a wanted write from a stray one.
constexpr uint32_t kDest = 12;
constexpr uint32_t kT1 = 30, kT2 = 31;
constexpr uint32_t kK1 = 45, kK2 = 46, kK3 = 47;
constexpr std::array<uint32_t, 3> kSources{13, 14, 40};  // two temporaries and constant 8
// Encoding starts at a slot other than zero, so the tests that read the record at kFirstSlot also
// show that the encoder appends at aluCount.
constexpr uint32_t kFirstSlot = 5;
// Run puts this into every component of the destination beforehand; a component outside the write
// mask must still hold it afterwards.
constexpr float kUnwritten = -77;

constexpr Swizzle kXyzw{0, 1, 2, 3};

float Single(uint32_t bits) { return std::bit_cast<float>(bits); }
Vector Replicate(float v) { return {v, v, v, v}; }

// An operand as the test gives it; the same values feed the encoder and the meaning.
struct Source {
  // Selectors 0 to 3 pick a component, 4 reads as 0.0 and 5 as 1.0.
  Swizzle swizzle = kXyzw;
  bool rgbNegate = false, alphaNegate = false, absolute = false;
};

// Applies the modifiers in a fixed order: select, absolute value, negation. With both modifiers
// set, a component of 3 or of -3 therefore reads as -3. Negation is separate for the first three
// components and for the fourth, as the encoder's operands have it.
Vector Read(const Vector& value, const Source& source) {
  Vector result;
  for (int c = 0; c < 4; ++c) {
    const uint32_t selector = source.swizzle[c];
    // Constants are chosen before the modifiers act, so a negated selector 5 reads as -1. A
    // selector of 4 or more never indexes the vector.
    float v = selector < 4 ? value[selector] : selector == 4 ? 0.0f : 1.0f;
    if (source.absolute) v = std::fabs(v);
    if (c < 3 ? source.rgbNegate : source.alphaNegate) v = -v;
    result[c] = v;
  }
  return result;
}

float Dot3(const Vector& a, const Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Dot4(const Vector& a, const Vector& b) { return Dot3(a, b) + a[3] * b[3]; }

// The default stands for kIlLess, the last relation. Relation numbers above it would land there
// too, but the test that uses them expects a refusal and never asks for their meaning.
bool Holds(uint32_t relation, float x, float y) {
  switch (relation) {
    case kIlNotEqual: return x != y;
    case kIlEqual: return x == y;
    case kIlGreaterEqual: return x >= y;
    case kIlGreater: return x > y;
    case kIlLessEqual: return x <= y;
    default: return x < y;
  }
}
// Indexed by the compare-value field of the token, so the order must match IlCompareValue from
// kIlCompareZero to kIlCompareMinusOne. A field above 4 has no entry here.
constexpr float kCompareValues[] = {0.0f, 0.5f, 1.0f, -0.5f, -1.0f};

// What an IL arithmetic instruction means, on operands already read. `before` is the destination's old value.
Vector Meaning(uint32_t opcode, uint32_t token, const Vector& a, const Vector& b, const Vector& c,
               const Vector& before) {
  Vector r{};
  // Applies a function to each component of the three operands alike. The lambdas take all three
  // values and leave those they do not use unnamed.
  auto each = [&](auto f) {
    for (int i = 0; i < 4; ++i) r[i] = f(a[i], b[i], c[i]);
  };
  // Scalar operations take the fourth component of the first operand as read, so the swizzle has
  // already decided which register component that is. The result is replicated into all four
  // components, except for SINCOS.
  const float s = a[3];
  const uint32_t relation = IlRelationField::Get(token);
  switch (opcode) {
    case IL_ABS: each([](float x, float, float) { return std::fabs(x); }); break;
    case IL_ADD: each([](float x, float y, float) { return x + y; }); break;
    case IL_SUB: each([](float x, float y, float) { return x - y; }); break;
    case IL_MUL: each([](float x, float y, float) { return x * y; }); break;
    case IL_MAD: each([](float x, float y, float z) { return x * y + z; }); break;
    case IL_MOV: r = a; break;
    case IL_MAX: each([](float x, float y, float) { return std::max(x, y); }); break;
    case IL_MIN: each([](float x, float y, float) { return std::min(x, y); }); break;
    case IL_FRC: each([](float x, float, float) { return x - std::floor(x); }); break;
    case IL_FLR: each([](float x, float, float) { return std::floor(x); }); break;
    case IL_CEIL: each([](float x, float, float) { return std::ceil(x); }); break;
    case IL_TRUNC: each([](float x, float, float) { return std::trunc(x); }); break;
    // Halves round upward and not away from zero: 2.5 gives 3, but -1.5 gives -1, where std::round
    // would give -2.
    case IL_RND: each([](float x, float, float) { return std::floor(x + 0.5f); }); break;
    case IL_SGN: each([](float x, float, float) { return x > 0 ? 1.0f : x < 0 ? -1.0f : 0.0f; }); break;
    case IL_CLAMP: each([](float x, float y, float z) { return std::min(std::max(x, y), z); }); break;
    case IL_LRP: each([](float x, float y, float z) { return x * y + (1 - x) * z; }); break;
    case IL_DIV: each([](float x, float y, float) { return x / y; }); break;
    // The quotient is truncated, so the result takes the sign of the dividend: -1.5 modulo 1 is
    // -1.5 - (-1 * 1) = -0.5. With floor it would be 0.5.
    case IL_MOD: each([](float x, float y, float) { return x - std::trunc(x / y) * y; }); break;
    case IL_DP3: r = Replicate(Dot3(a, b)); break;
    case IL_DP4: r = Replicate(Dot4(a, b)); break;
    case IL_DP2ADD: r = Replicate(a[0] * b[0] + a[1] * b[1] + c[0]); break;
    case IL_DIST: {
      Vector diff;
      for (int i = 0; i < 4; ++i) diff[i] = a[i] - b[i];
      r = Replicate(std::sqrt(Dot4(diff, diff)));
      break;
    }
    case IL_LEN: r = Replicate(std::sqrt(Dot4(a, a))); break;
    case IL_NRM: {
      // The length comes from three components only, but the scale is applied to all four, so w is
      // scaled by the length of xyz as well.
      const float scale = 1 / std::sqrt(Dot3(a, a));
      each([&](float x, float, float) { return x * scale; });
      break;
    }
    case IL_REFLECT: {
      const float dot = Dot4(a, b);
      each([&](float x, float y, float) { return x - 2 * dot * y; });
      break;
    }
    case IL_FACEFORWARD: {
      // The sign of the four-component product of the first two operands decides about the third;
      // a product of exactly zero negates it.
      const float dot = Dot4(a, b);
      each([&](float, float, float z) { return dot >= 0 ? -z : z; });
      break;
    }
    case IL_CROSS: r = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 1}; break;
    case IL_DST: r = {1, a[1] * b[1], a[2], b[3]}; break;
    case IL_RCP: r = Replicate(1 / s); break;
    case IL_RSQ: r = Replicate(1 / std::sqrt(s)); break;
    case IL_SQRT: r = Replicate(std::sqrt(s)); break;
    case IL_EX2:
    case IL_EX2_ALT: r = Replicate(std::exp2(s)); break;
    case IL_LG2:
    case IL_LG2_ALT: r = Replicate(std::log2(s)); break;
    case IL_EXP: r = Replicate(std::exp(s)); break;
    case IL_LN: r = Replicate(std::log(s)); break;
    case IL_POW: r = Replicate(std::pow(s, b[3])); break;
    case IL_COS: r = Replicate(std::cos(s)); break;
    case IL_SIN: r = Replicate(std::sin(s)); break;
    case IL_TAN: r = Replicate(std::tan(s)); break;
    // Only x and y are results. z and w pass the old destination through, which is the reason why
    // this function is given `before`.
    case IL_SINCOS: r = {std::cos(s), std::sin(s), before[2], before[3]}; break;
    case IL_REDUCE_PI: {
      // Wraps the angle into the range from -pi up to pi by dropping whole turns. For s = 4, turns
      // is about 1.137, its fraction 0.137 gives 0.858, and less pi that is -2.283, which is 4 - 2
      // pi.
      const float turns = s / (2 * std::numbers::pi_v<float>)+0.5f;
      r = Replicate(2 * std::numbers::pi_v<float> * (turns - std::floor(turns)) - std::numbers::pi_v<float>);
      break;
    }
    case IL_LIT: {
      // The power counts only where x is positive, and a negative y is raised to zero first. An
      // operand with x = 0.5, y = 2 and w = 3 gives (1, 0.5, 8, 1).
      const float exponent = std::clamp(a[3], -127.9999f, 127.9999f);
      r = {1, std::max(a[0], 0.0f), a[0] > 0 ? std::pow(std::max(a[1], 0.0f), exponent) : 0.0f, 1};
      break;
    }
    case IL_CMP: {
      // Each component is compared with the same value but chooses for itself between the second
      // and the third operand.
      const float v = kCompareValues[IlCompareValueField::Get(token)];
      each([&](float x, float y, float z) { return Holds(relation, x, v) ? y : z; });
      break;
    }
    case IL_SET: each([&](float x, float y, float) { return Holds(relation, x, y) ? 1.0f : 0.0f; }); break;
    // An opcode added to kEveryOpcode without a case here fails the test by this message instead
    // of being compared with the zeros in r.
    default: ADD_FAILURE() << "no meaning for opcode " << opcode;
  }
  return r;
}

// The default of one operand also covers opcodes that are not arithmetic, such as the IL_TEX that
// the limit test passes in. An operation with two or three operands has to be listed here, or the
// encoder is told too few.
uint32_t OperandCount(uint32_t opcode) {
  switch (opcode) {
    case IL_ADD:
    case IL_CROSS:
    case IL_DIST:
    case IL_DIV:
    case IL_DP3:
    case IL_DP4:
    case IL_DST:
    case IL_MAX:
    case IL_MIN:
    case IL_MOD:
    case IL_MUL:
    case IL_POW:
    case IL_REFLECT:
    case IL_SET:
    case IL_SUB: return 2;
    case IL_CLAMP:
    case IL_CMP:
    case IL_DP2ADD:
    case IL_FACEFORWARD:
    case IL_LRP:
    case IL_MAD: return 3;
    default: return 1;
  }
}

// Holds the record that the encoder writes and the state that tells it where: the next free slot,
// two scratch temporaries and three internal constants. The decode state starts without literals;
// the tests about folding fill them in themselves.
class IlAluEncoder : public ::testing::Test {
 protected:
  IlAluEncoder() {
    emit.record = &record;
    emit.aluCount = kFirstSlot;
    emit.t1 = kT1;
    emit.t2 = kT2;
    emit.k1 = kK1;
    emit.k2 = kK2;
    emit.k3 = kK3;
  }

  // All three operands are filled whatever the operand count says, so a test may raise the count
  // afterwards. Write mask, saturate and shift keep the defaults of IlAluInstruction until the
  // caller sets them.
  IlAluInstruction Instruction(uint32_t opcode, const std::array<Source, 3>& sources, uint32_t token = 0) const {
    IlAluInstruction in;
    in.opcode = opcode;
    in.opcodeToken = token;
    in.dest = kDest;
    in.operandCount = OperandCount(opcode);
    for (uint32_t n = 0; n < 3; ++n) {
      in.operands[n] = {kSources[n], sources[n].swizzle, sources[n].rgbNegate, sources[n].alphaNegate,
                        sources[n].absolute};
    }
    return in;
  }

  // Encodes the instruction, runs its slots and checks that only the destination and the scratch changed.
  Vector Run(const IlAluInstruction& in, const std::array<Vector, 3>& values, uint32_t* slots = nullptr) {
    PixelAlu alu;
    for (uint32_t k = 0; k < 3; ++k) {
      // The internal constants are loaded by index from kK1, so kK1, kK2 and kK3 must stay
      // consecutive and in the order of kIlInternalConstants.
      const auto& bits = kIlInternalConstants[k];
      alu.registers[kK1 + k] = {Single(bits[0]), Single(bits[1]), Single(bits[2]), Single(bits[3])};
    }
    for (uint32_t n = 0; n < 3; ++n) alu.registers[kSources[n]] = values[n];
    alu.registers[kDest] = Replicate(kUnwritten);
    // Taken after all inputs are in place, so the comparison below covers the sources and the
    // constants too.
    const auto before = alu.registers;

    // Each call encodes over the slots of the call before. The record is not cleared, but that
    // does not matter: only the slots from kFirstSlot up to the new aluCount are run.
    emit.aluCount = kFirstSlot;
    EXPECT_EQ(G3EncodeAluInstruction(emit, decode, in), kIlSuccess) << "opcode " << in.opcode;
    if (slots != nullptr) *slots = emit.aluCount - kFirstSlot;
    alu.Run({record.rgbAddr, record.alphaAddr, record.rgbInst, record.alphaInst}, kFirstSlot, emit.aluCount);

    for (uint32_t r = 0; r < 64; ++r) {
      // The two scratch temporaries may end with any value, since the longer sequences keep
      // intermediate results there.
      if (r == kDest || r == kT1 || r == kT2) continue;
      EXPECT_EQ(alu.registers[r], before[r]) << "opcode " << in.opcode << " changes register " << r;
    }
    // The instruction's target is a temporary, so no slot may write a colour or the depth as a
    // side effect.
    for (const auto& target : alu.colorOutputs) {
      for (const auto& channel : target) EXPECT_FALSE(channel.has_value());
    }
    EXPECT_FALSE(alu.depthOutput.has_value());
    return alu.registers[kDest];
  }

  PixelShaderRecord record;
  IlEmitState emit;
  IlDecodeState decode;
};

// Operand forms that the translator hands over without preparing them.
struct Variant {
  const char* name;
  std::array<Source, 3> sources;
  // One entry for each component; 1 writes it and 0 leaves the old value.
  std::array<uint32_t, 4> mask;
  bool saturate;
  // The IL's shift code, not a power: the test looks it up in kScales, where 1 doubles and 4
  // halves.
  uint32_t shift;
};
// Empty braces give operands read as xyzw without modifiers. The forms differ in what the rgb half
// and the alpha half of a slot must do: replicated, rotated and mixed selects, separate negations,
// and masks that leave one half with nothing to write.
const Variant kVariants[] = {
    {"plain", {}, {1, 1, 1, 1}, false, 0},
    {"negated",
     {Source{kXyzw, true, true}, Source{kXyzw, true, false}, Source{kXyzw, false, true}},
     {1, 1, 1, 1},
     false,
     0},
    {"replicated",
     {Source{{1, 1, 1, 1}}, Source{{3, 3, 3, 3}, true, true}, Source{{2, 2, 2, 0}}},
     {1, 0, 1, 1},
     false,
     0},
    {"rotated",
     {Source{{1, 2, 0, 3}, true, false}, Source{{2, 0, 1, 0}}, Source{{3, 2, 1, 2}}},
     {1, 1, 0, 1},
     false,
     0},
    {"absolute",
     {Source{kXyzw, false, false, true}, Source{kXyzw, true, true, true}, Source{}},
     {0, 1, 1, 0},
     false,
     0},
    {"saturated", {Source{{0, 0, 0, 0}}, Source{}, Source{{2, 2, 2, 2}, true, true}}, {1, 1, 1, 1}, true, 0},
    {"scaled", {Source{}, Source{{1, 1, 1, 1}}, Source{}}, {1, 0, 0, 1}, false, 4},
    {"doubled and saturated", {Source{}, Source{}, Source{{0, 1, 2, 2}}}, {1, 1, 1, 0}, true, 1},
    {"alpha only", {Source{{3, 3, 3, 3}}, Source{}, Source{}}, {0, 0, 0, 1}, false, 0},
    {"negated apart",
     {Source{{2, 2, 2, 2}, false, true}, Source{{0, 0, 0, 0}, true, false}, Source{}},
     {1, 1, 1, 1},
     false,
     0},
};

// IL_CMP and IL_SET are left out because their meaning depends on the token, which is 0 in this
// test; the comparison test goes through their relations instead. An opcode added here needs its
// case in Meaning and, unless it has one operand, in OperandCount.
constexpr uint32_t kEveryOpcode[] = {
    IL_ABS, IL_ADD, IL_CLAMP, IL_CEIL,   IL_COS,       IL_CROSS,   IL_DIST,        IL_DIV,     IL_DP2ADD,
    IL_DP3, IL_DP4, IL_DST,   IL_EXP,    IL_EX2,       IL_EX2_ALT, IL_FACEFORWARD, IL_FLR,     IL_FRC,
    IL_LEN, IL_LIT, IL_LN,    IL_LG2,    IL_LG2_ALT,   IL_LRP,     IL_MAD,         IL_MAX,     IL_MIN,
    IL_MOD, IL_MOV, IL_MUL,   IL_NRM,    IL_REDUCE_PI, IL_POW,     IL_RCP,         IL_REFLECT, IL_RND,
    IL_RSQ, IL_SGN, IL_SIN,   IL_SINCOS, IL_SQRT,      IL_SUB,     IL_TAN,         IL_TRUNC,
};

// Roots, logarithms and powers of a negative number are not numbers, and a comparison with such a
// value would always fail.
bool NeedsPositive(uint32_t opcode) {
  switch (opcode) {
    case IL_RSQ:
    case IL_SQRT:
    case IL_LG2:
    case IL_LG2_ALT:
    case IL_LN:
    case IL_POW: return true;
    default: return false;
  }
}

// The bound is absolute for results up to 1 and relative above: an expected 4 with 5e-5 allows
// 2e-4. The trigonometric operations get a bound 60 times wider.
float Tolerance(uint32_t opcode) {
  switch (opcode) {
    case IL_COS:
    case IL_SIN:
    case IL_SINCOS:
    case IL_TAN: return 3e-3f;
    default: return 5e-5f;
  }
}

TEST_F(IlAluEncoder, EveryOperationComputesWhatItMeans) {
  // A fixed seed, so that a failure comes back with the same values on the next run of the same
  // build.
  std::mt19937 random(11);
  std::uniform_real_distribution<float> plain(-2.0f, 2.0f), magnitude(0.25f, 2.0f), halfTurn(-3.1f, 3.1f),
      nearZero(-1.2f, 1.2f), sign(-1.0f, 1.0f);
  for (uint32_t opcode : kEveryOpcode) {
    for (const Variant& variant : kVariants) {
      for (int round = 0; round < 4; ++round) {
        std::array<Source, 3> sources = variant.sources;
        std::array<Vector, 3> values;
        for (auto& value : values) {
          for (float& v : value) {
            // The ranges keep the operands where the results can be compared: angles stay within
            // half a turn, TAN stays clear of its pole near 1.57, and divisors are at least 0.25
            // in size but of either sign. REDUCE_PI gets up to 8 in size, more than a whole turn
            // of 6.28, so that there is something to reduce.
            switch (opcode) {
              case IL_COS:
              case IL_SIN:
              case IL_SINCOS: v = halfTurn(random); break;
              case IL_TAN: v = nearZero(random); break;
              case IL_RCP:
              case IL_DIV:
              case IL_MOD: v = std::copysign(magnitude(random), sign(random)); break;
              case IL_REDUCE_PI: v = 4 * plain(random); break;
              default: v = plain(random);
            }
          }
        }
        if (NeedsPositive(opcode)) {
          // Negation has to go as well, since it would turn the values made positive below into
          // negative ones.
          for (Source& source : sources) source.rgbNegate = source.alphaNegate = false;
          for (auto& value : values) {
            for (float& v : value) v = std::fabs(v) + 0.25f;
          }
        }
        if (opcode == IL_CROSS) {
          // Only the whole and the replicated forms have a rotated select.
          for (Source& source : sources) {
            // A replicated select such as zzzx is recognised by its first two selectors and kept;
            // yzxw or xyzz becomes xyzw. The meaning is computed from the same changed sources, so
            // both sides still agree on the operands.
            if (source.swizzle[0] != source.swizzle[1] && source.swizzle != kXyzw) source.swizzle = kXyzw;
          }
        }
        if (opcode == IL_LIT) {
          // The base of the power, y, is made positive and read without modifiers. x and w keep
          // either sign, so both the lit and the unlit case come up.
          sources[0] = Source{};
          values[0][1] = std::fabs(values[0][1]) + 0.1f;
        }
        if (opcode == IL_NRM && std::fabs(Dot3(Read(values[0], sources[0]), Read(values[0], sources[0]))) < 0.05f) {
          values[0][0] = 1.5f;
        }
        IlAluInstruction in = Instruction(opcode, sources);
        in.writeMask = variant.mask;
        in.saturate = variant.saturate;
        in.shift = variant.shift;

        const Vector result = Run(in, values);
        const Vector meaning = Meaning(opcode, 0, Read(values[0], sources[0]), Read(values[1], sources[1]),
                                       Read(values[2], sources[2]), Replicate(kUnwritten));
        static constexpr float kScales[] = {1, 2, 4, 8, 0.5f, 0.25f, 0.125f};
        for (int c = 0; c < 4; ++c) {
          const std::string where = "opcode " + std::to_string(opcode) + " " + variant.name + " round " +
                                    std::to_string(round) + " component " + std::to_string(c);
          // SINCOS leaves z and w alone even where the mask would allow them.
          const bool touched = opcode == IL_SINCOS && c >= 2 ? false : variant.mask[c] == 1;
          if (!touched) {
            EXPECT_EQ(result[c], kUnwritten) << where << " is written outside the mask";
            continue;
          }
          // The scale comes before the clamp: a meaning of 0.75 doubled and saturated is 1.5 and
          // then 1. In the other order it would end at 1.5.
          float expected = meaning[c] * kScales[variant.shift];
          if (variant.saturate) expected = std::clamp(expected, 0.0f, 1.0f);
          EXPECT_NEAR(result[c], expected, Tolerance(opcode) * std::max(1.0f, std::fabs(expected))) << where;
        }
      }
    }
  }
}

TEST_F(IlAluEncoder, ComparisonsHoldForEveryRelationAndValue) {
  // Components on either side of every compare value, and on it.
  const Vector below{-1.25f, -0.75f, -0.25f, 0.25f}, on{-1.0f, -0.5f, 0.0f, 0.5f}, above{0.75f, 1.0f, 1.5f, -0.0f};
  // The values differ between the operands and between the components, so a result shows both
  // which operand was chosen and whether it came from the right component.
  const Vector b{10, 20, 30, 40}, c{-10, -20, -30, -40};
  // Both loops rely on the enumerators being consecutive, with the relation and the value named
  // here as the first and the last.
  for (uint32_t relation = kIlNotEqual; relation <= kIlLess; ++relation) {
    for (uint32_t value = kIlCompareZero; value <= kIlCompareMinusOne; ++value) {
      const uint32_t token = IlRelationField::Encode(static_cast<IlRelation>(relation)) |
                             IlCompareValueField::Encode(static_cast<IlCompareValue>(value));
      for (const Vector& a : {below, on, above}) {
        const Vector result = Run(Instruction(IL_CMP, {}, token), {a, b, c});
        const Vector expected = Meaning(IL_CMP, token, a, b, c, {});
        for (int i = 0; i < 4; ++i) {
          // Compared exactly, since the instruction only chooses between two inputs and computes
          // nothing from them.
          EXPECT_EQ(result[i], expected[i]) << "relation " << relation << " value " << value << " a " << a[i];
        }
      }
    }
    // Component by component x is equal to, less than, greater than and equal to y; the swapped
    // pair below turns the two unequal ones round.
    const Vector x{1, 2, -3, 0.5f}, y{1, 3, -4, 0.5f};
    const uint32_t token = IlRelationField::Encode(static_cast<IlRelation>(relation));
    for (const auto& [a, bb] : {std::pair{x, y}, std::pair{y, x}}) {
      const Vector result = Run(Instruction(IL_SET, {}, token), {a, bb, c});
      const Vector expected = Meaning(IL_SET, token, a, bb, c, {});
      for (int i = 0; i < 4; ++i) EXPECT_EQ(result[i], expected[i]) << "set relation " << relation << " at " << i;
    }
  }
}

TEST_F(IlAluEncoder, ComparisonsWithoutADefinedResultMakeTheStreamInvalid) {
  // The relation starts at bit 16 of the token and the compare value at bit 22. Relations 6 and 7
  // lie past the last one, kIlLess; the third token has a valid relation with compare value 5, one
  // past kIlCompareMinusOne.
  for (const auto& [opcode, token] : {std::pair{uint32_t{IL_CMP}, 6u << 16}, std::pair{uint32_t{IL_SET}, 7u << 16},
                                      std::pair{uint32_t{IL_CMP}, (2u << 16) | (5u << 22)}}) {
    EXPECT_EQ(G3EncodeAluInstruction(emit, decode, Instruction(opcode, {}, token)), kIlInvalidStream);
    EXPECT_EQ(emit.aluCount, kFirstSlot);
  }
}

TEST_F(IlAluEncoder, SlotCountsFollowTheOperandsMaskAndLiterals) {
  // The entries tie literal values to the registers of the second and third operand, so a CLAMP
  // built without further sources has bounds known to be 0 and 1.
  decode.literals[0] = {true, {0, 0, 0, 0}, kSources[1]};
  decode.literals[1] = {true, {0x3F800000, 0x3F800000, 0x3F800000, 0x3F800000}, kSources[2]};
  struct Case {
    const char* name;
    IlAluInstruction in;
    uint32_t slots;
  };
  IlAluInstruction sincosY = Instruction(IL_SINCOS, {});
  sincosY.writeMask = {0, 1, 0, 0};
  sincosY.saturate = true;
  IlAluInstruction sincosXySaturated = Instruction(IL_SINCOS, {});
  sincosXySaturated.writeMask = {1, 1, 0, 0};
  sincosXySaturated.saturate = true;
  IlAluInstruction sincosX = Instruction(IL_SINCOS, {});
  sincosX.writeMask = {1, 0, 0, 0};
  // The divides take one slot for each different component of the divisor and one more: b.xxxx 1 +
  // 1, b.xxzw 3 + 1, b.xyzw 4 + 1. A clamp whose lower bound reads 1.0 in w is no longer a plain
  // saturate, a negated b costs LRP a second slot, and comparing with a value other than zero
  // costs CMP at least one more.
  const Case cases[] = {
      {"DIV b.xxxx", Instruction(IL_DIV, {Source{}, Source{{0, 0, 0, 0}}}), 2},
      {"DIV b.xyzw", Instruction(IL_DIV, {}), 5},
      {"DIV b.xxzw", Instruction(IL_DIV, {Source{}, Source{{0, 0, 2, 3}}}), 4},
      {"MOD b.wwww", Instruction(IL_MOD, {Source{}, Source{{3, 3, 3, 3}}}), 6},
      {"SINCOS .y saturated", sincosY, 6},
      {"SINCOS .x", sincosX, 7},
      {"SINCOS .xy saturated", sincosXySaturated, 8},
      {"CLAMP folded", Instruction(IL_CLAMP, {}), 1},
      {"CLAMP with b.w read as 1.0", Instruction(IL_CLAMP, {Source{}, Source{{0, 1, 2, 5}}}), 2},
      {"LRP", Instruction(IL_LRP, {}), 1},
      {"LRP -b", Instruction(IL_LRP, {Source{}, Source{kXyzw, true, true}}), 2},
      {"CMP >= 0", Instruction(IL_CMP, {}, 2u << 16), 1},
      {"CMP >= 1", Instruction(IL_CMP, {}, (2u << 16) | (2u << 22)), 2},
      {"CMP == 0.5", Instruction(IL_CMP, {}, (1u << 16) | (1u << 22)), 5},
      {"SET <", Instruction(IL_SET, {}, 5u << 16), 2},
      {"SET !=", Instruction(IL_SET, {}, 0), 4},
      {"LIT", Instruction(IL_LIT, {}), 7},
      {"TAN", Instruction(IL_TAN, {}), 8},
  };
  for (const Case& c : cases) {
    emit.aluCount = kFirstSlot;
    ASSERT_EQ(G3EncodeAluInstruction(emit, decode, c.in), kIlSuccess) << c.name;
    EXPECT_EQ(emit.aluCount - kFirstSlot, c.slots) << c.name;
  }

  // The folded clamp is one saturated move; with the constant 5 in b.w it is not folded.
  emit.aluCount = kFirstSlot;
  ASSERT_EQ(G3EncodeAluInstruction(emit, decode, Instruction(IL_CLAMP, {})), kIlSuccess);
  EXPECT_TRUE(pixel_inst::Clamp::Get(record.rgbInst[kFirstSlot]));
  EXPECT_TRUE(pixel_inst::Clamp::Get(record.alphaInst[kFirstSlot]));
  // One component is enough to prevent the folding, as the saturate of a slot has no other bounds
  // than 0 and 1.
  decode.literals[0].value[3] = std::bit_cast<uint32_t>(5.0f);
  emit.aluCount = kFirstSlot;
  ASSERT_EQ(G3EncodeAluInstruction(emit, decode, Instruction(IL_CLAMP, {})), kIlSuccess);
  EXPECT_EQ(emit.aluCount - kFirstSlot, 2u);

  // SINCOS into .y alone ends in a slot that doubles and keeps the clamp.
  emit.aluCount = kFirstSlot;
  ASSERT_EQ(G3EncodeAluInstruction(emit, decode, sincosY), kIlSuccess);
  // The last of the six slots that the table above expects for this mask.
  const uint32_t sixth = kFirstSlot + 5;
  EXPECT_EQ(pixel_inst::OutputScale::Get(record.rgbInst[sixth]), pixel_inst::Scale::k2);
  EXPECT_TRUE(pixel_inst::Clamp::Get(record.rgbInst[sixth]));
}

// A clamp between literals 0 and 1 is one saturated move; the bounds' modifiers count, so that a negated upper bound
// of 1 clamps to -1 as the instruction means.
TEST_F(IlAluEncoder, AClampIsFoldedOnlyWhereItsBoundsAreZeroAndOneAsRead) {
  decode.literals[0] = {true, {0, 0, 0, 0}, kSources[1]};
  decode.literals[1] = {true, {0x3F800000, 0x3F800000, 0x3F800000, 0x3F800000}, kSources[2]};
  const Vector a{-0.5f, 0.25f, 1.5f, 0.75f};
  // The registers are loaded with the same values as the literals, because the evaluator reads
  // registers while the encoder decides by the literals.
  const std::array<Vector, 3> values{a, Replicate(0), Replicate(1)};
  const Source negated{kXyzw, true, true}, alphaNegated{kXyzw, false, true}, absolute{kXyzw, true, true, true};
  struct Case {
    const char* name;
    std::array<Source, 3> sources;
    uint32_t slots;
  };
  // A negated zero still compares equal to zero and folds. With the upper bound negated in alpha
  // only, the bounds are 1 for xyz and -1 for w, so the input gives (0, 0.25, 1, -1), which no
  // saturated move can produce.
  const Case cases[] = {
      {"plain", {}, 1},
      {"negated zero", {Source{}, negated, Source{}}, 1},
      {"negated one", {Source{}, Source{}, negated}, 2},
      {"one negated in alpha", {Source{}, Source{}, alphaNegated}, 2},
      {"negated absolute one", {Source{}, Source{}, absolute}, 2},
  };
  for (const Case& c : cases) {
    uint32_t slots = 0;
    const Vector result = Run(Instruction(IL_CLAMP, c.sources), values, &slots);
    const Vector expected = Meaning(IL_CLAMP, 0, Read(values[0], c.sources[0]), Read(values[1], c.sources[1]),
                                    Read(values[2], c.sources[2]), Replicate(kUnwritten));
    EXPECT_EQ(slots, c.slots) << c.name;
    // An exact comparison is possible here, and -0 counts as equal to 0.
    EXPECT_EQ(result, expected) << c.name;
  }
}

TEST_F(IlAluEncoder, EqualityComparisonSubtractsTheValueAndEndsInACondition) {
  emit.aluCount = kFirstSlot;
  ASSERT_EQ(G3EncodeAluInstruction(emit, decode, Instruction(IL_CMP, {}, (1u << 16) | (1u << 22))), kIlSuccess);
  // The token asks for "equal to 0.5". The first slot must therefore bring in a negated half as
  // its third argument, and the last must choose by condition, with b as its first argument.
  const uint32_t first = record.rgbInst[kFirstSlot], last = record.rgbInst[emit.aluCount - 1];
  EXPECT_EQ(pixel_inst::ArgCSel::Get(first), pixel_rgb_sel::kHalf);
  EXPECT_EQ(pixel_inst::ArgCMod::Get(first), pixel_inst::Modifier::kNegate);
  EXPECT_EQ(pixel_inst::Operation::Get(last), static_cast<uint32_t>(PixelRgbOp::kCnd));
  EXPECT_EQ(pixel_inst::ArgASel::Get(last), pixel_rgb_sel::Operand(1, pixel_rgb_sel::kXyz));  // b
}

TEST_F(IlAluEncoder, CrossProductIntoWAloneWritesOneInTheFirstSlot) {
  IlAluInstruction in = Instruction(IL_CROSS, {});
  in.writeMask = {0, 0, 0, 1};
  // The sources would give nonzero products in x, y and z, so a write past the mask would be seen.
  EXPECT_EQ(Run(in, {Vector{1, 2, 3, 4}, Vector{5, 6, 7, 8}, Vector{}}),
            (Vector{kUnwritten, kUnwritten, kUnwritten, 1}));
  // The sequence keeps its second slot, but with both halves masked off; the 1 for w comes from
  // the alpha half of the first slot.
  const uint32_t second = kFirstSlot + 1;
  EXPECT_EQ(pixel_rgb_addr::WriteMask::Get(record.rgbAddr[second]), 0u);
  EXPECT_FALSE(pixel_alpha_addr::Write::Get(record.alphaAddr[second]));
  EXPECT_TRUE(pixel_alpha_addr::Write::Get(record.alphaAddr[kFirstSlot]));
  EXPECT_EQ(pixel_addr::Dest::Get(record.alphaAddr[kFirstSlot]), kDest);
}

TEST_F(IlAluEncoder, AbsoluteValueIgnoresTheNegation) {
  emit.aluCount = kFirstSlot;
  ASSERT_EQ(G3EncodeAluInstruction(emit, decode, Instruction(IL_ABS, {})), kIlSuccess);
  // All four words of the slot are compared, so a negation left anywhere in the encoding would
  // show.
  const std::array<uint32_t, 4> plain{record.rgbAddr[kFirstSlot], record.alphaAddr[kFirstSlot],
                                      record.rgbInst[kFirstSlot], record.alphaInst[kFirstSlot]};
  emit.aluCount = kFirstSlot;
  ASSERT_EQ(G3EncodeAluInstruction(emit, decode, Instruction(IL_ABS, {Source{kXyzw, true, true}})), kIlSuccess);
  EXPECT_EQ(plain, (std::array<uint32_t, 4>{record.rgbAddr[kFirstSlot], record.alphaAddr[kFirstSlot],
                                            record.rgbInst[kFirstSlot], record.alphaInst[kFirstSlot]}));
}

TEST_F(IlAluEncoder, MoveWithAPreSubtractComputesItFromTheFirstTwoOperands) {
  struct Case {
    int presub;
    Vector expected;
  };
  const Vector a{0.5f, 2, -1, 3}, b{1, 1, 4, -2};
  // The expected values are, in order, 1 - 2a, b - a, a + b and 1 - a. For the first component,
  // with a = 0.5 and b = 1, that makes 0, 0.5, 1.5 and 0.5.
  const Case cases[] = {
      {0, {0, -3, 3, -5}},
      {1, {0.5f, -1, 5, -5}},
      {2, {1.5f, 3, 3, 1}},
      {3, {0.5f, -1, 2, -2}},
  };
  for (const Case& c : cases) {
    IlAluInstruction in = Instruction(IL_MOV, {});
    // A move counts as one operand, but the pre-subtract forms 1 and 2 read the second as well.
    in.operandCount = 2;
    in.presub = c.presub;
    EXPECT_EQ(Run(in, {a, b, Vector{}}), c.expected) << c.presub;
  }
}

TEST_F(IlAluEncoder, AnInstructionPastTheLimitIsRefusedAndWritesNothing) {
  struct Case {
    uint32_t opcode;
    uint32_t slot;
    uint32_t result;
  };
  // The cases fit a limit of 62 slots: a move at 61 fills the last one, and COS with seven slots
  // still fits at 55 but not at 56. CLAMP has no literals to fold here and needs two. Opcode 2 and
  // IL_TEX are refused even at slot 0.
  const Case cases[] = {
      {IL_MOV, 61, kIlSuccess},
      {IL_ADD, 61, kIlSuccess},
      {IL_MOV, 62, kIlResourcesExceeded},
      {IL_COS, 55, kIlSuccess},
      {IL_COS, 56, kIlResourcesExceeded},
      {IL_CLAMP, 61, kIlResourcesExceeded},
      {IL_SINCOS, 55, kIlResourcesExceeded},
      {2, 0, kIlResourcesExceeded},
      {IL_TEX, 0, kIlResourcesExceeded},
  };
  for (const Case& c : cases) {
    // A new record for each case, so that the bytewise comparison below sees only what this case
    // wrote.
    PixelShaderRecord fresh;
    emit.record = &fresh;
    emit.aluCount = c.slot;
    EXPECT_EQ(G3EncodeAluInstruction(emit, decode, Instruction(c.opcode, {})), c.result)
        << c.opcode << " at " << c.slot;
    if (c.result != kIlSuccess) {
      const PixelShaderRecord untouched;
      EXPECT_EQ(std::memcmp(&fresh, &untouched, sizeof fresh), 0) << c.opcode;
      EXPECT_EQ(emit.aluCount, c.slot);
    } else {
      // Holds for cases whose sequence takes its full length; operands and literals can make
      // others shorter than G3CountAluSlots says.
      EXPECT_EQ(emit.aluCount, c.slot + G3CountAluSlots(c.opcode));
    }
  }
  // The longest form, with four different divisor components; the table of slot counts has six for
  // a replicated divisor.
  EXPECT_EQ(G3CountAluSlots(IL_MOD), 9u);
  EXPECT_EQ(G3CountAluSlots(IL_KIL), kIlUnknownOpcodeSlots);
}

TEST(IlArgumentSelects, NameTheSelectsOfEachPosition) {
  namespace rgb = pixel_rgb_sel;
  struct Case {
    Swizzle swizzle;
    uint32_t position;
    uint32_t rgbSelect;
    uint32_t alphaSelect;
  };
  // For alpha, x, y and z at position p are 3p plus the component, so y at position 1 is 4, and w
  // is 9 + p. For rgb the replicated z moves on by four for each position, but the rotated forms
  // by one. Zero and one have the same select at every position.
  const Case cases[] = {
      {{0, 1, 2, 3}, 0, rgb::kXyz, 9},
      {{0, 1, 2, 0}, 2, 8, 6},
      {{0, 0, 0, 1}, 1, 5, 4},
      {{1, 1, 1, 2}, 0, rgb::kYyy, 2},
      {{1, 2, 0, 3}, 1, rgb::kYzx + 1, 10},
      {{2, 2, 2, 3}, 2, rgb::kZzz + 8, 11},
      {{2, 0, 1, 4}, 0, rgb::kZxy, 16},
      {{3, 3, 3, 5}, 1, rgb::kWww + 1, 17},
      {{3, 2, 1, 3}, 2, rgb::kWzy + 2, 11},
      {{4, 4, 4, 4}, 1, rgb::kZero, 16},
      {{5, 5, 5, 5}, 2, rgb::kOne, 17},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(G3SelectRgbArgument(c.swizzle, c.position), c.rgbSelect) << c.swizzle[0] << c.swizzle[1] << c.swizzle[2];
    EXPECT_EQ(G3SelectAlphaArgument(c.swizzle[3], c.position), c.alphaSelect) << c.swizzle[3] << " at " << c.position;
  }
  // A selector above 5 is taken as w: 9 plus position 1 is 10.
  EXPECT_EQ(G3SelectAlphaArgument(7, 1), 10u);
}

}  // namespace
}  // namespace zrv::gl::g3il
