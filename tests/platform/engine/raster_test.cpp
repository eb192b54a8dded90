// The first generation's 3D engine at the level of its packets: what a draw leaves in memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>

#include "platform/adapter/adapter.h"
#include "platform/machine/machine.h"

namespace sim {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::Pair;
using Words = std::vector<uint32_t>;

uint32_t F(float value) { return std::bit_cast<uint32_t>(value); }

// A chip with its ring at the start of video memory, drawing into a 32-bit surface of 64 pixels a row, without a
// viewport: vertices are given in the surface's pixels.
class Raster : public testing::Test {
 protected:
  static constexpr uint32_t kColourOffset = 0x10000;
  static constexpr uint32_t kDepthOffset = 0x20000;
  static constexpr uint32_t kPitch = 64;
  static constexpr uint32_t kArgb8888 = 6 << 10;
  // With the bits of unknown use at their reset values.
  static constexpr uint32_t kBothFacesSmoothLastVertex = 0x98008000 | 0x1E | 0x2A00 | 0xC0;
  static constexpr uint32_t kUnitModeReset = 0x04010000;
  static constexpr uint32_t kOne = 33;

  Raster() {
    chip.Write(0x1C0, chip.VideoMemoryBase());
    chip.Write(0x1C1, 12);
    chip.Write(0x1D0, 1);
    Run({0x710, colour, 0x712, kPitch, 0x70F, kArgb8888, 0x713, kBothFacesSmoothLastVertex, 0x714, kUnitModeReset});
  }

  void Run(const Words& words) {
    const uint32_t start = chip.Read(0x1C5);
    std::memcpy(&chip.VideoMemory()[4 * start], words.data(), 4 * words.size());
    chip.Write(0x1C5, start + words.size());
  }

  // One triangle with inline vertices of x, y, z and a colour of four floats.
  void Triangle(std::array<std::array<float, 2>, 3> corners, float red, float z = 0.5f) {
    Words words = {0xC0162500, 0x80000006, 0x30174};
    for (const auto& [x, y] : corners) words.insert(words.end(), {F(x), F(y), F(z), F(red), 0, 0, F(1)});
    Run(words);
  }

  uint32_t Colour(uint32_t x, uint32_t y) {
    uint32_t pixel;
    chip.ReadMemory(colour + 4 * (y * kPitch + x), &pixel, 4);
    return pixel;
  }

  static MachineConfig FirstGeneration() {
    MachineConfig config{.stage = BootStage::kHardware};
    config.adapter.generation = Generation::kG1;
    return config;
  }

  Machine machine{FirstGeneration()};
  Chip& chip = machine.adapter().chip();
  const uint32_t colour = chip.VideoMemoryBase() + kColourOffset;
  const uint32_t depth = chip.VideoMemoryBase() + kDepthOffset;
};

TEST_F(Raster, TrianglesThatShareAnEdgeCoverEachPixelOnce) {
  Run({0x70F, kArgb8888 | 1, 0x708, kOne << 16 | kOne << 24});
  const float red = 16 / 255.0f;
  Triangle({{{0, 0}, {8.3f, 0.7f}, {0.4f, 8}}}, red);
  Triangle({{{8.3f, 0.7f}, {8, 8}, {0.4f, 8}}}, red);
  Words reds;
  for (uint32_t y = 1; y < 7; ++y) {
    for (uint32_t x = 1; x < 7; ++x) reds.push_back(Colour(x, y) >> 16 & 0xFF);
  }
  EXPECT_THAT(reds, Each(16));
}

// Tiled depth buffers put a pixel's value where the layer's address rules say.
// A line whose ends lie far outside every surface is walked only where it can be seen.
TEST_F(Raster, ALineFromFarOutsideDrawsItsVisibleRowAtOnce) {
  const float red = 1;
  Words words = {0xC00F2500, 0x80000006, 0x20172};
  for (const float x : {-1e9f, 1e9f}) words.insert(words.end(), {F(x), F(4.5f), F(0.5f), F(red), 0, 0, F(1)});
  Run(words);
  EXPECT_EQ(Colour(0, 4) >> 16 & 0xFF, 0xFFu);
  EXPECT_EQ(Colour(kPitch - 1, 4) >> 16 & 0xFF, 0xFFu);
  EXPECT_EQ(Colour(0, 5), 0u);
}

TEST_F(Raster, ADepthValueLandsAtItsTiledAddress) {
  constexpr uint32_t kTiled = 1 << 16;
  constexpr uint32_t kDepthTest = 1 << 8, kDepthWrite = 1 << 30, kAlways = 7 << 4, k32Bits = 4;
  Run({0x709, depth, 0x70A, 128 | kTiled, 0x70B, kDepthWrite | kAlways | k32Bits, 0x70F, kArgb8888 | kDepthTest});
  struct Case {
    uint32_t x, y, offset;
  };
  for (const Case& c : {Case{1, 0, 4}, Case{0, 1, 32}, Case{16, 0, 0x180}}) {
    Words words(1024);
    chip.WriteMemory(depth, words.data(), 4 * words.size());
    // A triangle that covers the centre of one pixel alone.
    const auto x = static_cast<float>(c.x), y = static_cast<float>(c.y);
    Triangle({{{x + 0.2f, y + 0.2f}, {x + 0.9f, y + 0.2f}, {x + 0.2f, y + 0.9f}}}, 1, 0.25f);
    chip.ReadMemory(depth, words.data(), 4 * words.size());
    EXPECT_EQ(words[c.offset / 4], 0x40000000u) << c.x << ", " << c.y;
    EXPECT_EQ(std::ranges::count(words, 0), words.size() - 1);
  }
}

// Bit 26 of the enable word turns bump mapping on, which means nothing while no unit samples a bump map.
TEST_F(Raster, ADrawWithARegisterOfUnknownEffectIsCounted) {
  constexpr uint32_t kBump = 1 << 26;
  Triangle({{{0, 0}, {4, 0}, {0, 4}}}, 1);
  EXPECT_EQ(machine.adapter().drawEngine().GetTotals().unknownState, 0u);
  Run({0x70E, kBump});
  Triangle({{{0, 0}, {4, 0}, {0, 4}}}, 1);
  const sim::DrawEngine::Totals totals = machine.adapter().drawEngine().GetTotals();
  EXPECT_EQ(totals.unknownState, 1u);
  EXPECT_THAT(totals.unknownFields, ElementsAre(Pair("bump target: no earlier unit samples a bump map", 1u)))
      << "the draw names its field";
  EXPECT_EQ(Colour(1, 1), 0xFFFF0000u);
}

}  // namespace
}  // namespace sim
