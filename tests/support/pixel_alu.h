// Runs the ALU slots of a third-generation pixel shader on one fragment. It reads the four words of each slot as the
// chip defines them and shares nothing with the driver, so that a mistake there cannot cancel itself out.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace zrv::test {

struct PixelAlu {
  using Vector = std::array<float, 4>;

  struct Words {
    std::span<const uint32_t> rgbAddr, alphaAddr, rgbInst, alphaInst;
  };

  // A whole shader: its nodes in the order that the node code-address words give, each node's texture instructions
  // before its ALU slots. Only the first node may lack texture instructions, which bit 3 of the configuration says.
  struct Shader {
    uint32_t config = 0;
    std::array<uint32_t, 4> nodeAddress{};
    std::span<const uint32_t> texInst;
    Words alu;
  };
  // Answers the sampled colour for a texture unit, an operation (1 plain, 3 projective, 4 biased) and coordinates.
  using Sampler = std::function<Vector(uint32_t unit, uint32_t op, const Vector& coordinates)>;

  // Answers false when the fragment was killed.
  bool RunShader(const Shader& shader, const Sampler& sample);

  // Runs slots [first, end). Registers 0-31 are the temporaries, 32-63 the constants. A select, operation or scale
  // that the chip does not define fails the test.
  void Run(const Words& words, uint32_t first, uint32_t end);

  std::array<Vector, 64> registers{};
  std::array<std::array<std::optional<float>, 4>, 4> colorOutputs{};  // by target, then channel
  std::optional<float> depthOutput;
};

}  // namespace zrv::test
