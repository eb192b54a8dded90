// Runs the ALU slots of a third-generation pixel shader on one fragment. It reads the four words of each slot as the
// chip defines them and shares nothing with the driver, so that a mistake there cannot cancel itself out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace zrv::test {

struct PixelAlu {
  using Vector = std::array<float, 4>;

  struct Words {
    std::span<const uint32_t> rgbAddr, alphaAddr, rgbInst, alphaInst;
  };

  // Runs slots [first, end). Registers 0-31 are the temporaries, 32-63 the constants. A select, operation or scale
  // that the chip does not define fails the test.
  void Run(const Words& words, uint32_t first, uint32_t end);

  std::array<Vector, 64> registers{};
  std::array<std::array<std::optional<float>, 4>, 4> colorOutputs{};  // by target, then channel
  std::optional<float> depthOutput;
};

}  // namespace zrv::test
