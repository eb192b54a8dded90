// The fourth generation's vertex program on the card: each vertex of a draw runs the program that the last load
// made current, fetching from the stream that its fetch constant names and reading the vertex constants, and the
// draw shows what it exported.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "platform/adapter/adapter.h"
#include "platform/machine/machine.h"

namespace sim {
namespace {

using Words = std::vector<uint32_t>;
using Vector = std::array<float, 4>;
using testing::ElementsAre;
using testing::IsEmpty;

uint32_t F(float value) { return std::bit_cast<uint32_t>(value); }

// One clause of two instructions, which ends the program: a fetch of two floats into register 1 from stream 0,
// with z = 0 and w = 1, at (index * 2) dwords; then export 62 = register 1 times vertex constant 0.
Words PositionProgram() {
  const uint64_t cf = 1 | 2ull << 12 | 1ull << 16 | 2ull << 44;  // Address 1, two instructions, the first a fetch.
  return {static_cast<uint32_t>(cf),
          static_cast<uint32_t>(cf >> 32),
          0,
          0 | 0 << 5 | 1 << 12 | 0 << 20,
          (0 | 1 << 3 | 4 << 6 | 5 << 9) | 37u << 16,
          2,
          62 | 1 << 15 | 0xF << 16,
          0,
          1u << 31 | 1u << 24 | 1u << 16};
}

class VertexProgram : public testing::Test {
 protected:
  static constexpr uint32_t kStream = 0x1000, kCode = 0x2000;

  VertexProgram() {
    chip.Write(0x1C0, chip.VideoMemoryBase());
    chip.Write(0x1C1, 12);
    chip.Write(0x1D0, 1);
    machine.adapter().drawEngine().Watch([this](const Draw& draw) { draws.push_back(draw); });
    // Three vertices of x and y, a stream of their 24 bytes, and a scale of (2, 3) in the vertex bank.
    Put(kStream, {F(1), F(2), F(3), F(4), F(5), F(6)});
    Run({0xC0062D00, 0x10000, (base() + kStream) | 3, 24 | 3u << 26, 0, 0, 0, 0});
    Run({0xC0042D00, 4 * 256, F(2), F(3), F(1), F(1)});
  }
  uint32_t base() const { return chip.VideoMemoryBase(); }
  void Put(uint32_t offset, const Words& words) {
    std::memcpy(&chip.VideoMemory()[offset], words.data(), 4 * words.size());
  }
  void Run(const Words& words) {
    const uint32_t start = chip.Read(0x1C5);
    Put(4 * start, words);
    chip.Write(0x1C5, start + words.size());
  }
  static std::vector<Vector> Positions(const Draw& draw) {
    std::vector<Vector> positions;
    for (const DrawVertex& vertex : draw.vertices) positions.push_back(vertex.position);
    return positions;
  }

  Machine machine{{.stage = BootStage::kHardware, .adapter = {.generation = Generation::kG4}}};
  Chip& chip = machine.adapter().chip();
  std::vector<Draw> draws;
};

TEST_F(VertexProgram, EachVertexRunsTheProgramOfTheLastLoad) {
  // The same program from video memory, by the load packet, and inline.
  const Words program = PositionProgram();
  Put(kCode, program);
  Words load{
      0xC00B2500, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, base() + kCode, static_cast<uint32_t>(program.size()),
      0x10,       0};
  Run(load);
  Run({0xC0003600, 0x00030084});
  Words inlineCode{0xC0002B00 + static_cast<uint32_t>(program.size() + 1) * 0x10000, 0,
                   static_cast<uint32_t>(program.size())};
  inlineCode.insert(inlineCode.end(), program.begin(), program.end());
  load[9] |= 0x10;
  Put(kCode, Words(program.size(), 0xFFFFFFFF));
  Run(load);
  Run(inlineCode);
  Run({0xC0013600, 0x00020042, 0x00000002});
  EXPECT_THAT(machine.report().Take(), IsEmpty());

  ASSERT_EQ(draws.size(), 2u);
  EXPECT_THAT(Positions(draws[0]), ElementsAre(Vector{2, 6, 0, 1}, Vector{6, 12, 0, 1}, Vector{10, 18, 0, 1}));
  ASSERT_EQ(draws[0].exported.size(), 3u);
  EXPECT_EQ(draws[0].exported[0].size(), 1u) << "only the position is exported";
  EXPECT_THAT(Positions(draws[1]), ElementsAre(Vector{10, 18, 0, 1}, Vector{2, 6, 0, 1}));
}

TEST_F(VertexProgram, AVertexOutsideItsStreamExportsNothing) {
  const Words program = PositionProgram();
  Words inlineCode{0xC0002B00 + static_cast<uint32_t>(program.size() + 1) * 0x10000, 0,
                   static_cast<uint32_t>(program.size())};
  inlineCode.insert(inlineCode.end(), program.begin(), program.end());
  Run(inlineCode);
  Run({0xC00B2500, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, static_cast<uint32_t>(program.size()), 0x10,
       0});
  Run({0xC0013600, 0x00020042, 0x00030000});
  EXPECT_THAT(machine.report().Take(), IsEmpty());
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_THAT(draws[0].exported, IsEmpty()) << "index 3 lies past the stream's 24 bytes";
  EXPECT_EQ(machine.adapter().drawEngine().GetTotals().unknownState, 1u);
}

}  // namespace
}  // namespace sim
