// The third generation's programmable vertex engine: its memory, which the driver fills through an address and a
// data port, and the instructions that it runs there on the inputs of each vertex. What the program makes goes to
// the output registers, which the output-format registers give their meanings in order.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/adapter/chip.h"

namespace sim::g3 {

using Vector = std::array<float, 4>;

inline constexpr uint32_t kInputs = 32;
inline constexpr uint32_t kOutputs = 16;
inline constexpr uint32_t kInstructionSlots = 512;  // Constants follow the code.
inline constexpr uint32_t kConstantSlots = 512;
// After the constants, the user's clip planes in clip space, one slot each.
inline constexpr uint32_t kClipPlaneSlots = 6;
inline constexpr uint32_t kFirstClipPlaneSlot = kInstructionSlots + kConstantSlots;
inline constexpr uint32_t kMemorySlots = kFirstClipPlaneSlot + kClipPlaneSlots;

struct VertexOutputs {
  std::array<Vector, kOutputs> registers{};
  uint32_t written = 0;  // A bit for each register that some instruction wrote.
};

// The program that the code-control register names, taken apart once for a draw and run on each of its vertices.
class VertexProgram {
 public:
  // Empty when the program can run; else what the engine cannot do, and the program runs on nothing.
  const std::string& Fault() const { return fault_; }
  void Run(const std::array<Vector, kInputs>& inputs, VertexOutputs& outputs) const;
  // The program on up to kBatch vertices at once, each instruction taken once for all of them: each vertex's outputs
  // are what Run makes of its inputs in outputs that start at zero, whatever they held before.
  static constexpr uint32_t kBatch = 4;
  void RunBatch(std::span<const std::array<Vector, kInputs>* const> inputs, std::span<VertexOutputs> outputs) const;

 private:
  friend class VertexEngine;
  enum class Source : uint8_t { kTemporary, kInput, kConstant, kRelativeConstant };
  struct Operand {
    Source source = Source::kConstant;
    uint8_t index = 0;
    uint8_t addressLane = 0;
    std::array<uint8_t, 4> selects{};  // 0-3 a lane, 4 zero and 5 one.
    uint8_t negates = 0;               // A bit for each lane.
    bool whole = false;                // Each lane its own, none negated: the register as it is.
    Vector value{};  // A constant's whole value, its lanes picked; a relative constant's is that of its index.
  };
  enum class Target : uint8_t { kTemporary, kAddress, kOutput, kOutputSplat };
  struct Instruction {
    uint32_t opcode = 0;
    uint8_t reads = 0;  // A bit for each operand that the operation reads.
    std::array<Operand, 3> operands{};
    Target target = Target::kTemporary;
    uint8_t index = 0;
    uint8_t mask = 0;
  };

  std::vector<Instruction> code_;
  // The constants that a relative read reaches: those of the program, from its base.
  std::span<const uint32_t> constants_;
  uint32_t temporariesNamed_ = 0;  // The temporaries below this are the ones that the code names.
  uint32_t inputsRead_ = 0;        // A bit for each input that an instruction reads.
  std::string fault_;
};

class VertexEngine {
 public:
  // Claims the ports through which the driver writes code and constants.
  explicit VertexEngine(Chip& chip);

  // The program as the registers and the memory now hold it; the memory must not change while it runs.
  VertexProgram Program() const;
  // The program on one vertex: empty when it ran, else what the engine cannot do, and then it ran on nothing.
  std::string Run(const std::array<Vector, kInputs>& inputs, VertexOutputs& outputs) const;
  // The program's words, for a test that watches a draw.
  std::vector<uint32_t> Code() const;
  Vector ClipPlane(uint32_t plane) const;
  // The constant memory, four floats a slot, for a test that watches a draw.
  std::vector<float> Constants() const;
  void Reset();

 private:
  void WriteData(uint32_t value);

  Chip& chip_;
  std::vector<uint32_t> memory_;  // Four words a slot.
  uint32_t address_ = 0;
  uint32_t lane_ = 0;
};

}  // namespace sim::g3
