// Runs fourth-generation shader microcode on one vertex or one pixel: the control-flow program, its clauses of ALU and
// fetch instructions, the temporaries, constants and export registers. The card decodes a program once and runs the
// decoded form (program_code.h, program_run.h); this machine does the same for one run, with its reads as callbacks.
//
// What the format leaves open is decided here once: a constant source's operand byte is its whole index (0-255)
// unless the instruction addresses it relatively, when bits 0-5 are the index and bit 6 marks it; a constant takes
// its absolute value only from the instruction's flag for the first constant source. Scalar comparisons compare the
// first operand with 0. A mask operation keeps the pixel where its comparison holds in every component it writes,
// writing 0 there and 1 elsewhere.
//
// Predication: the machine keeps one predicate bit, true at the start, which a predicated instruction compares with
// its condition bit, running only where they agree. Nested conditions keep a depth counter in a register, 0 where the
// code runs: a vector push (the compare of its second source's x with 0 by its opcode) gives 0 and a true predicate
// where its first source's x is 0 and the compare holds, else that x plus 1 and a false predicate; the scalar pop
// gives its operand less 1, not below 0, and inversion swaps 0 and 1, each with a predicate true where the result is
// 0; restore takes the predicate from its operand being 0; clear gives the largest float and a false predicate. The
// scalar compares set the predicate from their operand against 0 and give 0 where it holds, 1 elsewhere.
//
// Loops: a loop constant is one dword, its iteration count in bits 0-7, the loop index's first value in bits 8-15 and
// its step, signed, in bits 16-23. LOOP starts the count of its constant, or with a count of 0 goes on behind its
// LOOP_END; LOOP_END adds the step to the index and runs the body again until the count is spent. A constant
// addressed relatively without a0 adds the innermost loop's index (0 outside any loop). Each address field must
// agree with the place the machine finds by nesting: a LOOP's names the first clause behind its LOOP_END, a
// LOOP_END's the first clause of its body. Calls, jumps and conditional clauses are refused.
//
// The cube operation gives, of its first source's direction, twice the major axis's length, the face (+x, -x, +y,
// -y, +z, -z as 0-5) and the places down and across the face before the division; a fetch from a cube map then
// reads the face's s and t, and the face, as its three coordinates.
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

#include "platform/adapter/engine/g4/program_code.h"
#include "platform/adapter/engine/g4/program_run.h"

namespace sim::g4 {

struct ShaderMachine {
  using Vector = g4::Vector;

  // Preloaded by the caller: a vertex program's GPR 0 holds the vertex index, a pixel program's first GPRs its
  // interpolated values.
  std::array<Vector, 64> registers{};
  std::array<Vector, 256> constants{};
  std::array<Vector, 32> literals{};
  std::array<uint32_t, 32> loopConstants{};
  // Reads dword k of the vertex stream of a fetch constant, if the stream has one there; a fetch reads
  // (index * stride + offset) dwords in.
  std::function<std::optional<uint32_t>(uint32_t constant, uint32_t dword)> fetchWord;
  // How a texture fetch's coordinates change from one pixel to the next, along x and along y.
  using Gradient = FetchGradient;
  using Coordinates = FetchCoordinates;
  // The coordinates that the texture fetches of the pixels to the right and below read, in the order they ran, when
  // the program ran there first, as the pixels of a quad run together. A fetch that uses the computed level of
  // detail takes its gradient from the same fetch there; without them it has none and reads the base level.
  std::array<const std::vector<Coordinates>*, 2> neighbourFetches{};
  // Written by Run: the coordinates of each texture fetch, in order.
  std::vector<Coordinates> fetchedCoordinates;
  // Samples the texture of a fetch constant at the coordinates, choosing the level by how they change, or at the
  // level of detail that SetTexLOD gave when the fetch reads it from there. A multisample fetch reads through it
  // too: the sampler resolves the samples of a render surface.
  std::function<Vector(uint32_t constant, const Vector& coordinates, const Gradient& change, std::optional<float> lod)>
      sample;
  // The share of such a sample that its border gives: what the sample would be were every texel 0 and the border 1.
  std::function<Vector(uint32_t constant, const Vector& coordinates, const Gradient& change, std::optional<float> lod)>
      borderShare;

  // Written by Run: every export register written, and the buffers that ALLOC reserved, with their sizes.
  std::map<uint32_t, Vector> exports;
  // A pixel program's colour may leave through the fogged export: its vector half is the colour, its scalar half the
  // share of that colour against the fog colour, which the export unit blends.
  static constexpr uint32_t kFoggedColourExport = 16;
  std::optional<float> fogShare;
  std::map<uint32_t, uint32_t> allocations;
  bool killed = false;  // A mask operation found its comparison false in some component.
  std::string fault;    // Why Run refused; empty when it ran to the end.

  // Runs until EXEC_END. False for an image that runs off its end, an instruction outside the image, a read outside
  // a stream, or anything that the machine refuses.
  bool Run(std::span<const std::byte> image);

 private:
  std::vector<std::byte> image_;  // Of the decoded program.
  ProgramCode code_;
  ProgramLane lane_;
};

}  // namespace sim::g4
