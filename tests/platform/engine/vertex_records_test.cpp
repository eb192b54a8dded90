// A card that keeps no vertex records, for draws that nothing draws or watches, must check and count each draw as
// one that keeps them: the same totals and the same faults, over random draws of every form.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>

#include "platform/adapter/adapter.h"
#include "platform/machine/machine.h"

namespace sim {
namespace {

using Words = std::vector<uint32_t>;

uint32_t F(float value) { return std::bit_cast<uint32_t>(value); }
uint32_t Header(uint32_t first, size_t words) { return static_cast<uint32_t>(words - 1) << 16 | first; }
uint32_t Packet(uint32_t opcode, size_t words) {
  return 0xC0000000 | static_cast<uint32_t>(words - 1) << 16 | opcode << 8;
}

constexpr uint32_t kVertices = 64;
constexpr uint32_t kArrays = 0x300000;  // Into video memory: 64 vertices of eight floats.
constexpr uint32_t kIndexData = 0x301000;

struct Outcome {
  DrawEngine::Totals totals;
  std::vector<std::string> faults;
};

// A card of the generation, which does not rasterise, with its ring at the start of video memory.
class Card {
 public:
  Card(Generation generation, bool records)
      : machine_({.stage = BootStage::kHardware,
                  .adapter = {.generation = generation, .rasterises = false, .recordsVertices = records}}) {
    chip_.Write(0x1C0, chip_.VideoMemoryBase());
    chip_.Write(0x1C1, 16);
    chip_.Write(0x1D0, 1);
    Words vertexWords;
    for (uint32_t v = 0; v < kVertices; ++v) {
      for (float f : {v * 1.0f, v * 2.0f, 0.5f, 1.0f, 0.25f, 0.5f, 0.75f, 1.0f}) vertexWords.push_back(F(f));
    }
    chip_.WriteMemory(Base() + kArrays, vertexWords.data(), 4 * vertexWords.size());
  }

  uint32_t Base() const { return chip_.VideoMemoryBase(); }
  Chip& chip() { return chip_; }
  DrawEngine& engine() { return machine_.adapter().drawEngine(); }

  void Run(const Words& words) {
    std::memcpy(&chip_.VideoMemory()[0], words.data(), 4 * words.size());
    chip_.Write(0x1C5, static_cast<uint32_t>(words.size()));
  }

  Outcome Take() { return {engine().GetTotals(), machine_.report().Take()}; }

 private:
  Machine machine_;
  Chip& chip_ = machine_.adapter().chip();
};

// Draws of the first and second generations: arrays of positions and normals, in order or by index, some with a
// format that the arrays do not match or an index past video memory; and primitives streamed in the ring.
Words EarlierDraws(uint32_t base, std::mt19937& random) {
  const auto below = [&](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random); };
  // Positions of three words and normals of three, both eight words apart.
  Words words{Packet(0x2F, 4), 2, 0x0803'0803, base + kArrays, base + kArrays + 16};
  for (int draw = 0; draw < 40; ++draw) {
    const uint32_t count = 1 + below(40);
    const uint32_t format = below(8) == 0 ? 1u << 31 : 1u << 31 | 1u << 18;
    if (below(4) == 0) {
      words.insert(words.end(), {Header(0x821, 1), 4, Packet(0x2B, 6 * count)});
      for (uint32_t v = 0; v < 6 * count; ++v) words.push_back(F(static_cast<float>(below(100))));
      words.insert(words.end(), {Header(0x927, 1), 0});
    } else if (below(2) == 0) {
      words.insert(words.end(), {Packet(0x28, 2), format, count << 16 | 2 << 4 | 4});
    } else {
      words.insert(words.end(), {Packet(0x28, 2 + (count + 1) / 2), format, count << 16 | 1 << 4 | 4});
      for (uint32_t i = 0; i < count; i += 2) {
        const uint32_t far = below(16) == 0 ? 0xFFFF : below(kVertices);
        words.push_back(below(kVertices) << 16 | far);
      }
    }
  }
  return words;
}

// Draws of the third generation from its streams, in order or by index, and through its vertex registers; and an
// index buffer without a draw.
Words ThirdDraws(uint32_t base, std::mt19937& random) {
  const auto below = [&](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random); };
  Words words{Header(0x854, 1), 0x21030003, Packet(0x2F, 4), 2, 0x08040804, base + kArrays, base + kArrays + 16};
  for (int draw = 0; draw < 40; ++draw) {
    const uint32_t count = 1 + below(40);
    if (below(10) == 0) {
      words.insert(words.end(), {Packet(0x33, 3), 0x80020810, base + kIndexData, 2 + count});
    } else if (below(4) == 0) {
      words.insert(words.end(), {Header(0x861, 1), 0x5, Header(0x821, 1), 4});
      for (uint32_t v = 0; v < count; ++v) {
        words.push_back(Header(0x918, 4));
        for (int c = 0; c < 4; ++c) words.push_back(F(0.25f * c));
        words.push_back(Header(0x8C0, 4));
        for (int c = 0; c < 4; ++c) words.push_back(F(static_cast<float>(below(64))));
      }
      words.insert(words.end(), {Header(0x92B, 1), 0});
    } else if (below(2) == 0) {
      words.insert(words.end(), {Packet(0x28, 2), 0, count << 16 | 2 << 4 | 4});
    } else {
      words.insert(words.end(), {Packet(0x36, 1), count << 16 | 1 << 4 | 4 | 1 << 11, Packet(0x33, 3), 0x80020810,
                                 base + kIndexData, 2 + count});
    }
  }
  return words;
}

void WriteIndices(Card& card, std::mt19937& random) {
  Words indices(2 + 64);
  for (uint32_t& index : indices) index = std::uniform_int_distribution<uint32_t>(0, kVertices - 1)(random);
  card.chip().WriteMemory(card.Base() + kIndexData, indices.data(), 4 * indices.size());
}

class VertexRecords : public testing::TestWithParam<Generation> {};

TEST_P(VertexRecords, AreLeftOutWithTheSameTotalsAndFaults) {
  int faulted = 0;
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    Outcome outcomes[2];
    for (bool records : {true, false}) {
      Card card(GetParam(), records);
      std::mt19937 random(seed);
      WriteIndices(card, random);
      card.Run(GetParam() == Generation::kG3 ? ThirdDraws(card.Base(), random) : EarlierDraws(card.Base(), random));
      outcomes[records] = card.Take();
    }
    const auto& [kept, left] = outcomes;
    SCOPED_TRACE(seed);
    EXPECT_GT(kept.totals.vertices, 100u);
    faulted += !kept.faults.empty();
    EXPECT_EQ(left.totals.draws, kept.totals.draws);
    EXPECT_EQ(left.totals.vertices, kept.totals.vertices);
    EXPECT_EQ(left.totals.rectangles, kept.totals.rectangles);
    EXPECT_EQ(left.totals.unknownState, kept.totals.unknownState);
    EXPECT_EQ(left.faults, kept.faults);
  }
  EXPECT_GT(faulted, 10) << "most runs have malformed draws";
}

TEST_P(VertexRecords, AreKeptWhileATestWatches) {
  Card card(GetParam(), false);
  std::mt19937 random(7);
  WriteIndices(card, random);
  std::vector<Draw> draws;
  card.engine().Watch([&](const Draw& draw) { draws.push_back(draw); });
  card.Run(GetParam() == Generation::kG3 ? ThirdDraws(card.Base(), random) : EarlierDraws(card.Base(), random));
  ASSERT_FALSE(draws.empty());
  for (const Draw& draw : draws) {
    EXPECT_EQ(draw.unrecorded, 0u);
    EXPECT_EQ(draw.vertices.size(), draw.control >> 16 != 0 ? draw.control >> 16 : draw.vertices.size());
    EXPECT_FALSE(draw.vertices.empty());
  }
  card.Take();
}

INSTANTIATE_TEST_SUITE_P(EveryEarlierGeneration, VertexRecords,
                         testing::Values(Generation::kG1, Generation::kG2, Generation::kG3));

}  // namespace
}  // namespace sim
