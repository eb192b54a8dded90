// Runs fourth-generation shader microcode on one vertex or one pixel: the control-flow program, its clauses of ALU and
// fetch instructions, the temporaries, constants and export registers.
//
// What the format leaves open is decided here once: a constant source's operand byte is its whole index (0-255)
// unless the instruction addresses it relatively, when bits 0-5 are the index and bit 6 marks it; a constant takes
// its absolute value only from the instruction's flag for the first constant source. Scalar comparisons compare the
// first operand with 0. A mask operation keeps the pixel where its comparison holds in every component it writes,
// writing 0 there and 1 elsewhere. Predicated instructions, predicate operations, loops and the cube operation are
// refused.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sim::g4 {

struct ShaderMachine {
  using Vector = std::array<float, 4>;

  // Preloaded by the caller: a vertex program's GPR 0 holds the vertex index, a pixel program's first GPRs its
  // interpolated values.
  std::array<Vector, 64> registers{};
  std::array<Vector, 256> constants{};
  std::array<Vector, 32> literals{};
  // Reads dword k of the vertex stream of a fetch constant, if the stream has one there; a fetch reads
  // (index * stride + offset) dwords in.
  std::function<std::optional<uint32_t>(uint32_t constant, uint32_t dword)> fetchWord;
  // Samples the texture of a fetch constant at the coordinates. A multisample fetch reads through it too: the
  // sampler resolves the samples of a render surface.
  std::function<Vector(uint32_t constant, const Vector& coordinates)> sample;

  // Written by Run: every export register written, and the buffers that ALLOC reserved, with their sizes.
  std::map<uint32_t, Vector> exports;
  std::map<uint32_t, uint32_t> allocations;
  bool killed = false;  // A mask operation found its comparison false in some component.
  std::string fault;    // Why Run refused; empty when it ran to the end.

  // Runs until EXEC_END. False for an image that runs off its end, an instruction outside the image, a read outside
  // a stream, or anything that the machine refuses.
  bool Run(std::span<const std::byte> image);

 private:
  int32_t a0_ = 0;
  float previousScalar_ = 0;
  bool Exec(std::span<const std::byte> image, uint64_t cf);
  bool Alu(std::span<const std::byte> slot);
  bool Fetch(std::span<const std::byte> slot);
  bool Fail(std::string why);
};

}  // namespace sim::g4
