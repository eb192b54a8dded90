// The third generation's draws on the card: the vertex forms of its packets through the vertex engine's program,
// the pixel shader, the per-fragment registers, and the counters and clip rectangles around them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "platform/adapter/adapter.h"
#include "platform/machine/machine.h"

namespace sim {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using Words = std::vector<uint32_t>;

uint32_t F(float value) { return std::bit_cast<uint32_t>(value); }
uint32_t Header(uint32_t first, size_t words) { return static_cast<uint32_t>(words - 1) << 16 | first; }
uint32_t Port(uint32_t port, size_t words) { return Header(port, words) | 0x8000; }
uint32_t Packet(uint32_t opcode, size_t words) {
  return 0xC0000000 | static_cast<uint32_t>(words - 1) << 16 | opcode << 8;
}

// The chip's 24-bit constants: an exponent biased by 63 and sixteen bits of mantissa.
uint32_t Fp24(float value) {
  if (value == 0) return 0;
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  return (bits >> 31) << 23 | ((bits >> 23 & 0xFF) - 64) << 16 | (bits >> 7 & 0xFFFF);
}

// Instruction words of the vertex engine: out = input times (1, 1, 1, 1), and the dot product of an input with a
// constant into one lane of an output.
Words Copy(uint32_t output, uint32_t input) {
  return {0x00F00202 | output << 13, 0x00D10001 | input << 5, 0x016DA001 | input << 5, 0x016DA001 | input << 5};
}
Words Dot(uint32_t output, uint32_t lane, uint32_t input, uint32_t constant) {
  return {0x00000201 | output << 13 | 1u << (20 + lane), 0x00D10001 | input << 5, 0x00D10002 | constant << 5, 0};
}

// A third-generation chip with its ring at the start of video memory, a 64-pixel square 32-bit colour surface and a
// depth buffer of 24 bits over 8 of stencil behind it, and a pixel shader that sends the interpolated colour out.
class ThirdGeneration : public testing::Test {
 protected:
  static constexpr uint32_t kSide = 64;
  static constexpr uint32_t kPlain = 0x0F0F0F0F;

  ThirdGeneration() {
    chip.Write(0x1C0, chip.VideoMemoryBase());
    chip.Write(0x1C1, 12);
    chip.Write(0x1D0, 1);
    Registers(0x138A, {colour});
    Registers(0x138E, {kSide | 6 << 21});
    Registers(0x1383, {0xF});
    Registers(0x13C8, {depth});
    Registers(0x13C9, {kSide});
    Registers(0x13C4, {2});
    Registers(0x10F8, {0, 0x3FFFFFF});
    Registers(0x10F4, {0xFFFF});
    Registers(0x109E, {0x3AAAA});
    // Position and colour, four floats each, into inputs 0 and 1, copied to the outputs.
    Registers(0x854, {0x21030003});
    Registers(0x878, {0xF688F688});
    Registers(0x824, {3, 0});
    Program({Copy(0, 0), Copy(1, 1)});
    Registers(0x10C0, {0x80, 0});
    Registers(0x10CC, {0x4000});
    PassColour();
    Fill(colour, kPlain);
    Fill(depth, 0xFFFFFF00);
  }

  void Run(const Words& words) {
    const uint32_t start = chip.Read(0x1C5);
    std::memcpy(&chip.VideoMemory()[4 * start], words.data(), 4 * words.size());
    chip.Write(0x1C5, start + words.size());
  }
  void Registers(uint32_t first, const Words& values) {
    Words words{Header(first, values.size())};
    words.insert(words.end(), values.begin(), values.end());
    Run(words);
  }
  void Program(const std::vector<Words>& instructions, uint32_t constants = 0) {
    Words words{0x880, 0, Port(0x882, 4 * instructions.size())};
    for (const Words& instruction : instructions) words.insert(words.end(), instruction.begin(), instruction.end());
    Run(words);
    Registers(0x8B4, {static_cast<uint32_t>(instructions.size() - 1) << 20, constants << 16, 0});
  }
  void Constants(uint32_t first, const std::vector<std::array<float, 4>>& vectors) {
    Words words{0x880, 512 + first, Port(0x882, 4 * vectors.size())};
    for (const auto& v : vectors)
      for (float f : v) words.push_back(F(f));
    Run(words);
  }

  // One ALU instruction that moves a register to colour output 0: a temporary below 32, a constant from 32.
  void Shader(uint32_t source) {
    Registers(0x1180, {0, 0, 0});
    Registers(0x1187, {0x400000});
    Registers(0x11B0, {source | 7u << 26});
    Registers(0x11F0, {source | 1u << 24});
    Registers(0x1230, {0x50A80});
    Registers(0x1270, {0x40889});
  }
  void PassColour() { Shader(0); }
  void ShadeConstant(const std::array<float, 4>& value) {
    Registers(0x1300, {Fp24(value[0]), Fp24(value[1]), Fp24(value[2]), Fp24(value[3])});
    Shader(32);
  }

  void Fill(uint32_t address, uint32_t value) {
    const Words words(kSide * kSide, value);
    chip.WriteMemory(address, words.data(), 4 * words.size());
  }
  uint32_t At(uint32_t address, uint32_t x, uint32_t y) const {
    uint32_t value = 0;
    chip.ReadMemory(address + 4 * (y * kSide + x), &value, 4);
    return value;
  }
  // The pixels of the colour surface that a draw changed.
  std::vector<std::pair<uint32_t, uint32_t>> Changed() const {
    std::vector<std::pair<uint32_t, uint32_t>> changed;
    for (uint32_t y = 0; y < kSide; ++y)
      for (uint32_t x = 0; x < kSide; ++x)
        if (At(colour, x, y) != kPlain) changed.emplace_back(x, y);
    return changed;
  }

  // The point that clears draw: its centre and its half sizes in twelfths of a pixel.
  Words ClearPoint(float x, float y, uint32_t halfWidth, uint32_t halfHeight, float z = 0,
                   const std::array<float, 4>& rgba = {0.1f, 0.2f, 0.3f, 0.4f}) {
    return {0x1087,
            halfWidth << 16 | halfHeight,
            Packet(0x35, 9),
            0x10031,
            F(x),
            F(y),
            F(z),
            F(1),
            F(rgba[0]),
            F(rgba[1]),
            F(rgba[2]),
            F(rgba[3])};
  }

  uint64_t Unknown() { return machine.adapter().drawEngine().GetTotals().unknownState; }

  Machine machine{{.stage = BootStage::kHardware, .adapter = {.generation = Generation::kG3}}};
  Chip& chip = machine.adapter().chip();
  const uint32_t colour = chip.VideoMemoryBase() + 0x100000;
  const uint32_t depth = chip.VideoMemoryBase() + 0x200000;
};

TEST_F(ThirdGeneration, AClearPointCoversItsRectangleInTheShadersColour) {
  ShadeConstant({1, 0.5f, 0, 1});
  Run(ClearPoint(20, 12, 12 * 8, 12 * 3));  // 16 by 6 pixels around (20, 12).
  const auto changed = Changed();
  ASSERT_EQ(changed.size(), 16u * 6u);
  EXPECT_EQ(changed.front(), std::pair(12u, 9u));
  EXPECT_EQ(changed.back(), std::pair(27u, 14u));
  EXPECT_EQ(At(colour, 12, 9), 0xFFFF8000u);
  EXPECT_EQ(Unknown(), 0u);
}

// A square whose edges run through pixel centres takes the pixels right of them and, rows running down, above them:
// an odd one at a whole place is centred on the pixel right of and above that corner, an even one at a pixel's centre
// on the corner right of and above it.
TEST_F(ThirdGeneration, APointWithEdgesThroughPixelCentresTakesThePixelsRightAndAbove) {
  ShadeConstant({1, 0.5f, 0, 1});
  Run(ClearPoint(20, 12, 18, 18));        // 3 by 3 at a corner: on pixel (20, 11)
  Run(ClearPoint(30.5f, 12.5f, 12, 12));  // 2 by 2 at a centre: on the corner (31, 12)
  std::vector<std::pair<uint32_t, uint32_t>> expected;
  for (uint32_t y = 10; y <= 12; ++y)
    for (uint32_t x = 19; x <= 21; ++x) expected.emplace_back(x, y);
  for (uint32_t y = 11; y <= 12; ++y)
    for (uint32_t x = 30; x <= 31; ++x) expected.emplace_back(x, y);
  EXPECT_THAT(Changed(), ::testing::UnorderedElementsAreArray(expected));
}

TEST_F(ThirdGeneration, DepthLiesAboveTheStencilByte) {
  Registers(0x138E, {kSide | 6 << 21});
  Registers(0x1383, {0});
  Registers(0x13C0, {7});  // Stencil, depth and depth writes.
  Registers(0x13C1, {7 | 7 << 3 | 2 << 9 | 7 << 15 | 2 << 21});
  Registers(0x13C2, {0x7F | 0xFF << 8 | 0xFF << 16});
  Run(ClearPoint(2, 2, 12, 12, static_cast<float>(0x123456) / 0xFFFFFF));
  EXPECT_EQ(At(depth, 1, 1), 0x1234567Fu);
  EXPECT_EQ(At(depth, 3, 1), 0xFFFFFF00u);
  EXPECT_EQ(At(colour, 1, 1), kPlain) << "no colour channel is written";

  // A 16-bit depth buffer has no stencil: its whole word is depth.
  Registers(0x13C4, {0});
  Run(ClearPoint(10, 2, 12, 12, 0.5f));
  uint16_t shallow = 0;
  chip.ReadMemory(depth + 2 * (1 * kSide + 9), &shallow, 2);
  EXPECT_EQ(shallow, 0x8000);
}

// The stencil words' upper half holds the back faces' function and operations: a back face's pixels take them, a front
// face's and a point's the lower half's.
TEST_F(ThirdGeneration, BackFacesTakeTheStencilsUpperWords) {
  ShadeConstant({1, 0.5f, 0, 1});
  Registers(0x13C0, {1});
  // Front: always, replacing where it passes. Back: always, inverting where it passes.
  Registers(0x13C1, {7 << 3 | 2 << 9 | 7 << 15 | 5 << 21});
  Registers(0x13C2, {0x5A | 0xFF << 8 | 0xFF << 16});
  const auto triangle = [&](std::initializer_list<std::pair<float, float>> corners) {
    Words words{Packet(0x35, 1 + 3 * 8), 0x30034};
    for (const auto& [x, y] : corners) {
      for (float f : {x, y, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}) words.push_back(F(f));
    }
    Run(words);
  };
  const auto stencil = [&](uint32_t x, uint32_t y) { return At(depth, x, y) & 0xFF; };
  // Rows run down the surface: the first winds clockwise as the window shows it, a back face.
  triangle({{2, 2}, {20, 2}, {2, 20}});
  triangle({{40, 2}, {40, 20}, {58, 2}});
  EXPECT_EQ(stencil(5, 5), 0xFFu) << "the back face inverts";
  EXPECT_EQ(stencil(43, 5), 0x5Au) << "the front face replaces";
  EXPECT_EQ(stencil(30, 5), 0u) << "between them";

  // Back: never, inverting where it fails. A point faces the front, after a back face too.
  Registers(0x13C1, {7 << 3 | 2 << 9 | 0 << 15 | 5 << 18});
  triangle({{2, 30}, {20, 30}, {2, 48}});
  Run(ClearPoint(40, 40, 12, 12));
  EXPECT_EQ(stencil(5, 33), 0xFFu) << "the back face fails";
  EXPECT_EQ(At(colour, 5, 33), kPlain);
  EXPECT_EQ(stencil(40, 40), 0x5Au) << "the point passes as a front face";
  EXPECT_NE(At(colour, 40, 40), kPlain);
  EXPECT_EQ(Unknown(), 0u);
}

// Depth reads back as cleared only where a flag clear that marks tiles was followed by the clear value; the coarse
// depth clear changes no pixel.
TEST_F(ThirdGeneration, TilesReadAsTheClearValueOnlyOnceTheFlagsAndTheValueAreGiven) {
  constexpr uint32_t kCleared = 0x4000007F;
  const auto rowsAt = [&](uint32_t value) {
    uint32_t rows = 0;
    while (rows < kSide && At(depth, 0, rows) == value && At(depth, kSide - 1, rows) == value) ++rows;
    return rows;
  };
  Run({Packet(0x37, 3), 0x8000, 0x400, 0x40404040});
  Registers(0x13CA, {kCleared});
  Run({Packet(0x32, 3), 0x10000, 2, 0xFFFFFFFF});  // tiles as memory holds them
  Registers(0x13CA, {kCleared});
  Run({Packet(0x32, 3), 0x10000, 2, 0});  // marked, with no value yet
  EXPECT_EQ(rowsAt(0xFFFFFF00), kSide) << "the depth is as it was";

  Registers(0x13CA, {kCleared});
  EXPECT_EQ(rowsAt(kCleared), 2u * 256 / kSide) << "two units of 16 tiles of 16 pixels, row by row";
  EXPECT_EQ(At(depth, 0, 8), 0xFFFFFF00u);
  Registers(0x13CA, {0x1234567F});
  EXPECT_EQ(rowsAt(kCleared), 8u) << "one value for each flag clear";
  EXPECT_THAT(machine.report().Take(), ElementsAre());
  EXPECT_EQ(Unknown(), 0u);
}

TEST_F(ThirdGeneration, EveryColourBufferBlendsWithItsOwnPixels) {
  const uint32_t second = chip.VideoMemoryBase() + 0x180000;
  Fill(second, 0);
  Registers(0x138B, {second});
  Registers(0x138F, {kSide | 6 << 21});
  Registers(0x1380, {1 << 5});
  Registers(0x1381, {0x3 | 33 << 16 | 33 << 24, 33 << 16 | 33 << 24});  // Adding source and target.
  ShadeConstant({0.25f, 0, 0, 0});
  Run(ClearPoint(0.5f, 0.5f, 6, 6));
  EXPECT_EQ(At(colour, 0, 0), 0x0F4F0F0Fu);
  EXPECT_EQ(At(second, 0, 0), 0x00400000u);
  EXPECT_EQ(Unknown(), 0u);
}

// With a sample mode of 4 samples every sample of a covered pixel takes its colour: those of the right pixel of a quad
// lie a group before the next, the others a group after.
TEST_F(ThirdGeneration, ASampledBufferTakesTheColourInEverySampleAndTheResolveAveragesThem) {
  Registers(0x1008, {5});
  ShadeConstant({1, 0.5f, 0, 1});
  Run(ClearPoint(2.5f, 0.5f, 6, 6));  // pixel (2, 0) alone
  std::vector<uint32_t> written;
  for (uint32_t word = 0; word < kSide * kSide; ++word) {
    if (At(colour, word % kSide, word / kSide) != kPlain) written.push_back(word);
  }
  EXPECT_THAT(written, ElementsAre(4, 16, 36, 48));
  EXPECT_EQ(At(colour, 4, 0), 0xFFFF8000u);

  // Pixel (0, 0)'s samples, each its own grey; the resolve point writes their mean, rounded, to the surface at 0x13A0.
  const uint32_t resolved = chip.VideoMemoryBase() + 0x180000;
  Fill(resolved, 0);
  for (const auto& [word, value] : {std::pair{0u, 0u}, {20u, 0x04040404u}, {32u, 0x08080808u}, {52u, 0x0D0D0D0Du}}) {
    chip.WriteMemory(colour + 4 * word, &value, 4);
  }
  Registers(0x1395, {colour});
  Registers(0x13A0, {resolved, kSide});
  Registers(0x13A2, {3});
  Run(ClearPoint(0.5f, 0.5f, 6, 6));
  EXPECT_EQ(At(resolved, 0, 0), 0x06060606u);
  EXPECT_EQ(At(resolved, 1, 0), 0u);
  EXPECT_EQ(At(colour, 1, 0), kPlain) << "the resolve point draws nothing";
}

// The colour that the vertex engine's operations make of constants 0 (0.5), 1 (0.25), 2 (2), 3 (0.1, 0, 0, 0.3) and
// 4 (0.6, 0, 0, 0.2), each operation's three operands naming them in turn. The clamp's bounds in 4 cross: the upper
// one is tried first, so a product above it takes it and any other the lower.
TEST_F(ThirdGeneration, TheVertexEnginesOperationsTakeTheirOperandsAsTheGeneratorGivesThem) {
  Constants(
      0,
      {{0.5f, 0.5f, 0.5f, 0.5f}, {0.25f, 0.25f, 0.25f, 0.25f}, {2, 2, 2, 2}, {0.1f, 0, 0, 0.3f}, {0.6f, 0, 0, 0.2f}});
  const auto constant = [](uint32_t k) { return 0x00D10002 | k << 5; };
  const struct {
    const char* what;
    uint32_t opcode, a, b, c, expected;
  } cases[] = {
      {"light coefficients", 0x44, 0, 1, 2, 0xFFFF4040},
      {"power", 0x45, 0, 1, 2, 0x40404040},
      {"clamped power", 0x4F, 2, 1, 2, 0xFFFFFFFF},
      {"clamped multiply", 0x0C, 0, 2, 3, 0x4D4D4D4D},
      {"clamped multiply above crossed bounds", 0x0C, 0, 2, 4, 0x33333333},
      {"clamped multiply below crossed bounds", 0x0C, 0, 1, 4, 0x99999999},
  };
  for (const auto& c : cases) {
    Program({Copy(0, 0), {c.opcode | 0x200 | 1 << 13 | 0xF << 20, constant(c.a), constant(c.b), constant(c.c)}}, 5);
    Run(ClearPoint(0.5f, 0.5f, 6, 6));
    EXPECT_EQ(At(colour, 0, 0), c.expected) << c.what;
  }
}

// A triangle over the surface's centre in clip space, drawn through a program that transforms it by the matrix in
// the first four constants and the viewport, in each of the packets' vertex forms.
class VertexForms : public ThirdGeneration {
 protected:
  VertexForms() {
    Program({Dot(0, 0, 0, 0), Dot(0, 1, 0, 1), Dot(0, 2, 0, 2), Dot(0, 3, 0, 3), Copy(1, 1)}, 4);
    // x and y halved, then mapped by the viewport: x from -1 to 1 across the surface, y upwards.
    Constants(0, {{0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    Registers(0x766, {F(32), F(32), F(-32), F(32), F(0.5f), F(0.5f)});
    Registers(0x82C, {0x3F});
    for (const auto& [x, y] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {0.0f, 1.0f}}) {
      for (float f : {x, y, 0.0f, 1.0f, 0.25f, 0.5f, 0.75f, 1.0f}) vertexWords.push_back(F(f));
    }
    chip.WriteMemory(arrays, vertexWords.data(), 4 * vertexWords.size());
  }

  // Both inputs from one array of eight floats a vertex.
  Words LoadArrays() const {
    return {Header(0x854, 1), 0x21030003, Packet(0x2F, 4), 2, 0x08040804, arrays, arrays + 16};
  }

  Words Inline() const {
    Words words{Packet(0x35, 1 + vertexWords.size()), 0x30034};
    words.insert(words.end(), vertexWords.begin(), vertexWords.end());
    return words;
  }
  // The colour and then the position of each vertex, into the inputs that 0x861 names.
  Words RegisterVertices() const {
    Words words{Header(0x861, 1), 0x5, Header(0x821, 1), 4};
    for (size_t v = 0; v < 3; ++v) {
      const auto at = vertexWords.begin() + 8 * static_cast<ptrdiff_t>(v);
      words.push_back(Header(0x918, 4));
      words.insert(words.end(), at + 4, at + 8);
      words.push_back(Header(0x8C0, 4));
      words.insert(words.end(), at, at + 4);
    }
    words.insert(words.end(), {Header(0x92B, 1), 0});
    return words;
  }

  Words vertexWords;
  const uint32_t arrays = chip.VideoMemoryBase() + 0x300000;
  const uint32_t indexData = chip.VideoMemoryBase() + 0x300400;
};

TEST_F(VertexForms, EveryFormDrawsTheSameTriangle) {
  const std::array<uint32_t, 4> indices{2, 1, 0, 0};
  chip.WriteMemory(indexData + 8, indices.data(), sizeof indices);  // Two words into its 32-byte block.
  const Words inlined = Inline();
  Words inOrder = LoadArrays();
  inOrder.insert(inOrder.end(), {Packet(0x28, 2), 0, 0x30024});
  Words byIndex = LoadArrays();
  byIndex.insert(byIndex.end(), {Packet(0x36, 1), 0x30014 | 1 << 11, Packet(0x33, 3), 0x80020810, indexData, 5});
  Words streamed{Header(0x830, 4), 0xFFFF0002, 0x08040804, arrays, arrays + 16, Packet(0x34, 1), 0x30024};
  const Words registers = RegisterVertices();

  std::vector<std::pair<uint32_t, uint32_t>> first;
  for (const auto& [name, words] : {std::pair{"inline", inlined},
                                    {"in order", inOrder},
                                    {"by index", byIndex},
                                    {"streams", streamed},
                                    {"registers", registers}}) {
    Fill(colour, kPlain);
    Run(words);
    EXPECT_THAT(machine.report().Take(), testing::IsEmpty()) << name;
    const auto changed = Changed();
    if (first.empty()) first = changed;
    EXPECT_EQ(changed, first) << name;
    EXPECT_EQ(At(colour, 32, 32), 0xFF4080BFu) << name;
  }
  // The triangle's corners at (16, 48), (48, 48) and (32, 16), its bottom edge and right side outside.
  EXPECT_GT(first.size(), 400u);
  EXPECT_LT(first.size(), 600u);
  EXPECT_EQ(Unknown(), 0u);
}

TEST_F(VertexForms, AWatcherSeesEachDrawWithItsInputsAndState) {
  std::vector<Draw> draws;
  machine.adapter().drawEngine().Watch([&](const Draw& draw) { draws.push_back(draw); });
  Run(Inline());
  Run(RegisterVertices());
  ASSERT_EQ(draws.size(), 2u);
  for (const Draw& draw : draws) {
    EXPECT_EQ(draw.primitive, Primitive::kTriangles);
    ASSERT_EQ(draw.inputs.size(), 3u);
    EXPECT_EQ(draw.inputs[2][0], (DrawVertex::Vector{0, 1, 0, 1}));
    EXPECT_EQ(draw.inputs[2][1], (DrawVertex::Vector{0.25f, 0.5f, 0.75f, 1}));
    EXPECT_EQ(draw.Register(0x824), 3u);
  }
  EXPECT_FALSE(draws[0].fromArrays);
  EXPECT_EQ(draws[1].vertices[2].colour, (DrawVertex::Vector{0.25f, 0.5f, 0.75f, 1})) << "a register vertex's meanings";
  EXPECT_EQ(draws[1].vertices[0].position, (DrawVertex::Vector{-1, -1, 0, 1}));
}

TEST_F(VertexForms, APacketThatDoesNotHoldTogetherIsAFault) {
  const std::pair<Words, const char*> cases[] = {
      {{Packet(0x35, 3), 0x30034, 0, 0}, "vertex words"},
      {{Packet(0x33, 3), 0x80000810, indexData, 2}, "without an indexed draw"},
      {{Packet(0x2F, 3), 2, 0x0804, arrays}, "names 0x2 arrays"},
      {{Packet(0x28, 2), 0, 0x30024}, "0 arrays for 2 streams"},
      {{Header(0x854, 1), 0x1003, Packet(0x35, 5), 0x10031, 0, 0, 0, 0}, "stream list"},
      {{Header(0x821, 1), 7}, "no primitive"},
  };
  for (const auto& [words, text] : cases) {
    Run(words);
    EXPECT_THAT(machine.report().Take(), ElementsAre(HasSubstr(text))) << text;
  }
}

TEST_F(VertexForms, AProgramThatTheEngineCannotRunIsCountedAndNotDrawn) {
  Program({{0x00F0003F, 0x00D10001, 0, 0}});
  Run(Inline());
  EXPECT_TRUE(Changed().empty());
  EXPECT_EQ(Unknown(), 1u);
}

// An outlined polygon or quad that a user plane cuts across the inner edge of its fan is clipped whole: the edge along
// the plane is one line, shaded from where it crosses the square's top edge to where it crosses its bottom edge, and
// not bent where it crosses the fan's diagonal. The window's square from (8, 8) to (56, 56) has corners red, green,
// blue and black from its top left (row 8 is the top), and the plane keeps the part left of x = 40.5, so that the cut
// runs down column 40.
TEST_F(VertexForms, AnOutlineThatAPlaneCutsIsClippedWhole) {
  const std::array<std::array<float, 2>, 4> window{{{8, 8}, {56, 8}, {56, 56}, {8, 56}}};
  const std::array<std::array<float, 3>, 4> colours{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
  Words corners;
  for (size_t i = 0; i < window.size(); ++i) {
    const float x = (window[i][0] - 32) / 16, y = (32 - window[i][1]) / 16;
    for (float f : {x, y, 0.0f, 1.0f, colours[i][0], colours[i][1], colours[i][2], 1.0f}) corners.push_back(F(f));
  }
  Registers(0x10A2, {1 | 1 << 4 | 1 << 7});
  Registers(0x887, {1});
  Registers(0x880, {0x400});
  Run({Port(0x882, 4), F(-1), 0, 0, F((40.5f - 32) / 32)});

  // How far along the top edge (red to green) and the bottom edge (blue to black) the cut meets them.
  const float top = 32.5f / 48, bottom = 15.5f / 48;
  for (const auto& [name, code] : {std::pair{"polygon", 0xFu}, {"quads", 0xDu}}) {
    Fill(colour, kPlain);
    Words draw{Packet(0x35, 1 + corners.size()), 4u << 16 | 0x30 | code};
    draw.insert(draw.end(), corners.begin(), corners.end());
    Run(draw);
    EXPECT_THAT(machine.report().Take(), testing::IsEmpty()) << name;
    std::vector<uint32_t> offRows;
    for (uint32_t y = 12; y < 52; ++y) {
      const float f = (static_cast<float>(y) + 0.5f - 8) / 48;
      const std::array<float, 3> expected{(1 - top) * (1 - f), top * (1 - f), (1 - bottom) * f};
      const uint32_t pixel = At(colour, 40, y);
      for (uint32_t c = 0; c < 3; ++c) {
        const auto channel = static_cast<float>(pixel >> (16 - 8 * c) & 0xFF);
        if (std::abs(channel - 255 * expected[c]) > 4) {
          offRows.push_back(y);
          break;
        }
      }
    }
    EXPECT_THAT(offRows, testing::IsEmpty()) << name << ": rows of the cut not shaded from end to end";
    EXPECT_THAT(Changed(), Each(testing::Field(&std::pair<uint32_t, uint32_t>::first, testing::Le(40u)))) << name;
  }
  EXPECT_EQ(Unknown(), 0u);
}

// A copy as the blit draws it: the source bound to unit 0, and two triangles of positions and coordinates.
TEST_F(ThirdGeneration, ABlitCopiesItsSourceFlippedWhenAsked) {
  const uint32_t source = chip.VideoMemoryBase() + 0x400000;
  Words texels(8 * 4);
  for (uint32_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000 | i;
  chip.WriteMemory(source, texels.data(), 4 * texels.size());  // 8 by 4 texels, linear.
  Registers(0x854, {0x26010001});
  Registers(0x878, {0xFB08FB08});
  Registers(0x824, {1, 4});
  Program({Copy(0, 0), Copy(1, 6)});  // The coordinates' stream names input 6.
  Registers(0x10C0, {0x40084, 0});
  Registers(0x10CC, {0x20008});
  Registers(0x10C4, {0xD10040});
  Registers(0x1180, {8, 0, 0});
  Registers(0x1187, {0x400000});
  Registers(0x1188, {0x8000});
  Registers(0x1041, {1});
  Registers(0x1100, {0x2A92});
  Registers(0x1120, {(3 << 11 | 7) | 0x80000000});
  Registers(0x1130, {0xA60C});
  Registers(0x1140, {7});
  Registers(0x1150, {source});
  const auto blit = [&](float top, float bottom) {
    Words quad{Packet(0x35, 25), 0x60034};
    const float l = 10, t = 20, r = 18, b = 24;
    for (const auto& [x, y, s, tt] : {std::array{l, b, 0.0f, bottom},
                                      {l, t, 0.0f, top},
                                      {r, t, 1.0f, top},
                                      {r, t, 1.0f, top},
                                      {r, b, 1.0f, bottom},
                                      {l, b, 0.0f, bottom}}) {
      quad.insert(quad.end(), {F(x), F(y), F(s), F(tt)});
    }
    Run(quad);
  };
  blit(0, 1);
  EXPECT_EQ(At(colour, 10, 20), 0xFF000000u);
  EXPECT_EQ(At(colour, 17, 23), 0xFF00001Fu);
  blit(1, 0);
  EXPECT_EQ(At(colour, 10, 20), 0xFF000018u) << "the source's last row first";
  EXPECT_EQ(Changed().size(), 32u);
  EXPECT_EQ(Unknown(), 0u);
}

// A 16-bit texture uploaded micro-tiled through the 2D engine lies where the tiles put it, and a unit reads it back
// as it was sent.
TEST_F(ThirdGeneration, AMicroTiledUploadReadsBackThroughAUnit) {
  const uint32_t texture = chip.VideoMemoryBase() + 0x400000;
  constexpr uint32_t kWidth = 64, kHeight = 32;
  std::vector<uint16_t> texels(kWidth * kHeight);
  for (uint32_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
  Words upload{0x51B,
               0x53CC34FF,
               Header(0x501, 2),
               texture,
               2 * kWidth,
               0x5C0,
               2,
               Header(0x590, 4),
               0,
               kWidth,
               0,
               kHeight,
               Header(0x50E, 2),
               0,
               kHeight << 16 | kWidth,
               Port(0x5F0, texels.size() / 2)};
  for (size_t i = 0; i < texels.size(); i += 2) upload.push_back(texels[i] | uint32_t{texels[i + 1]} << 16);
  Run(upload);
  uint16_t placed = 0;
  chip.ReadMemory(texture + 306, &placed, 2);
  EXPECT_EQ(placed, texels[3 * kWidth + 9]);

  Registers(0x854, {0x21010001});
  Registers(0x878, {0xFB08FB08});
  Registers(0x824, {1, 4});
  Registers(0x10C0, {0x40084, 0});
  Registers(0x10CC, {0x20008});
  Registers(0x10C4, {0xD10040});
  Registers(0x1180, {8, 0, 0});
  Registers(0x1187, {0x400000});
  Registers(0x1188, {0x8000});
  Registers(0x1041, {1});
  Registers(0x1100, {0x2A92});
  Registers(0x1120, {(kHeight - 1) << 11 | (kWidth - 1)});
  Registers(0x1130, {0xAA06});
  Registers(0x1150, {texture | 8});  // Micro tiles.
  Words quad{Packet(0x35, 25), 0x60034};
  for (const auto& [x, y] :
       {std::pair{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}) {
    quad.insert(quad.end(), {F(x * kWidth), F(y * kHeight), F(x), F(y)});
  }
  Run(quad);
  const auto expand = [](uint32_t texel) {
    const auto scale = [](uint32_t value, uint32_t bits) {
      return (value * 255 * 2 + ((1u << bits) - 1)) / (2 * ((1u << bits) - 1));
    };
    return 0xFF000000 | scale(texel >> 11, 5) << 16 | scale(texel >> 5 & 63, 6) << 8 | scale(texel & 31, 5);
  };
  uint32_t wrong = 0;
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) wrong += At(colour, x, y) != expand(texels[y * kWidth + x]);
  EXPECT_EQ(wrong, 0u);
  EXPECT_THAT(machine.report().Take(), testing::IsEmpty());
}

// The point's colour is the coordinates that unit 0 samples at: a volume's slices and a cube map's faces follow
// one another, each 64 bytes of 2 by 2 texels.
TEST_F(ThirdGeneration, VolumesAndCubeMapsSampleTheirSlicesAndFaces) {
  const uint32_t texture = chip.VideoMemoryBase() + 0x400000;
  Words texels;
  for (uint32_t part = 0; part < 6; ++part) {
    const Words rows = {0xFF000000 | part * 0x10, 0xFF000000 | part * 0x10, 0, 0, 0, 0, 0, 0};
    for (int row = 0; row < 2; ++row) texels.insert(texels.end(), rows.begin(), rows.end());
  }
  chip.WriteMemory(texture, texels.data(), 4 * texels.size());
  Shader(1);
  Registers(0x1180, {8, 0, 0});
  Registers(0x1188, {0x8040});  // Sample unit 0 at temporary 0 into temporary 1.
  Registers(0x1041, {1});
  Registers(0x1100, {0x0A92});
  Registers(0x1150, {texture});
  const struct {
    uint32_t size, format;
    std::array<float, 4> at;
    uint32_t expected;
  } cases[] = {
      {1 << 11 | 1 | 1 << 22, 0xA60C | 1 << 25, {0.25f, 0.25f, 0.75f, 1}, 0xFF000010},
      {1 << 11 | 1, 0xA60C | 1 << 26, {1, 0.2f, 0.1f, 1}, 0xFF000000},
      {1 << 11 | 1, 0xA60C | 1 << 26, {0.1f, 0.2f, 1, 1}, 0xFF000040},
  };
  for (const auto& c : cases) {
    Registers(0x1120, {c.size});
    Registers(0x1130, {c.format});
    Run(ClearPoint(0.5f, 0.5f, 6, 6, 0, c.at));
    EXPECT_EQ(At(colour, 0, 0), c.expected) << std::hex << c.format;
  }
  EXPECT_EQ(Unknown(), 0u);
}

// A 16 x 8 texture of sixteen-byte blocks, each of one colour and one alpha, lies in rows of blocks whether or not
// its offset word asks for micro tiles; its alpha half comes first and is component 0, which the format word makes
// alpha, and its colour's fields from blue up are components 1-3.
TEST_F(ThirdGeneration, SixteenByteBlocksLieInRowsAndNumberAlphaFirst) {
  const uint32_t texture = chip.VideoMemoryBase() + 0x400000;
  constexpr uint32_t kBlocksAcross = 4, kBlockRows = 2, kPitch = 64;
  const uint16_t colours[] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0xF81F, 0xFFE0, 0x07FF};
  const uint32_t expanded[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFF00FF, 0xFFFF00, 0x00FFFF};
  const uint8_t alphas[] = {0x0, 0x5, 0xA, 0xF, 0x3, 0xC, 0x6, 0x9};
  const auto block = [&](uint32_t code, uint32_t i) {
    std::array<uint8_t, 16> bytes{};
    if (code == 0x10) {
      for (uint32_t b = 0; b < 8; ++b) bytes[b] = static_cast<uint8_t>(alphas[i] * 0x11);
    } else {
      bytes[0] = bytes[1] = static_cast<uint8_t>(alphas[i] * 0x11);  // Both ends alike, every index 0.
    }
    for (uint32_t end = 0; end < 2; ++end) {
      bytes[8 + 2 * end] = static_cast<uint8_t>(colours[i]);
      bytes[9 + 2 * end] = static_cast<uint8_t>(colours[i] >> 8);
    }
    return bytes;
  };
  Shader(1);
  Registers(0x1180, {8, 0, 0});
  Registers(0x1188, {0x8040});
  Registers(0x1041, {1});
  Registers(0x1100, {0x0A92});
  Registers(0x1120, {(4 * kBlockRows - 1) << 11 | (4 * kBlocksAcross - 1)});
  for (const uint32_t code : {0x10u, 0x11u}) {
    for (uint32_t i = 0; i < kBlocksAcross * kBlockRows; ++i) {
      chip.WriteMemory(texture + i / kBlocksAcross * kPitch + i % kBlocksAcross * 16, block(code, i).data(), 16);
    }
    Registers(0x1130, {0x53000 | code});
    for (const uint32_t tiling : {0u, 8u}) {
      Registers(0x1150, {texture | tiling});
      for (uint32_t i = 0; i < kBlocksAcross * kBlockRows; ++i) {
        const float s = (4.0f * (i % kBlocksAcross) + 2) / 16, t = (4.0f * (i / kBlocksAcross) + 2) / 8;
        Run(ClearPoint(0.5f, 0.5f, 6, 6, 0, {s, t, 0, 1}));
        EXPECT_EQ(At(colour, 0, 0), uint32_t{alphas[i]} * 0x11u << 24 | expanded[i])
            << "code " << code << ", tiling " << tiling << ", block " << i;
      }
    }
  }
  EXPECT_EQ(Unknown(), 0u);
}

TEST_F(ThirdGeneration, ASpritesCoordinatesRunAcrossIt) {
  Registers(0x10CC, {0x8});  // Set 0 into temporary 0, which goes out.
  Registers(0x887, {2 << 14});
  Run(ClearPoint(8, 8, 12 * 2, 12 * 2));
  EXPECT_EQ(At(colour, 6, 6), 0xFF202000u);
  EXPECT_EQ(At(colour, 9, 9), 0xFFDFDF00u);
  Registers(0x887, {3 << 14});
  Run(ClearPoint(8, 8, 12 * 2, 12 * 2));
  EXPECT_EQ(At(colour, 6, 6), 0u) << "the internal operations' points keep their coordinates";
}

TEST_F(ThirdGeneration, ClipRectanglesAndTheScissorLimitWhatIsDrawn) {
  // Draw only inside either of two slots, biased by 1440: columns 0-3 and rows 0-1.
  const auto corner = [](uint32_t x, uint32_t y) { return (x + 1440) | (y + 1440) << 13; };
  Registers(0x10EC, {corner(0, 0), corner(3, 63), corner(0, 0), corner(63, 1), corner(0, 0), corner(0, 0), corner(0, 0),
                     corner(0, 0)});
  Registers(0x10F4, {0xFFFE});
  Run(ClearPoint(32, 32, 12 * 32, 12 * 32));
  EXPECT_EQ(Changed().size(), 4u * 64u + 60u * 2u);
  Registers(0x10F4, {0xFFFF});
  Registers(0x10F8, {corner(60, 60), corner(61, 62)});
  Fill(colour, kPlain);
  Run(ClearPoint(32, 32, 12 * 32, 12 * 32));
  EXPECT_THAT(Changed(), ElementsAre(std::pair(60u, 60u), std::pair(61u, 60u), std::pair(60u, 61u), std::pair(61u, 61u),
                                     std::pair(60u, 62u), std::pair(61u, 62u)));
}

TEST_F(ThirdGeneration, TheCountersStoreThePixelsThatPassed) {
  const uint32_t slots = chip.VideoMemoryBase() + 0x500000;
  Registers(0x13D6, {0});
  Run(ClearPoint(10, 10, 12 * 5, 12 * 2));  // 10 by 4.
  Run({0x10B2, 1, 0x13D7, slots, 0x10B2, 2, 0x13D7, slots + 16});
  uint32_t first = 0, second = 0;
  chip.ReadMemory(slots, &first, 4);
  chip.ReadMemory(slots + 16, &second, 4);
  EXPECT_EQ(first + second, 40u);
  Run({0x13D6, 0, 0x10B2, 3, 0x13D7, slots});
  chip.ReadMemory(slots, &first, 4);
  EXPECT_EQ(first, 0u) << "a restart starts both from zero";
}

// A point whose pixels are all shaded alike is written as each pixel would be by itself: the channels and stencil
// bits that the write masks leave out keep each pixel's own value, the counters count every pixel, and a surface that
// runs out of mapped memory is one fault with the pixels inside drawn. A clip rule that holds every pixel takes the
// pixels through the tests one by one, and must come to the same.
TEST_F(ThirdGeneration, APointShadedAlikeWritesEveryPixelAsTheTestsOneByOneWould) {
  const uint32_t slots = chip.VideoMemoryBase() + 0x500000;
  const uint32_t end = chip.VideoMemoryBase() + static_cast<uint32_t>(chip.VideoMemory().size());
  struct State {
    const char* what;
    uint32_t control, functions;
    uint32_t expectedDepth;  // At (12, 2), whose depth word was 0xFFFFFF00 + 2 * 64 + 12.
  };
  const State states[] = {
      {"no depth or stencil", 0, 0, 0xFFFFFF8C},
      {"depth that always passes, not written", 2, 7, 0xFFFFFF8C},
      {"depth and stencil written", 7, 7 | 7 << 3 | 2 << 9 | 7 << 15 | 2 << 21, 0x80000087},
      {"depth written, stencil kept", 7, 7 | 7 << 3 | 7 << 15, 0x8000008C},
  };
  struct Drawn {
    Words pixels, depths;
    uint32_t counted = 0;
    std::vector<std::string> report;
    bool operator==(const Drawn&) const = default;
  };
  // With `rows` short of the surface, its other rows lie past the end of video memory.
  const auto draw = [&](const State& state, bool oneByOne, uint32_t rows = kSide) {
    const uint32_t surface = rows == kSide ? colour : end - 4 * kSide * rows;
    Words pixels(kSide * rows), depths(kSide * kSide);
    for (uint32_t i = 0; i < pixels.size(); ++i) pixels[i] = i * 0x01030507u;
    for (uint32_t i = 0; i < depths.size(); ++i) depths[i] = 0xFFFFFF00 + i;
    chip.WriteMemory(surface, pixels.data(), 4 * pixels.size());
    chip.WriteMemory(depth, depths.data(), 4 * depths.size());
    Registers(0x138A, {surface});
    Registers(0x1383, {0x5});  // Blue and red.
    Registers(0x13C0, {state.control});
    Registers(0x13C1, {state.functions});
    Registers(0x13C2, {0x77 | 0xFF << 8 | 0x0F << 16});  // The stencil's low four bits are written.
    const uint32_t whole = 1440 | 1440 << 13, wholeEnd = (1440 + kSide - 1) | (1440 + kSide - 1) << 13;
    Registers(0x10EC, {whole, wholeEnd, whole, wholeEnd, whole, wholeEnd, whole, wholeEnd});
    Registers(0x10F4, {oneByOne ? 0xFFFEu : 0xFFFFu});
    Registers(0x13D6, {0});
    ShadeConstant({1, 0.5f, 0.25f, 1});
    Run(ClearPoint(20, 4, 12 * 8, 12 * 4, 0.5f));  // 16 by 8 pixels from (12, 0).
    Run({0x10B2, 1, 0x13D7, slots, 0x10B2, 2, 0x13D7, slots + 16});
    Drawn drawn{.pixels = pixels, .depths = depths, .report = machine.report().Take()};
    chip.ReadMemory(surface, drawn.pixels.data(), 4 * drawn.pixels.size());
    chip.ReadMemory(depth, drawn.depths.data(), 4 * drawn.depths.size());
    uint32_t first = 0, second = 0;
    chip.ReadMemory(slots, &first, 4);
    chip.ReadMemory(slots + 16, &second, 4);
    drawn.counted = first + second;
    return drawn;
  };
  for (const State& state : states) {
    const Drawn alike = draw(state, false);
    EXPECT_EQ(alike.counted, 16u * 8u) << state.what;
    EXPECT_EQ(alike.pixels[kSide * 2 + 12], (((kSide * 2 + 12) * 0x01030507u) & 0xFF00FF00u) | 0x00FF0040u)
        << state.what;
    EXPECT_EQ(alike.depths[kSide * 2 + 12], state.expectedDepth) << state.what;
    EXPECT_EQ(alike.depths[kSide * 2 + 11], 0xFFFFFF00 + kSide * 2 + 11) << state.what;
    EXPECT_EQ(alike, draw(state, true)) << state.what;

    const Drawn cut = draw(state, false, 6);
    EXPECT_THAT(cut.report, ElementsAre(HasSubstr("outside mapped memory"))) << state.what;
    EXPECT_EQ(cut, draw(state, true, 6)) << state.what;
  }
  EXPECT_EQ(Unknown(), 0u);
}

// A clear kept in video memory runs by a call packet, and the fence after it is written back where the scratch
// registers say.
TEST_F(ThirdGeneration, ACalledStreamDrawsAndItsFenceIsWrittenBack) {
  const uint32_t stream = chip.VideoMemoryBase() + 0x600000, fences = chip.VideoMemoryBase() + 0x610000;
  ShadeConstant({0, 0, 1, 1});
  const Words clear = ClearPoint(4, 4, 12, 12);
  chip.WriteMemory(stream, clear.data(), 4 * clear.size());
  Run({0x1DC, 0xC, 0x1DD, fences, Header(0x1CC, 2), stream, static_cast<uint32_t>(clear.size()), Header(0x57A, 2), 7,
       0});
  EXPECT_EQ(Changed().size(), 4u);
  uint64_t fence = 0;
  chip.ReadMemory(fences + 8, &fence, sizeof fence);
  EXPECT_EQ(fence, 7u);
  EXPECT_THAT(machine.report().Take(), testing::IsEmpty());
}

TEST_F(ThirdGeneration, TheConfigurationRegisterNamesFourPixelPipes) { EXPECT_EQ(chip.Read(0x1006) >> 1 & 7, 3u); }

// The ALU's operations on constants 0 (0.25, 0.5, 0.75, 1) and 1 (0.5, 0.5, 0.5, 0.5) into colour output 0.
TEST_F(ThirdGeneration, ShaderInstructionsComputeAsTheirWordsSay) {
  struct Case {
    const char* what;
    uint32_t rgbInstruction, alphaInstruction;
    uint32_t expected;
  };
  const uint32_t mad = 0 | 4 << 7 | 20 << 14;  // operand 0 times operand 1, plus 0
  const uint32_t alphaMad = 9 | 10 << 7 | 16 << 14;
  const Case cases[] = {
      {"multiply", mad, alphaMad, 0x80204060},
      {"three-component dot product", 0 | 4 << 7 | 1 << 23, 1 << 23, 0xBFBFBFBF},
      {"subtract by the pre-subtract, doubled", 15 | 21 << 7 | 20 << 14 | 1 << 21 | 1 << 27,
       15 | 17 << 7 | 16 << 14 | 1 << 21, 0x00800000},
      {"alpha into all three", 10 << 23, 17 | 17 << 7 | 16 << 14, 0xFFFFFFFF},
      {"clamped after the scale", mad | 1 << 27 | 1u << 30, alphaMad | 1 << 27 | 1u << 30, 0xFF4080BF},
  };
  Registers(0x1300, {Fp24(0.25f), Fp24(0.5f), Fp24(0.75f), Fp24(1), Fp24(0.5f), Fp24(0.5f), Fp24(0.5f), Fp24(0.5f)});
  for (const Case& c : cases) {
    Registers(0x1180, {0, 0, 0});
    Registers(0x1187, {0x400000});
    Registers(0x11B0, {32 | 33 << 6 | 7u << 26});
    Registers(0x11F0, {32 | 33 << 6 | 1u << 24});
    Registers(0x1230, {c.rgbInstruction});
    Registers(0x1270, {c.alphaInstruction});
    Run(ClearPoint(0.5f, 0.5f, 6, 6));
    EXPECT_EQ(At(colour, 0, 0), c.expected) << c.what;
  }
}

// 0x1002 names a unit whose coordinates the rasteriser makes: across a point by the scales of 0x1082 and 0x1083,
// over a polygon by the surface's pixels, 32 to the pattern, and with a third code, the layer of the primitive's kind.
TEST_F(ThirdGeneration, APatternsCoordinatesRunAcrossEachPrimitive) {
  Registers(0x10CC, {0x8});                                       // Set 0 into temporary 0, which goes out.
  Registers(0x10C4, {(0u | 1u << 3 | 2u << 6 | 3u << 9) << 13});  // s, t, r and q in order.
  Registers(0x1082, {F(1.0f), F(0.5f)});
  Registers(0x1002, {1u << 16});
  Run(ClearPoint(8, 8, 12 * 2, 12 * 2));
  EXPECT_EQ(At(colour, 6, 6), 0x00201000u) << "an eighth across, half of an eighth down";
  EXPECT_EQ(At(colour, 9, 9), 0x00DF7000u);

  Registers(0x1002, {2u << 16});
  Words triangle{Packet(0x35, 1 + 3 * 8), 0x30034};
  for (const auto& [x, y] : {std::pair{32.0f, 0.0f}, {64.0f, 0.0f}, {32.0f, 32.0f}}) {
    for (float f : {x, y, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}) triangle.push_back(F(f));
  }
  Run(triangle);
  EXPECT_EQ(At(colour, 40, 20), 0x0044A39Fu) << "(40.5 / 32) and (20.5 / 32) less their whole parts; the third layer";
  EXPECT_THAT(machine.report().Take(), testing::IsEmpty());
  EXPECT_EQ(Unknown(), 0u);
}

}  // namespace
}  // namespace sim
