// The third generation's programmable vertex engine: its memory, which the driver fills through an address and a
// data port, and the instructions that it runs there on the inputs of each vertex. What the program makes goes to
// the output registers, which the output-format registers give their meanings in order.
#pragma once

#include <array>
#include <cstdint>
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

class VertexEngine {
 public:
  // Claims the ports through which the driver writes code and constants.
  explicit VertexEngine(Chip& chip);

  // Empty when the program ran; else what the engine could not do.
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
