// The engine's operations, also those that no translator emits, one instruction at a time: the driver's interpreter
// and the card's vertex engine give the values that the operations define.
#include <gmock/gmock.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "opengl/layers/g2/programs/vertex_engine/compiled.h"
#include "opengl/layers/g2/programs/vertex_engine/interpreter.h"
#include "platform/adapter/engine/g2/vertex_program.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::Pointwise;

// Runs a table of single engine instructions through the driver's interpreter and the card's
// vertex engine, and compares each result with an expected value written in the table. The helpers
// pack the source and control words by hand, so no translator or compiler takes part. Each
// instruction reads the same three input registers and writes the texture coordinates of unit 0,
// where both runs are read back.
constexpr uint32_t kInputFile = 1;
// In numbers 0 + 8 + 128 + 1536 = 0x688: lane x selects component 0, y selects 1, z selects 2 and
// w selects 3.
constexpr uint32_t kIdentity = 0 | 1 << 3 | 2 << 6 | 3 << 9;  // the four selects, x first

// Input register `index` read through `selects` (three bits a lane) with the negations of `negate`.
constexpr uint32_t Source(uint32_t index, uint32_t selects = kIdentity, uint32_t negate = 0) {
  // The index starts at bit 5, the twelve select bits at 13, and the negations at 25, one bit a
  // lane with x lowest, so 0xF negates all four.
  return kInputFile | index << 5 | selects << 13 | negate << 25;
}

// One instruction that writes the texture coordinates of unit 0.
VertexEngineInstruction Into(uint32_t opcode, std::array<uint32_t, 3> sources) {
  // The mask at bit 20 enables all four lanes, so no lane of the result keeps an old value.
  return {opcode | G2_DST_TEXCOORD << 8 | 0xFu << 20, sources};
}

struct Case {
  const char* what;
  VertexEngineInstruction instruction;
  VsVector expected;
};

// Register 1 is all zeros for the edge cases of reciprocals, roots and logarithms. Register 2 has
// w = 2.5, which gives the exponent and rounding cases a fraction.
const std::array<VsVector, 3> kInputs{{{0.5f, 2, 0, 3}, {0, 0, 0, 0}, {-10, 4, 300, 2.5f}}};

const Case kCases[] = {
    {"reciprocal of a zero w",
     Into(ME_RECIP_DX, {Source(1), Source(1), Source(1)}),
     {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX}},
    {"reciprocal of a zero x", Into(ME_RECIP_FF, {Source(1), Source(1), Source(1)}), {0, 0, 0, 0}},
    {"reciprocal square root of a zero w",
     Into(ME_RECIP_SQRT_DX, {Source(1), Source(1), Source(1)}),
     {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX}},
    {"logarithm of a zero w",
     Into(ME_LOG_BASE2_FULL_DX, {Source(1), Source(1), Source(1)}),
     {-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX}},
    {"logarithm parts of a zero w",
     Into(ME_LOG_BASE2_DX, {Source(1), Source(1), Source(1)}),
     {-FLT_MAX, 1, -FLT_MAX, 1}},
    {"exponent parts of 2.5", Into(ME_EXP_BASE2_DX, {Source(2), Source(2), Source(2)}), {4, 0.5f, 5.656854f, 1}},
    {"e to the x",
     Into(ME_EXP_BASEE_FF, {Source(1, 5 | 5 << 3 | 5 << 6 | 5 << 9), Source(1), Source(1)}),
     {2.7182817f, 2.7182817f, 2.7182817f, 2.7182817f}},
    {"lighting coefficients", Into(ME_LIGHT_COEFF_DX, {Source(0), Source(0), Source(0)}), {1, 0.5f, 8, 1}},
    {"x times y", Into(ME_MULTIPLY, {Source(0), Source(0), Source(0)}), {1, 1, 1, 1}},
    {"twice a product and a sum", Into(VE_MULTIPLYX2_ADD, {Source(0), Source(2), Source(0)}), {-9.5f, 18, 0, 18}},
    {"a clamped product whose w exceeds the limit",
     Into(VE_MULTIPLY_CLAMP, {Source(0), Source(2), Source(1)}),
     {0, 0, 0, 0}},
    {"floor and rounding",
     Into(VE_FLT2FIX_DX_RND, {Source(2, kIdentity, 0xF), Source(2), Source(2)}),
     {10, -4, -300, -2}},
    // Select 4 with its negation reads -0.0, select 5 -1.0; selects 6 and 7 read +0.0 whatever the negation.
    {"the constant selects",
     Into(VE_MULTIPLY, {Source(2, 4 | 5 << 3 | 6 << 6 | 7 << 9, 0xF), Source(1, 5 | 5 << 3 | 5 << 6 | 5 << 9), 0}),
     {-0.0f, -1, 0, 0}},
};

class Operations : public ::testing::TestWithParam<Case> {};

TEST_P(Operations, TheInterpreterAndTheCardGiveTheDefinedValue) {
  const Case& c = GetParam();
  std::vector<VsVector> inputs(kInputs.begin(), kInputs.end());
  std::vector<VsVector> temporaries(kG2TemporarySlots);
  G2VsRegisterFiles files{.inputs = inputs, .temporaries = temporaries};
  G2VsRunProgram({&c.instruction, 1}, files);
  // Equal bits pass at once; otherwise the error may be a millionth of the expected value. An
  // infinity therefore fails where FLT_MAX is expected, since their difference is infinite.
  const auto same = [](const VsVector& actual, const VsVector& expected) {
    for (int i = 0; i < 4; ++i) {
      if (std::bit_cast<uint32_t>(actual[i]) != std::bit_cast<uint32_t>(expected[i]) &&
          std::abs(actual[i] - expected[i]) > 1e-6f * std::abs(expected[i]))
        return false;
    }
    return true;
  };
  EXPECT_TRUE(same(files.texCoords[0], c.expected)) << c.what << " in the interpreter";

  std::vector<float> memory(4 * sim::g2::kMemorySlots);
  // A slot is four floats, the size of one instruction, so this fills exactly the first slot of
  // the first code bank.
  std::memcpy(&memory[4 * sim::g2::kCodeBanks[0]], &c.instruction, sizeof c.instruction);
  // The ranges stay zero: the last instruction is number 0, so the program is one instruction
  // long, and there are no constants.
  sim::g2::VertexProgramRun run{.memory = memory};
  std::copy(kInputs.begin(), kInputs.end(), run.inputs.begin());
  sim::g2::VertexOutputs outputs;
  EXPECT_EQ(sim::g2::RunVertexProgram(run, outputs), "");
  EXPECT_TRUE(same(outputs.texCoords[0].value, c.expected)) << c.what << " on the card";
}

INSTANTIATE_TEST_SUITE_P(G2, Operations, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace zrv::test
