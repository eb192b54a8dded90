// Runs the instruction words of the vertex engine on one vertex, as the third generation or the second reads them. It
// shares nothing with the driver, so that a mistake there cannot cancel itself out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>

namespace zrv::test {

struct VertexEngine {
  using Vector = std::array<float, 4>;
  using Registers = std::map<uint32_t, Vector>;

  // Answers the output registers that were written. A component that nothing has written is NaN, there and in the
  // temporaries. A malformed word, or a read of an input or constant that is not there, fails the test.
  // On the second generation, outputs are keyed by SecondGenerationOutput.
  Registers Run(std::span<const std::byte> code) const;

  // The second generation's outputs have a file each: 4 position, 5 colours, 6 texture coordinates, 7 fog, 8 point
  // size. Its math unit reads lanes of the first operand only, and fog and point size take lane x.
  static constexpr uint32_t SecondGenerationOutput(uint32_t file, uint32_t index) { return file << 8 | index; }

  Registers inputs;
  Registers constants;
  bool secondGeneration = false;
};

}  // namespace zrv::test
