// The second generation's draws on the card: a triangle through the vertex engine into a 32-bit surface, lit by the
// lights of the engine's memory and the materials of its registers, and coloured by the combiner's stages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/adapter/adapter.h"
#include "platform/machine/machine.h"

namespace sim {
namespace {

using testing::ElementsAre;
using testing::Pair;
using Words = std::vector<uint32_t>;
using Rgba = std::array<float, 4>;

uint32_t F(float value) { return std::bit_cast<uint32_t>(value); }
uint32_t Header(uint32_t first, size_t words) { return static_cast<uint32_t>(words - 1) << 16 | first; }
uint32_t Port(uint32_t port, size_t words) { return Header(port, words) | 0x8000; }

// A second-generation chip with its ring at the start of video memory and a 128-pixel square surface behind it, on
// which the viewport maps x and y from -1 to 1 with y upwards.
class SecondGeneration : public testing::Test {
 protected:
  static constexpr uint32_t kSurfaceOffset = 0x10000;
  static constexpr uint32_t kSide = 128;
  static constexpr uint32_t kPassPrimaryStage[] = {4 << 10, 0x11000, 4 << 10, 0x11000};

  SecondGeneration() {
    chip.Write(0x1C0, chip.VideoMemoryBase());
    chip.Write(0x1C1, 12);
    chip.Write(0x1D0, 1);
    Registers(0x710, {surface});
    Registers(0x712, {kSide});
    Registers(0x70F, {6 << 10});     // 32-bit colour, no tests.
    Registers(0x713, {0x9A00AADE});  // Smooth shading, no culling, the last vertex provokes.
    Registers(0x766, {F(64), F(64), F(-64), F(64), F(0.5f), F(0.5f)});
    Registers(0x70E, {1u << 12});  // Stage 0 only.
    Registers(0xBC0, {std::begin(kPassPrimaryStage), std::end(kPassPrimaryStage)});
    Registers(0x89A, {0x1F140});  // Unlit.
    Registers(0x860, {0x15555});
    Registers(0x822, {0x1803});
    // The combined matrix and the modelview, the normal matrix and the texture matrix: all the identity.
    Words identities{Port(0x881, 64)};
    for (uint32_t i = 0; i < 64; ++i) identities.push_back(F(i / 4 % 4 == i % 4 ? 1 : 0));
    Run({Header(0x880, 1), 0x10000});
    Run(identities);
  }

  void Registers(uint32_t first, const Words& values) {
    Words words{Header(first, values.size())};
    words.insert(words.end(), values.begin(), values.end());
    Run(words);
  }

  void Vectors(uint32_t slot, const std::vector<Rgba>& vectors) {
    Run({Header(0x880, 1), slot | 0x10000});
    Words words{Port(0x881, 4 * vectors.size())};
    for (const Rgba& v : vectors)
      for (float f : v) words.push_back(F(f));
    Run(words);
  }

  void Run(const Words& words) {
    const uint32_t start = chip.Read(0x1C5);
    std::memcpy(&chip.VideoMemory()[4 * start], words.data(), 4 * words.size());
    chip.Write(0x1C5, start + words.size());
  }

  // A triangle over the surface's centre in one colour, with the normal towards the eye.
  void Triangle(const Rgba& colour) {
    Words words{Header(0x821, 1), 0x244, Header(0x8C4, 3), F(0), F(0), F(1), Header(0x910, 4)};
    for (float f : colour) words.push_back(F(f));
    for (const auto& [x, y] : {std::pair{-0.8f, -0.8f}, {0.8f, -0.8f}, {0.0f, 0.8f}}) {
      words.insert(words.end(), {Header(0x924, 3), F(x), F(y), F(0)});
    }
    words.insert(words.end(), {Header(0x927, 1), 0});
    Run(words);
  }

  // The centre pixel, as red, green, blue and alpha in 255ths.
  std::array<int, 4> Centre() {
    uint32_t pixel = 0;
    chip.ReadMemory(surface + 4 * (kSide / 2 * kSide + kSide / 2), &pixel, 4);
    return {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF), int(pixel >> 24)};
  }

  static std::array<int, 4> InBytes(const Rgba& colour) {
    std::array<int, 4> bytes;
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<int>(std::lround(colour[i] * 255));
    return bytes;
  }

  void ExpectCentre(const Rgba& colour) {
    const std::array<int, 4> centre = Centre(), expected = InBytes(colour);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(centre[i], expected[i], 1) << "channel " << i;
  }

  Machine machine{{.stage = BootStage::kHardware, .adapter = {.generation = Generation::kG2}}};
  Chip& chip = machine.adapter().chip();
  const uint32_t surface = chip.VideoMemoryBase() + kSurfaceOffset;
};

TEST_F(SecondGeneration, AnUnlitTriangleTakesItsVertexColour) {
  Triangle({0.8f, 0.6f, 0.4f, 1});
  ExpectCentre({0.8f, 0.6f, 0.4f, 1});
  EXPECT_EQ(machine.adapter().drawEngine().GetTotals().unknownState, 0u);
}

// Emission, the scene's ambient and one white light along the normal, with each material colour from its register
// or from the vertex as the colour-source word says.
TEST_F(SecondGeneration, LightingTakesEachMaterialColourFromWhereTheSourceWordSays) {
  Registers(0x89A, {0x41});  // Lit, the specular light in the primary colour.
  Registers(0x89C, {0x1});   // Light 0 on.
  Vectors(40, {{0, 0, 0, 1}});
  Vectors(48, {{1, 1, 1, 1}});
  Vectors(56, {{0, 0, 0, 1}});
  Vectors(64, {{0, 0, 1, 0}});
  Vectors(72, {{0, 0, 1, 0}});
  Vectors(0x5C, {{0.2f, 0.2f, 0.2f, 1}});
  Registers(0x8C8, {F(0.1f), 0, 0, 0, F(0.5f), F(0.5f), F(0.5f), F(1), F(0.6f), F(0.4f), F(0.2f), F(0.8f)});
  const Rgba vertex{0.2f, 0.9f, 0.4f, 1};
  const std::pair<uint32_t, Rgba> cases[] = {
      {0x00000, {0.8f, 0.5f, 0.3f, 0.8f}},     // Every colour from the registers.
      {0x00010, {0.4f, 1.0f, 0.5f, 1.0f}},     // The diffuse colour, and so the alpha, from the vertex.
      {0x00004, {0.74f, 0.58f, 0.28f, 0.8f}},  // The ambient colour from the vertex.
      {0x00100, {0.8f, 0.5f, 0.3f, 0.8f}},     // The back face's diffuse colour does not light the front.
  };
  for (const auto& [sources, expected] : cases) {
    Registers(0x860, {sources});
    Triangle(vertex);
    ExpectCentre(expected);
  }
}

// Stage 0 with the primary colour as argument A, the stage's first constant as B and the constant's other channel
// as C: its alpha for the colour, its blue for the alpha, whose operation is always a multiply and add.
TEST_F(SecondGeneration, TheStagesComputeWithTheirArgumentsInTheirPlaces) {
  Registers(0x71A, {0x7F804020});  // The first constant: red 128, green 64, blue 32 and alpha 127, in 255ths.
  constexpr uint32_t kArguments = 4 | 8 << 5 | 9 << 10;
  constexpr uint32_t kToOutput = 0x11000;  // Saturated, into register 0.
  const Rgba primary{0.8f, 0.6f, 0.4f, 1};
  constexpr float kAlpha = 1 * 127 / 255.0f + 32 / 255.0f;
  const std::pair<uint32_t, Rgba> cases[] = {
      {0u << 28, {0.8996f, 0.6486f, 0.5482f, kAlpha}},  // A B + C
      {3u << 28, {0.6516f, 0.4262f, 0.2631f, kAlpha}},  // C B + (1 - C) A
      {4u << 28, {0.6022f, 0.6022f, 0.6022f, kAlpha}},  // A . B over red, green and blue
      {6u << 28, {0.5020f, 0.2510f, 0.1255f, kAlpha}},  // C above a half? A : B
  };
  for (const auto& [operation, expected] : cases) {
    Registers(0xBC0, {operation | kArguments, kToOutput, kArguments, kToOutput});
    Triangle(primary);
    ExpectCentre(expected);
  }
  EXPECT_EQ(machine.adapter().drawEngine().GetTotals().unknownState, 0u);

  Registers(0xBC0, {1u << 28 | kArguments, kToOutput, kArguments, kToOutput});
  Triangle(primary);
  const sim::DrawEngine::Totals totals = machine.adapter().drawEngine().GetTotals();
  EXPECT_EQ(totals.unknownState, 1u) << "operation 1 has no meaning";
  EXPECT_THAT(totals.unknownFields, ElementsAre(Pair("stage: operation code", 1u)));
}

// Unit 0 samples an 8 x 8 texture of one colour, which stage 0 multiplies by the primary colour: register 0 holds the
// unit's texel until a stage writes it.
TEST_F(SecondGeneration, AStageReadsTheTexelOfItsUnit) {
  const uint32_t texture = surface + 4 * kSide * kSide;
  const Words texels(64, 0xFF4080C0);
  chip.WriteMemory(texture, texels.data(), 4 * texels.size());
  Registers(0x715, {0, 6 | 3 << 8 | 3 << 12, texture});  // Nearest, 32-bit texels, 8 x 8.
  Registers(0x70E, {1u << 12 | 1u << 4});
  Registers(0xBC0, {4 | 10 << 5, 0x11000, 4 | 10 << 5, 0x11000});
  Triangle({0.8f, 0.6f, 0.4f, 1});
  ExpectCentre({0.8f * 64 / 255, 0.6f * 128 / 255, 0.4f * 192 / 255, 1});
  EXPECT_EQ(machine.adapter().drawEngine().GetTotals().unknownState, 0u);

  Registers(0xB02, {1u << 16});  // The lookup of a cube map, whose faces the card does not read.
  Triangle({0.8f, 0.6f, 0.4f, 1});
  EXPECT_EQ(machine.adapter().drawEngine().GetTotals().unknownState, 1u);
}

// While the engine runs a program, a triangle's corners are what the program wrote: here the position as given and
// the colour with red and blue swapped, drawn only where the output enables route the colour on.
TEST_F(SecondGeneration, AProgramsOutputsMakeTheVerticesThatAreDrawn) {
  constexpr uint32_t kAdd = 0x03, kToPosition = 4 << 8, kToColour = 5 << 8, kAllLanes = 0xFu << 20;
  constexpr uint32_t kInput0 = 0x00D10001, kInput2Swapped = 0x00C14041, kZero = 0x01248001;
  Registers(0x880, {0x10080});
  Run({Port(0x881, 8), kAdd | kToPosition | kAllLanes, kInput0, kZero, kZero, kAdd | kToColour | kAllLanes,
       kInput2Swapped, kZero, kZero});
  Registers(0x8B4, {1u << 20, 0});
  Registers(0x820, {0x14});
  const std::pair<uint32_t, Rgba> cases[] = {
      {0x101, {0.4f, 0.6f, 0.8f, 1}},  // The position and the primary colour.
      {0x001, {0, 0, 0, 1}},           // The position alone.
  };
  for (const auto& [routing, expected] : cases) {
    Registers(0x894, {routing});
    Triangle({0.8f, 0.6f, 0.4f, 1});
    ExpectCentre(expected);
  }
  EXPECT_EQ(machine.adapter().drawEngine().GetTotals().draws, 2u);
  EXPECT_EQ(machine.adapter().drawEngine().GetTotals().unknownState, 0u);
}

// A bitmap's rows go through the stipple port, and the window rectangle that follows draws the pixels of their set
// bits, in the surface's own coordinates.
// A bitmap's rectangle is drawn through the stipple pattern whatever 0x714 holds; any other, such as a clear's,
// covers its pixels under the current state, in which the polygon stipple is one more test.
TEST_F(SecondGeneration, AWindowRectangleIsStippledAsABitmapOrUnderTheCurrentState) {
  std::vector<int> stippled{0, 31};
  for (int x = 16; x < 32; ++x) stippled.push_back(100 + x);
  std::vector<int> whole;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 32; ++x) whole.push_back(100 * y + x);
  struct Case {
    uint32_t routing;
    uint32_t rasterB;
    const std::vector<int>& expected;
  };
  for (const Case& c : {Case{0x33A, 0, stippled}, Case{0x300, 0, whole}, Case{0x300, 1, stippled}}) {
    SCOPED_TRACE(testing::Message() << "routing " << std::hex << c.routing << ", 0x714 = " << c.rasterB);
    std::vector<uint32_t> clear(kSide * kSide, 0);
    chip.WriteMemory(surface, clear.data(), 4 * clear.size());
    Registers(0x731, {0, 0});
    Run({Port(0x733, 2), 0x80000001, 0x0000FFFF});
    Registers(0x82C, {c.routing});
    Registers(0x714, {c.rasterB});
    Words rectangle{0xC0000000 | 28 << 16 | 0x35 << 8, 0x40076};
    for (const float x : {0.0f, 32.0f}) {
      for (const float y : {0.0f, 2.0f}) rectangle.insert(rectangle.end(), {F(x), F(y), F(0), F(1), F(1), F(1), F(1)});
    }
    Run(rectangle);
    std::array<uint32_t, 2 * kSide> rows;
    chip.ReadMemory(surface, rows.data(), 4 * rows.size());
    std::vector<int> set;
    for (uint32_t i = 0; i < rows.size(); ++i) {
      if (rows[i] != 0) set.push_back(static_cast<int>(i / kSide * 100 + i % kSide));
    }
    EXPECT_EQ(set, c.expected) << "row * 100 + column of each pixel drawn";
  }
  EXPECT_EQ(machine.adapter().drawEngine().GetTotals().unknownState, 0u);
}

// A stipple that runs on along strips (bit 29 of 0x734 clear) carries its count from one strip into the next until
// 0x735 is written: strips of four pixels each under the pattern 0x000F, which is on for its first four bits only.
TEST_F(SecondGeneration, WritingTheLineStipplePositionStartsThePatternAgain) {
  Registers(0x714, {4});
  Registers(0x734, {0x01000F});
  // A strip along row `row` from pixel column 8 to column 12.
  const auto strip = [&](float row) {
    Words words{Header(0x821, 1), 0x243, Header(0x910, 4), F(1), F(1), F(1), F(1)};
    for (const float column : {8.0f, 12.0f}) {
      words.insert(words.end(), {Header(0x924, 3), F(column / 64 - 1), F(1 - (row + 0.5f) / 64), F(0)});
    }
    words.insert(words.end(), {Header(0x927, 1), 0});
    Run(words);
  };
  const auto drawn = [&](uint32_t row) {
    std::array<uint32_t, kSide> pixels;
    chip.ReadMemory(surface + 4 * row * kSide, pixels.data(), 4 * pixels.size());
    return std::ranges::count_if(pixels, [](uint32_t pixel) { return pixel != 0; });
  };
  strip(10);
  strip(20);
  Registers(0x735, {0x100});
  strip(30);
  EXPECT_EQ(drawn(10), 4);
  EXPECT_EQ(drawn(20), 0) << "the second strip goes on where the first one ended";
  EXPECT_EQ(drawn(30), 4) << "the strip after the write starts from the pattern's first bit";
  EXPECT_EQ(machine.adapter().drawEngine().GetTotals().unknownState, 0u);
}

// With bit 11 of 0x8B0 set the engine does not clip: a triangle that reaches past the viewport's right edge is drawn
// there too. A vertex behind the eye has no window position then, and the draw's state counts as unknown.
TEST_F(SecondGeneration, ClippingOffDrawsPastTheViewportsEdge) {
  Registers(0x766, {F(32), F(32), F(-64), F(64), F(0.5f), F(0.5f)});  // The left half of the surface.
  const auto drawnAt = [&](uint32_t x) {
    uint32_t pixel = 0;
    chip.ReadMemory(surface + 4 * (kSide / 2 * kSide + x), &pixel, 4);
    return pixel != 0;
  };
  const auto draw = [&](float w) {
    Words words{Header(0x821, 1), 0x244, Header(0x910, 4), F(1), F(1), F(1), F(1)};
    for (const auto& [x, y] : {std::pair{-0.8f, -0.8f}, {2.5f, -0.8f}, {2.5f, 0.8f}}) {
      words.insert(words.end(), {Header(0x8C0, 4), F(x * w), F(y * w), F(0), F(w)});
    }
    words.insert(words.end(), {Header(0x927, 1), 0});
    Run(words);
  };
  Registers(0x8B0, {0});
  draw(1);
  EXPECT_TRUE(drawnAt(60));
  EXPECT_FALSE(drawnAt(80));
  Registers(0x8B0, {1u << 11});
  draw(1);
  EXPECT_TRUE(drawnAt(80));
  EXPECT_EQ(machine.adapter().drawEngine().GetTotals().unknownState, 0u);
  draw(-1);
  EXPECT_EQ(machine.adapter().drawEngine().GetTotals().unknownState, 1u);
}

// Under the image routings a window rectangle's colour is unit 0's texel, addressed in texels, whatever the stages
// say; the rectangle's depth comes with each corner, in 0x35's five words or in 0x29's when 0x822 asks for one.
TEST_F(SecondGeneration, AnImageRectangleIsItsTexelsAtItsDepth) {
  const uint32_t texture = surface + 4 * kSide * kSide;
  // 2 x 2, alpha first, in rows of 32 bytes.
  const Words texels = {0x11223344, 0x55667788, 0, 0, 0, 0, 0, 0, 0x99AABBCC, 0xDDEEFF00};
  chip.WriteMemory(texture, texels.data(), 4 * texels.size());
  const uint32_t depth = texture + 0x1000;
  const std::vector<uint32_t> far(kSide * kSide, 0xFFFFFFFF);
  chip.WriteMemory(depth, far.data(), 4 * far.size());
  Registers(0x709, {depth, kSide});
  Registers(0x70B, {4 | 1u << 4 | 1u << 30});  // 32-bit depth, GL_LESS, written.
  Registers(0x70F, {6 << 10 | 1u << 8});
  Registers(0x715, {0x11000000, 7 | 0xC0, texture});
  Registers(0x741, {1 | 1u << 16, 0});
  Registers(0x70E, {1u << 4 | 1u << 12});
  Registers(0x82C, {0x30A});
  const auto corners = [](float z) {
    Words words;
    for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {4.0f, 0.0f}, {0.0f, 4.0f}, {4.0f, 4.0f}}) {
      words.insert(words.end(), {F(x), F(y), F(z), F(x / 2), F(y / 2)});
    }
    return words;
  };
  const auto pixel = [&](uint32_t x, uint32_t y) {
    uint32_t value = 0;
    chip.ReadMemory(surface + 4 * (y * kSide + x), &value, 4);
    return value;
  };
  Words rectangle{0xC0000000 | 20 << 16 | 0x35 << 8, 0x40076};
  for (uint32_t word : corners(0.5f)) rectangle.push_back(word);
  Run(rectangle);
  // Bytes A, B, G, R in memory, as the surface's B, G, R, A.
  EXPECT_EQ(pixel(0, 0), 0x44112233u);
  EXPECT_EQ(pixel(3, 3), 0x00DDEEFFu);
  uint32_t written = 0;
  chip.ReadMemory(depth, &written, 4);
  EXPECT_NEAR(written / 4294967296.0, 0.5, 1e-6);

  // Behind what is there now, by 0x29 with its depth word: nothing is drawn.
  std::vector<uint32_t> clear(kSide * 4, 0);
  chip.WriteMemory(surface, clear.data(), 4 * clear.size());
  Registers(0x822, {1, 2});
  Words vertices{0xC0000000 | 21 << 16 | 0x29 << 8, 0, 0x40076};
  for (uint32_t word : corners(0.75f)) vertices.push_back(word);
  Run(vertices);
  EXPECT_EQ(pixel(1, 1), 0u);
  EXPECT_EQ(machine.adapter().drawEngine().GetTotals().unknownState, 0u);
}

// The card paints a fill's window rectangle at once, with the second generation's own fields: the scissor's enable in
// 0x714, and the colour that the stages make of the solid colour.
TEST_F(SecondGeneration, APlainRectangleTakesItsScissorFrom0x714AndItsColourFromTheStages) {
  constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;
  constexpr uint32_t kConstantStage[] = {8 << 10, 0x11000, 8 << 10, 0x11000};
  struct Case {
    uint32_t rasterB;
    const uint32_t* stage;
    uint32_t colour;
    std::vector<int> drawn;
  };
  std::vector<int> whole;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 32; ++x) whole.push_back(100 * y + x);
  Registers(0x707, {kRed});
  Registers(0x71A, {kBlue});
  Registers(0x713, {0x9800001E});  // The solid colour.
  Registers(0x82C, {0x300});
  Registers(0x9B0, {1});
  Registers(0x711, {2 | 1 << 16});
  for (const Case& c : {Case{2, kPassPrimaryStage, kRed, {1, 2, 101, 102}}, Case{0, kConstantStage, kBlue, whole}}) {
    SCOPED_TRACE(testing::Message() << "0x714 = " << c.rasterB);
    std::vector<uint32_t> clear(kSide * kSide, 0);
    chip.WriteMemory(surface, clear.data(), 4 * clear.size());
    Registers(0x714, {c.rasterB});
    Registers(0xBC0, {c.stage, c.stage + 4});
    // Bare corners, as a fill gives them.
    const Words rectangle{0xC0083500, 0x40076, F(0), F(2), F(32), F(2), F(0), F(0), F(32), F(0)};
    const uint64_t painted = machine.adapter().drawEngine().GetTotals().rectangles;
    Run(rectangle);
    EXPECT_EQ(machine.adapter().drawEngine().GetTotals().rectangles, painted + 1);
    std::array<uint32_t, 2 * kSide> rows;
    chip.ReadMemory(surface, rows.data(), 4 * rows.size());
    std::vector<int> drawn;
    for (uint32_t i = 0; i < rows.size(); ++i) {
      if (rows[i] == 0) continue;
      drawn.push_back(static_cast<int>(i / kSide * 100 + i % kSide));
      EXPECT_EQ(rows[i], c.colour);
    }
    EXPECT_EQ(drawn, c.drawn) << "row * 100 + column of each pixel drawn";
  }
}

}  // namespace
}  // namespace sim
