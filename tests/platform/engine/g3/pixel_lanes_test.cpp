// The pixel shader runs a span of fragments in lockstep, and shades each one, bit for bit, as a run on that fragment
// alone shades it: every colour and alpha operation with its modifiers, pre-subtraction, scale and clamp, on values
// that include signed zeros, infinities, NaN and denormals, a kill that takes some lanes and not others, a depth of
// the shader's own, and spans that fill only some of their lanes.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/adapter/adapter.h"
#include "platform/adapter/engine/g3/pixel_shader.h"
#include "platform/adapter/engine/g3/registers.h"
#include "platform/machine/machine.h"

namespace sim::g3 {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kDenormal = std::numeric_limits<float>::denorm_min();

// One argument of an instruction word: its select and its modifier (1 negates, 2 takes the magnitude, 3 both).
constexpr uint32_t Argument(uint32_t n, uint32_t select, uint32_t modifier = 0) {
  return (select | modifier << 5) << 7 * n;
}

struct Case {
  const char* what;
  uint32_t rgbWord, alphaWord;
  bool kills = false;    // A kill on temporary 0 runs first.
  bool toDepth = false;  // The alpha result gives the depth.
};

class PixelLanes : public testing::Test {
 protected:
  // Temporaries 0 and 1 take sets 0 and 1, temporary 2 the primary colour; one node of one ALU instruction reads
  // them as operands 0, 1 and 2 and sends its results to colour output 0.
  void Load(const Case& c) {
    chip.Stored(reg::kRasterInstructions) = 2;
    chip.Stored(reg::kRasterInstruction) = 1u << 3 | 0u;
    chip.Stored(reg::kRasterInstruction + 1) = 1u << 3 | 1u | 1u << 6;
    chip.Stored(reg::kRasterInstruction + 2) = 1u << 14 | 2u << 17;
    chip.Stored(reg::kShaderConfig) = c.kills ? 1u << 3 : 0;
    chip.Stored(reg::kShaderCodeOffset) = 0;
    chip.Stored(reg::kShaderNodes + 3) = 0;
    chip.Stored(reg::kTextureInstructions) = 2u << 15 | 5u << 6;  // Kill on temporary 0, into 5.
    const uint32_t operands = 0 | 1u << 6 | 2u << 12;
    chip.Stored(reg::kRgbAddresses) = operands | 3u << 18 | 7u << 26;
    chip.Stored(reg::kAlphaAddresses) = operands | 1u << 24 | (c.toDepth ? 1u << 27 : 0);
    chip.Stored(reg::kRgbInstructions) = c.rgbWord;
    chip.Stored(reg::kAlphaInstructions) = c.alphaWord;
  }

  // Fragments whose values run through the awkward ones, each lane's different from its neighbours'.
  static std::vector<raster::TexturedFragment> Fragments(size_t count) {
    const float values[] = {-0.0f, 0.0f,  kNaN,  kInf, -kInf,  kDenormal, -kDenormal, 0.5f,     -1.5f,
                            2.75f, 1e30f, 0.25f, 1.0f, -0.75f, 3.0f,      0.6f,       -2.0e-38f};
    std::vector<raster::TexturedFragment> fragments(count);
    size_t next = 0;
    const auto take = [&] { return values[next++ % std::size(values)]; };
    for (size_t i = 0; i < count; ++i) {
      raster::TexturedFragment& f = fragments[i];
      f.x = static_cast<int32_t>(i);
      for (float& v : f.units[0].strq) v = take();
      for (float& v : f.units[1].strq) v = take();
      for (float& v : f.primary) v = take();
      ++next;  // So that the next fragment's values fall elsewhere.
    }
    // Lanes that the kill keeps.
    fragments[1].units[0].strq = {0.5f, 0.0f, 2.0f, 1.0f};
    if (count > 5) fragments[5].units[0].strq = {1.0f, 0.25f, 0.0f, 3.0f};
    return fragments;
  }

  static bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

  Machine machine{{.stage = BootStage::kHardware, .adapter = {.generation = Generation::kG3}}};
  Chip& chip = machine.adapter().chip();
};

TEST_F(PixelLanes, EveryLaneIsShadedAsItsOwnRunShadesIt) {
  const uint32_t threeOperands = Argument(0, 0) | Argument(1, 4, 1) | Argument(2, 8, 2);
  const uint32_t threeAlphas = Argument(0, 9) | Argument(1, 10, 3) | Argument(2, 11);
  const Case cases[] = {
      {"multiply and add", threeOperands | 0u << 23, threeAlphas | 0u << 23},
      {"three-component dot, alpha dot", threeOperands | 1u << 23 | 1u << 27, threeAlphas | 1u << 23},
      {"four-component dot, alpha min", threeOperands | 2u << 23, threeAlphas | 2u << 23 | 1u << 30},
      {"two-component dot plus, alpha max", threeOperands | 3u << 23 | 4u << 27, threeAlphas | 3u << 23},
      {"min, alpha conditional", threeOperands | 4u << 23, threeAlphas | 5u << 23},
      {"max, alpha compare", threeOperands | 5u << 23 | 1u << 30, threeAlphas | 6u << 23},
      {"conditional, alpha fraction", threeOperands | 7u << 23, threeAlphas | 7u << 23 | 2u << 27},
      {"compare, alpha exponent", threeOperands | 8u << 23, threeAlphas | 8u << 23},
      {"fraction, alpha logarithm", threeOperands | 9u << 23, threeAlphas | 9u << 23},
      {"replicate the reciprocal", threeOperands | 10u << 23 | 1u << 30, threeAlphas | 10u << 23},
      {"replicate the reciprocal root", threeOperands | 10u << 23, threeAlphas | 11u << 23 | 6u << 27},
      {"pre-subtracted, turned lanes and constants",
       Argument(0, 15) | Argument(1, 24, 3) | Argument(2, 21) | 1u << 21 | 0u << 23,
       Argument(0, 12) | Argument(1, 14, 1) | Argument(2, 18) | 2u << 21 | 0u << 23},
      {"one minus, single lanes", Argument(0, 15, 2) | Argument(1, 2) | Argument(2, 30) | 3u << 21,
       Argument(0, 15) | Argument(1, 4) | Argument(2, 16) | 3u << 21},
      {"killed lanes", threeOperands, threeAlphas, true},
      {"depth from alpha", threeOperands | 1u << 23, threeAlphas | 9u << 23, false, true},
  };
  for (const Case& c : cases) {
    Load(c);
    const Routing routing = Routing::Read(chip);
    const PixelShader shader(chip, routing);
    for (const size_t count : {size_t{7}, size_t{3}}) {
      const std::vector<raster::TexturedFragment> fragments = Fragments(count);
      std::vector<raster::ShadedFragment> spanned(count);
      shader.RunSpan(fragments, spanned);
      for (size_t i = 0; i < count; ++i) {
        const raster::ShadedFragment alone = shader.Run(fragments[i]);
        const raster::ShadedFragment& lane = spanned[i];
        ASSERT_EQ(lane.killed, alone.killed) << c.what << ", fragment " << i;
        if (alone.killed) continue;
        for (int k = 0; k < 4; ++k) {
          EXPECT_TRUE(SameBits(lane.colour[k], alone.colour[k]))
              << c.what << ", fragment " << i << " of " << count << ", channel " << k << ": " << lane.colour[k]
              << " against " << alone.colour[k];
        }
        ASSERT_EQ(lane.depth.has_value(), alone.depth.has_value()) << c.what;
        if (alone.depth) {
          EXPECT_TRUE(SameBits(*lane.depth, *alone.depth)) << c.what << ", fragment " << i;
        }
      }
    }
    EXPECT_EQ(shader.UnknownState().Field(), nullptr) << c.what;
  }
  // The kill keeps the lanes whose coordinates are all at least 0, and only those.
  Load(cases[13]);
  const Routing routing = Routing::Read(chip);
  const PixelShader shader(chip, routing);
  const std::vector<raster::TexturedFragment> fragments = Fragments(7);
  std::vector<raster::ShadedFragment> spanned(7);
  shader.RunSpan(fragments, spanned);
  std::vector<bool> kept;
  for (const raster::ShadedFragment& s : spanned) kept.push_back(!s.killed);
  EXPECT_EQ(kept, (std::vector<bool>{false, true, true, false, false, true, false}));
}

}  // namespace
}  // namespace sim::g3
