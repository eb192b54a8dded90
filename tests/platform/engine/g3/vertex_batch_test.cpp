// The vertex engine runs its program on a batch of vertices at once, and makes of each vertex, bit for bit, what a run
// on that vertex alone makes: every operation, on operands that pick and negate lanes, constants read directly and
// through the address register, a nop that leaves the last result, both forms of output, and batches that fill only
// some of their lanes, into outputs that held another vertex's.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/adapter/adapter.h"
#include "platform/adapter/engine/g3/registers.h"
#include "platform/adapter/engine/g3/vertex_engine.h"
#include "platform/adapter/engine/vertex_alu.h"
#include "platform/machine/machine.h"

namespace sim::g3 {
namespace {

using Words = std::vector<uint32_t>;
namespace op = vertex_alu::opcode;

constexpr uint32_t kToTemporary = 0, kToAddress = 1, kToOutput = 2, kToOutputSplat = 3;
constexpr uint32_t kTemporary = 0, kInput = 1, kConstant = 2;

constexpr uint32_t Control(uint32_t opcode, uint32_t file, uint32_t index, uint32_t mask = 0xF) {
  return opcode | file << 8 | index << 13 | mask << 20;
}
// An operand word: its lanes picked by `selects` (0-3 a lane, 4 zero, 5 one) and negated where `negates` has a bit.
constexpr uint32_t Operand(uint32_t file, uint32_t index, std::array<uint32_t, 4> selects = {0, 1, 2, 3},
                           uint32_t negates = 0, bool relative = false, uint32_t addressLane = 0) {
  return file | (relative ? 1u : 0u) << 4 | index << 5 | selects[0] << 13 | selects[1] << 16 | selects[2] << 19 |
         selects[3] << 22 | negates << 25 | addressLane << 29;
}

class VertexBatch : public testing::Test {
 protected:
  void Load(const std::vector<Words>& code, const std::vector<std::array<float, 4>>& constants) {
    chip.Write(reg::kVectorAddress, 0);
    for (const Words& instruction : code)
      for (uint32_t word : instruction) chip.Write(reg::kVectorData, word);
    chip.Write(reg::kVectorAddress, kInstructionSlots);
    for (const auto& constant : constants)
      for (float value : constant) chip.Write(reg::kVectorData, std::bit_cast<uint32_t>(value));
    chip.Stored(reg::kCodeControl) = static_cast<uint32_t>(code.size() - 1) << 20;
    chip.Stored(reg::kConstantControl) = static_cast<uint32_t>(constants.size()) << 16;
  }

  // Inputs 0, 1 and 3 run through awkward values; input 2 holds small numbers that address the constants.
  static std::vector<std::array<Vector, kInputs>> Inputs(size_t count) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float values[] = {-0.0f,     0.0f,  std::numeric_limits<float>::quiet_NaN(),
                            kInf,      -kInf, std::numeric_limits<float>::denorm_min(),
                            0.5f,      -1.5f, 2.75f,
                            1e30f,     0.25f, 1.0f,
                            -0.75f,    3.0f,  130.0f,
                            -2.0e-38f, 7.0f};
    std::vector<std::array<Vector, kInputs>> inputs(count);
    size_t next = 0;
    for (size_t v = 0; v < count; ++v) {
      for (uint32_t i : {0u, 1u, 3u})
        for (float& lane : inputs[v][i]) lane = values[next++ % std::size(values)];
      inputs[v][2] = {static_cast<float>(v % 3), 1.5f, -1.0f, static_cast<float>(v)};
    }
    return inputs;
  }

  static bool SameBits(const Vector& a, const Vector& b) { return std::memcmp(a.data(), b.data(), sizeof a) == 0; }

  Machine machine{{.stage = BootStage::kHardware, .adapter = {.generation = Generation::kG3}}};
  Chip& chip = machine.adapter().chip();
  VertexEngine engine{chip};
};

TEST_F(VertexBatch, EveryVertexComesOutAsItsOwnRunMakesIt) {
  const uint32_t a = Operand(kInput, 0, {1, 2, 0, 3}, 0b0010);
  const uint32_t b = Operand(kInput, 1, {0, 4, 2, 5}, 0b1000);
  const uint32_t c = Operand(kInput, 3, {3, 3, 1, 0});
  const uint32_t opcodes[] = {op::kDot4,
                              op::kMultiply,
                              op::kAdd,
                              op::kMultiplyAdd,
                              op::kDistance,
                              op::kFraction,
                              op::kMaximum,
                              op::kMinimum,
                              op::kSetOnGreaterOrEqual,
                              op::kSetOnLess,
                              op::kDoubleMultiplyAdd,
                              op::kClampedMultiply,
                              op::kFloor,
                              op::kRound,
                              op::kExponentParts,
                              op::kLogarithmParts,
                              op::kNaturalExponent,
                              op::kLighting,
                              op::kPower,
                              op::kReciprocal,
                              op::kReciprocalOrZero,
                              op::kReciprocalRoot,
                              op::kReciprocalRootOrZero,
                              op::kScalarMultiply,
                              op::kExponent2,
                              op::kLogarithm2,
                              op::kSaturatedPower,
                              op::kMultiplyAddToo,
                              op::kDoubleMultiplyAddToo};
  const std::vector<std::array<float, 4>> constants = {{1, 2, 3, 4}, {-0.5f, 0.25f, 8, -0.0f}, {9, 10, 11, 12}};
  for (const uint32_t opcode : opcodes) {
    SCOPED_TRACE(opcode);
    // The operation into a temporary and an output; a nop, whose result the splatting output takes; the address
    // from input 2, and constants through it beside one read directly.
    // The clamp's bounds come in order: the third operand's x at most its w.
    const uint32_t third = opcode == op::kClampedMultiply ? Operand(kConstant, 0) : c;
    Load({{Control(opcode, kToTemporary, 4), a, b, third},
          {Control(op::kAdd, kToOutput, 0, 0b1011), Operand(kTemporary, 4), Operand(kConstant, 1, {2, 1, 0, 3}, 1), 0},
          {Control(op::kNop, kToOutputSplat, 1, 0b0110), 0, 0, 0},
          {Control(op::kAdd, kToAddress, 0), Operand(kInput, 2), Operand(kConstant, 0, {4, 4, 4, 4}), 0},
          {Control(op::kMultiplyAdd, kToOutput, 2), Operand(kConstant, 0, {0, 1, 2, 3}, 0, true, 0),
           Operand(kTemporary, 4, {3, 2, 1, 0}, 0b0101), Operand(kConstant, 1, {0, 1, 2, 3}, 0, true, 3)},
          // A constant read directly keeps the sign of its zero.
          {Control(op::kMultiply, kToOutput, 3), Operand(kInput, 0), Operand(kConstant, 1), 0}},
         constants);
    const VertexProgram program = engine.Program();
    ASSERT_EQ(program.Fault(), "");
    for (const size_t count : {size_t{4}, size_t{3}, size_t{1}}) {
      const std::vector<std::array<Vector, kInputs>> inputs = Inputs(count);
      std::vector<const std::array<Vector, kInputs>*> batch;
      for (const auto& vertex : inputs) batch.push_back(&vertex);
      // The batch writes over what the outputs held before.
      VertexOutputs stale;
      for (Vector& r : stale.registers) r.fill(7.0f);
      stale.written = 0xFFFF;
      std::vector<VertexOutputs> together(count, stale);
      program.RunBatch(batch, together);
      for (size_t v = 0; v < count; ++v) {
        VertexOutputs alone;
        program.Run(inputs[v], alone);
        EXPECT_EQ(together[v].written, alone.written);
        for (uint32_t r = 0; r < kOutputs; ++r) {
          EXPECT_TRUE(SameBits(together[v].registers[r], alone.registers[r]))
              << "vertex " << v << " of " << count << ", output " << r;
        }
      }
    }
  }
}

}  // namespace
}  // namespace sim::g3
