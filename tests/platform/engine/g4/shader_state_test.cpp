// The fourth generation's shader-state packets on the card: the command processor steps over each, whatever its
// length, keeps it in order, and goes on with the packets behind it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/adapter/adapter.h"
#include "platform/machine/machine.h"

namespace sim {
namespace {

using Words = std::vector<uint32_t>;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

uint32_t Packet(uint32_t opcode, size_t words) {
  return 0xC0000000 | static_cast<uint32_t>(words - 1) << 16 | opcode << 8;
}

class FourthGeneration : public testing::Test {
 protected:
  FourthGeneration() {
    chip.Write(0x1C0, chip.VideoMemoryBase());
    chip.Write(0x1C1, 12);
    chip.Write(0x1D0, 1);
  }
  void Run(const Words& words) {
    const uint32_t start = chip.Read(0x1C5);
    std::memcpy(&chip.VideoMemory()[4 * start], words.data(), 4 * words.size());
    chip.Write(0x1C5, start + words.size());
  }

  Machine machine{{.stage = BootStage::kHardware, .adapter = {.generation = Generation::kG4}}};
  Chip& chip = machine.adapter().chip();
};

TEST_F(FourthGeneration, ShaderStatePacketsAreSteppedOverAndKept) {
  Words blocks{Packet(0x25, 12)};
  for (uint32_t i = 0; i < 12; ++i) blocks.push_back(0x100 + i);
  Run({Packet(0x2E, 2), 0, 0x10000});
  Run(blocks);
  Run({Packet(0x2D, 5), 1024, 0x3F800000, 0, 0, 0x3F800000, Packet(0x2B, 4), 0, 2, 0xAA, 0xBB});
  const std::vector<g4::StatePacket> packets = machine.adapter().drawEngine().StatePackets();
  ASSERT_EQ(packets.size(), 4u);
  EXPECT_EQ(packets[0].opcode, 0x2Eu);
  EXPECT_THAT(packets[0].data, ElementsAre(0, 0x10000));
  EXPECT_EQ(packets[1].opcode, 0x25u);
  EXPECT_EQ(packets[1].data, Words(blocks.begin() + 1, blocks.end()));
  EXPECT_EQ(packets[2].opcode, 0x2Du);
  EXPECT_THAT(packets[2].data, ElementsAre(1024, 0x3F800000, 0, 0, 0x3F800000));
  EXPECT_EQ(packets[3].opcode, 0x2Bu);
  EXPECT_THAT(packets[3].data, ElementsAre(0, 2, 0xAA, 0xBB));
  EXPECT_EQ(machine.adapter().drawEngine().GetTotals().draws, 0u) << "none of them is a draw";
}

// Blocks 0 and 2 come from video memory, each its own number of registers however many runs of eight words its
// address asks for; a block marked inline keeps what single register writes gave it. A block at an address that
// is not mapped is a fault, and the load changes no register.
TEST_F(FourthGeneration, RegisterBlocksAreLoadedFromVideoMemoryUnlessMarkedInline) {
  constexpr uint32_t kBlocks = 0x8000;
  Words memory(64);
  for (uint32_t i = 0; i < memory.size(); ++i) memory[i] = 0xB000 + i;
  std::memcpy(&chip.VideoMemory()[kBlocks], memory.data(), 4 * memory.size());
  const uint32_t at = chip.VideoMemoryBase() + kBlocks;
  Run({0x00002180, 0x5151});  // A single write into block 3, which the load then leaves alone.
  Run({Packet(0x25, 12), at | 2, 0x10, (at + 128) | 1, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0, 0x10, 0});
  EXPECT_THAT(machine.report().Take(), IsEmpty());
  EXPECT_EQ(chip.Stored(0x2000), 0xB000u);
  EXPECT_EQ(chip.Stored(0x2013), 0xB013u) << "the last of block 0's twenty registers";
  EXPECT_EQ(chip.Stored(0x2014), 0u) << "its third run's further words are not registers";
  EXPECT_EQ(chip.Stored(0x2100), 0xB020u);
  EXPECT_EQ(chip.Stored(0x210F), 0xB02Fu) << "block 2 takes the two runs that its address asks for";
  EXPECT_EQ(chip.Stored(0x2110), 0u);
  EXPECT_EQ(chip.Stored(0x2180), 0x5151u);

  Run({Packet(0x25, 12), 0xFFFFFF00, 0x10, at, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0, 0x10, 0});
  EXPECT_THAT(machine.report().Take(), ElementsAre(HasSubstr("0xFFFFFF00")));
  EXPECT_EQ(chip.Stored(0x2100), 0xB020u) << "a failed load changes no block";
}

}  // namespace
}  // namespace sim
