// The transform engine's constant memory: vectors of four floats and single floats, written through an index
// register (address in bits 15-0, the step from one vector or scalar to the next in bits 23-16) and a data port.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace sim {

struct TclMemory {
  // The second generation's memory is twice the first's, whose limit is `vectorCount`.
  static constexpr uint32_t kVectors = 512;
  static constexpr uint32_t kFirstGenerationVectors = 256;
  static constexpr uint32_t kScalars = 256;

  struct Port {
    uint32_t address = 0;
    uint32_t step = 1;
    uint32_t word = 0;  // Within the vector.
  };

  // False past the end of the memory.
  bool WriteVector(uint32_t value);
  bool WriteScalar(uint32_t value);
  // A step of 0 goes on to the next one, as a step of 1 does.
  static void Aim(Port& port, uint32_t index) { port = {index & 0xFFFF, std::max(index >> 16 & 0xFF, 1u), 0}; }

  std::array<float, 4> Vector(uint32_t address) const {
    return {vectors[4 * address], vectors[4 * address + 1], vectors[4 * address + 2], vectors[4 * address + 3]};
  }

  uint32_t vectorCount = kFirstGenerationVectors;
  std::array<float, 4 * kVectors> vectors{};
  std::array<float, kScalars> scalars{};
  Port vectorPort;
  Port scalarPort;
};

}  // namespace sim
