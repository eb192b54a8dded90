// Runs the instruction words of the third generation's vertex engine on one vertex. It shares nothing with the driver,
// so that a mistake there cannot cancel itself out. The second generation's engine is the card's own.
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
  Registers Run(std::span<const std::byte> code) const;

  Registers inputs;
  Registers constants;
};

}  // namespace zrv::test
