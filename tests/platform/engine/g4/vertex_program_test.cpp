// The fourth generation's vertex program on the card: each vertex of a draw runs the program that the last load
// made current, fetching from the stream that its fetch constant names and reading the vertex constants, and the
// draw shows what it exported.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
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

// The fetch of PositionProgram, then a loop on loop constant 3 of register 1 times vertex constant 0, then export 62 =
// register 1. Each LOOP names the clause behind its LOOP_END, each LOOP_END the first clause of its body.
Words LoopProgram() {
  const auto entry = [](uint64_t address, uint64_t count, uint64_t opcode, uint64_t more = 0) {
    return address | count << 12 | more | opcode << 44;
  };
  const std::array<uint64_t, 6> cf{entry(3, 1, 1, 1ull << 16),
                                   entry(5, 0, 7, 3ull << 16),
                                   entry(4, 1, 1),
                                   entry(4, 0, 8, 3ull << 16),
                                   entry(5, 1, 2),
                                   0};
  Words words(9);
  for (size_t e = 0; e < cf.size(); ++e) std::memcpy(reinterpret_cast<std::byte*>(words.data()) + 6 * e, &cf[e], 6);
  const Words position = PositionProgram();
  words.insert(words.end(), position.begin() + 3, position.begin() + 6);          // the fetch
  words.insert(words.end(), {1 | 0xF << 16, 0, 1u << 31 | 1u << 24 | 1u << 16});  // r1 = r1 * c0
  words.insert(words.end(), {62 | 1 << 15 | 0xF << 16, 0, 1u << 31 | 1u << 30 | 2u << 24 | 1u << 16 | 1u << 8});
  return words;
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

// A loop constant reaches the vertex program's loops from its packet: the body runs as often as the constant's count
// says, not at all for 0, and the pixel program's constants behind the vertex program's leave it alone.
TEST_F(VertexProgram, ALoopRunsAsOftenAsItsLoadedConstantCounts) {
  const Words program = LoopProgram();
  Words inlineCode{0xC0002B00 + static_cast<uint32_t>(program.size() + 1) * 0x10000, 0,
                   static_cast<uint32_t>(program.size())};
  inlineCode.insert(inlineCode.end(), program.begin(), program.end());
  Run(inlineCode);
  Run({0xC00B2500, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, static_cast<uint32_t>(program.size()), 0x10,
       0});
  for (uint32_t count : {2u, 0u, 3u}) {
    Run({0xC0082D00, 0x100C0, 0, 0, 0, count, 0, 0, 0, 0});
    Run({0xC0082D00, 0x100C0 + 32, 0, 0, 0, 7, 0, 0, 0, 0});
    Run({0xC0003600, 0x00030084});
  }
  EXPECT_THAT(machine.report().Take(), IsEmpty());
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_THAT(Positions(draws[0]), ElementsAre(Vector{4, 18, 0, 1}, Vector{12, 36, 0, 1}, Vector{20, 54, 0, 1}));
  EXPECT_THAT(Positions(draws[1]), ElementsAre(Vector{1, 2, 0, 1}, Vector{3, 4, 0, 1}, Vector{5, 6, 0, 1}));
  EXPECT_THAT(Positions(draws[2]), ElementsAre(Vector{8, 54, 0, 1}, Vector{24, 108, 0, 1}, Vector{40, 162, 0, 1}));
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

// The card keeps each program decoded by its words: code changed in place at the same address runs as changed, and a
// vertex that the indices name again exports what it exported the first time.
TEST_F(VertexProgram, CodeChangedInPlaceRunsAsChangedAndRepeatedIndicesExportAlike) {
  Words program = PositionProgram();
  const Words load{
      0xC00B2500, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, base() + kCode, static_cast<uint32_t>(program.size()),
      0x10,       0};
  Put(kCode, program);
  Run(load);
  Run({0xC0033600, 0x00050042, 0x00000002, 0x00010002, 0x00000000});  // indices 2, 0, 2, 1, 0
  program[8] = (program[8] & ~(0x1Fu << 24)) | 0u << 24;              // the export adds in place of multiplying
  Put(kCode, program);
  Run(load);
  Run({0xC0003600, 0x00030084});
  EXPECT_THAT(machine.report().Take(), IsEmpty());
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_THAT(Positions(draws[0]), ElementsAre(Vector{10, 18, 0, 1}, Vector{2, 6, 0, 1}, Vector{10, 18, 0, 1},
                                               Vector{6, 12, 0, 1}, Vector{2, 6, 0, 1}));
  EXPECT_THAT(Positions(draws[1]), ElementsAre(Vector{3, 5, 1, 2}, Vector{5, 7, 1, 2}, Vector{7, 9, 1, 2}));
}

// Vertices whose fetches read the same words export the same, but for what the program makes of the index itself:
// here export 0 copies register 0, which holds it.
TEST_F(VertexProgram, VerticesThatFetchTheSameWordsExportTheirOwnIndex) {
  Put(kStream, {F(1), F(2), F(3), F(4), F(1), F(2)});
  Words copiesIndex = PositionProgram();
  copiesIndex[0] = (copiesIndex[0] & ~(0xFu << 12)) | 3u << 12;  // Three instructions.
  copiesIndex.insert(copiesIndex.end(), {0 | 1 << 15 | 0xF << 16, 0, 1u << 31 | 1u << 30 | 2u << 24});
  for (const Words& code : {PositionProgram(), copiesIndex}) {
    Words inlineCode{0xC0002B00 + static_cast<uint32_t>(code.size() + 1) * 0x10000, 0,
                     static_cast<uint32_t>(code.size())};
    inlineCode.insert(inlineCode.end(), code.begin(), code.end());
    Run(inlineCode);
    Run({0xC00B2500, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, static_cast<uint32_t>(code.size()), 0x10,
         0});
    Run({0xC0003600, 0x00030084});
  }
  EXPECT_THAT(machine.report().Take(), IsEmpty());
  ASSERT_EQ(draws.size(), 2u);
  for (const Draw& draw : draws) {
    EXPECT_THAT(Positions(draw), ElementsAre(Vector{2, 6, 0, 1}, Vector{6, 12, 0, 1}, Vector{2, 6, 0, 1}));
  }
  ASSERT_EQ(draws[1].exported.size(), 3u);
  for (uint32_t vertex = 0; vertex < 3; ++vertex) {
    const auto index = draws[1].exported[vertex].find(0);
    ASSERT_NE(index, draws[1].exported[vertex].end()) << vertex;
    const auto at = static_cast<float>(vertex);
    EXPECT_EQ(index->second, (Vector{at, at, at, at})) << vertex;
  }
}

}  // namespace
}  // namespace sim
