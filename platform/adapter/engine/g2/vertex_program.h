// The second generation's programmable vertex engine: it runs the instructions that the driver put into the engine's
// memory on the inputs of one vertex. The memory is the transform engine's vector memory, of which two banks hold
// code and two hold constants; two registers say where the running program and its constants lie.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace sim::g2 {

using Vector = std::array<float, 4>;

// Where in the memory the words of each part lie, in four-word slots.
inline constexpr uint32_t kCodeBanks[] = {0x080, 0x180};
inline constexpr uint32_t kCodeBankSlots = 64;
inline constexpr uint32_t kConstantBanks[] = {0x000, 0x100};
inline constexpr uint32_t kConstantBankSlots = 96;
inline constexpr uint32_t kMemorySlots = 0x200;

inline constexpr uint32_t kProgramRange = 0x8B4;   // first slot, position slot, last slot: ten bits each
inline constexpr uint32_t kConstantRange = 0x8B5;  // first constant in the low byte, their count in the third
inline constexpr uint32_t kEngineControl = 0x820;  // the program runs while bits 2 and 4 are set
inline constexpr uint32_t kProgramRuns = 0x14;
inline constexpr uint32_t kInputRegisters = 16;

// What a program wrote, with a lane mask for each output.
struct VertexOutputs {
  struct Output {
    Vector value{};
    uint32_t written = 0;  // bit 0 for x
  };

  Output position;
  std::array<Output, 4> colours;  // front primary, front secondary, back primary, back secondary
  std::array<Output, 6> texCoords;
  Output fog;        // in x
  Output pointSize;  // in x
};

struct VertexProgramRun {
  std::span<const float> memory;  // kMemorySlots slots of four floats
  uint32_t programRange = 0;
  uint32_t constantRange = 0;
  std::array<Vector, kInputRegisters> inputs{};
};

// Empty when the program ran; else what the engine could not do, for the card's fault log.
std::string RunVertexProgram(const VertexProgramRun& run, VertexOutputs& outputs);

}  // namespace sim::g2
