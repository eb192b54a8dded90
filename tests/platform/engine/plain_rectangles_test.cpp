// The engine paints a plain rectangle at once, without its rasteriser. For each state, two cards run the same packets,
// one painting plain rectangles and one sending every rectangle to the rasteriser: their colour and depth surfaces must
// end alike, and the table says which states the first card paints itself.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <span>
#include <sstream>
#include <string>

#include "platform/adapter/adapter.h"
#include "platform/machine/machine.h"

namespace sim {
namespace {

using Words = std::vector<uint32_t>;

uint32_t F(float value) { return std::bit_cast<uint32_t>(value); }
uint32_t Header(uint32_t first, size_t words) { return static_cast<uint32_t>(words - 1) << 16 | first; }
uint32_t Port(uint32_t port, size_t words) { return Header(port, words) | 0x8000; }
uint32_t Draw(uint32_t opcode, size_t words) {
  return 0xC0000000 | static_cast<uint32_t>(words - 1) << 16 | opcode << 8;
}

struct Corner {
  float x, y, z;
  std::array<float, 4> colour;
  float s, t;
};

struct Case {
  const char* name;
  Words state;  // Run after the fixture's own state.
  bool painted;
  std::vector<Corner> corners = {};  // The fixture's when empty.
};

// A chip with its ring at the start of video memory, a 64 x 16 surface of 32-bit pixels, a depth surface of 24-bit
// depths and 8-bit stencils, and a 4 x 4 texture of distinct texels. Each case runs twice on it, from the same
// surfaces: once as the card runs, and once with the engine sending every rectangle to its rasteriser.
class Card {
 public:
  static constexpr uint32_t kSide = 64, kRows = 16;
  static constexpr uint32_t kSurfaceOffset = 0x10000, kDepthOffset = 0x20000, kTextureOffset = 0x30000;

  explicit Card(Generation generation)
      : machine_({.stage = BootStage::kHardware, .adapter = {.generation = generation}}) {
    chip_.Write(0x1C0, chip_.VideoMemoryBase());
    chip_.Write(0x1C1, 12);
    chip_.Write(0x1D0, 1);
  }

  uint32_t Address(uint32_t offset) const { return chip_.VideoMemoryBase() + offset; }

  void Run(const Words& words) {
    const uint32_t start = chip_.Read(0x1C5);
    std::memcpy(&chip_.VideoMemory()[4 * start], words.data(), 4 * words.size());
    chip_.Write(0x1C5, start + words.size());
  }

  void Registers(uint32_t first, const Words& values) {
    Words words{Header(first, values.size())};
    words.insert(words.end(), values.begin(), values.end());
    Run(words);
  }

  void Expect(const Case& c, const std::function<void(const std::vector<Corner>&)>& draw,
              const std::vector<Corner>& corners) {
    SCOPED_TRACE(c.name);
    DrawEngine& engine = machine_.adapter().drawEngine();
    const auto pixels = [&](bool paints) {
      engine.PaintPlainRectangles(paints);
      Fill();
      Run(c.state);
      draw(c.corners.empty() ? corners : c.corners);
      return std::pair{Read(kSurfaceOffset), Read(kDepthOffset)};
    };
    const uint64_t before = engine.GetTotals().rectangles;
    const auto [paintedColour, paintedDepth] = pixels(true);
    EXPECT_EQ(engine.GetTotals().rectangles - before, c.painted ? 1u : 0u)
        << "whether the engine painted the rectangle itself";
    const auto [rasterisedColour, rasterisedDepth] = pixels(false);
    engine.PaintPlainRectangles(true);
    EXPECT_EQ(Difference(paintedColour, rasterisedColour), "") << "colour";
    EXPECT_EQ(Difference(paintedDepth, rasterisedDepth), "") << "depth and stencil";
    EXPECT_TRUE(machine_.report().Take().empty());
  }

 private:
  // Surfaces that show every channel that a rectangle may change or keep.
  void Fill() {
    const Words colour(kSide * kRows, 0x80402010), depth(kSide * kRows, 0x07808080);
    Words texels(16);
    for (uint32_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000 | i * 0x0F0D0B;
    texels[5] = 0x40FFFFFF;
    chip_.WriteMemory(Address(kSurfaceOffset), colour.data(), 4 * colour.size());
    chip_.WriteMemory(Address(kDepthOffset), depth.data(), 4 * depth.size());
    chip_.WriteMemory(Address(kTextureOffset), texels.data(), 4 * texels.size());
  }

  Words Read(uint32_t offset) {
    Words words(kSide * kRows);
    chip_.ReadMemory(Address(offset), words.data(), 4 * words.size());
    return words;
  }

  // Empty when both hold the same pixels; otherwise the first that differs and how many do.
  static std::string Difference(const Words& painted, const Words& rasterised) {
    std::ostringstream out;
    int differing = 0;
    for (uint32_t i = 0; i < painted.size(); ++i) {
      if (painted[i] == rasterised[i]) continue;
      if (differing++ == 0) {
        out << "(" << i % kSide << ", " << i / kSide << "): painted " << std::hex << painted[i] << ", rasterised "
            << rasterised[i] << std::dec;
      }
    }
    if (differing != 0) out << "; " << differing << " pixels differ";
    return out.str();
  }

 public:
  // Both draws, each from the same surfaces and after the case's state, leave the same pixels.
  void ExpectAlike(const Case& c, const std::function<void()>& first, const std::function<void()>& second) {
    SCOPED_TRACE(c.name);
    const auto pixels = [&](const std::function<void()>& draw) {
      Fill();
      Run(c.state);
      draw();
      return std::pair{Read(kSurfaceOffset), Read(kDepthOffset)};
    };
    const auto [firstColour, firstDepth] = pixels(first);
    const auto [secondColour, secondDepth] = pixels(second);
    EXPECT_EQ(Difference(firstColour, secondColour), "") << "colour";
    EXPECT_EQ(Difference(firstDepth, secondDepth), "") << "depth and stencil";
    EXPECT_NE(firstColour, Words(kSide * kRows, 0x80402010)) << "nothing was drawn";
    EXPECT_TRUE(machine_.report().Take().empty());
  }

 private:
  Machine machine_;
  Chip& chip_ = machine_.adapter().chip();
};

// Left and right, bottom and top: the colour as floats, and s and t over the whole texture.
const std::vector<Corner> kCorners = {
    {4, 11, 0.25f, {0.2f, 0.4f, 0.6f, 0.8f}, 0, 1},
    {4, 3, 0.25f, {0.2f, 0.4f, 0.6f, 0.8f}, 0, 0},
    {36, 11, 0.25f, {0.2f, 0.4f, 0.6f, 0.8f}, 1, 1},
    {36, 3, 0.25f, {0.2f, 0.4f, 0.6f, 0.8f}, 1, 0},
};
constexpr std::array<float, 4> kOther = {0.9f, 0.1f, 0.3f, 1};

// Cases of state shared by the generations: their colour control, depth control and stencil word are laid out alike.
constexpr uint32_t kColourControl = 6 << 10;
constexpr uint32_t kDepthTest = 1 << 8, kStencilTest = 1 << 7, kPlaneMaskOn = 1 << 1, kBlend = 1 << 0;
constexpr uint32_t kStencil24 = 2, kDepthAlways = 7 << 4, kDepthLess = 1 << 4, kStencilAlways = 7 << 12;
constexpr uint32_t kDepthWrite = 1u << 30;
constexpr uint32_t kReplaceColour = 0x802800, kReplaceAlpha = 0x800500;  // By unit 0's texel.
constexpr uint32_t kSourceAlphaBlend = 38 << 16 | 39 << 24;              // The source by its alpha over the target.

// What both generations' tables share: the blend colour and factors, the depth buffer, the scissor's corner, the words
// that the cases' enables turn on, and a stipple of alternate pixels.
void SetSharedState(Card& cards) {
  cards.Registers(0x707, {0xFF336699, kSourceAlphaBlend, cards.Address(Card::kDepthOffset), Card::kSide});
  cards.Registers(0x9B0, {2 | 1 << 16});
  cards.Registers(0x75F, {5 | 0xFF << 16 | 0xFFu << 24});
  cards.Registers(0x761, {0x00FF00FF});
  cards.Registers(0x766, {F(1), F(3), F(1), F(2), F(1), F(0)});
  cards.Registers(0x731, {0});
  Words stipple{Port(0x733, 32)};
  for (uint32_t row = 0; row < 32; ++row) stipple.push_back(row % 2 ? 0xAAAAAAAA : 0x55555555);
  cards.Run(stipple);
}

// The first generation: rectangles of three corners with their depth, colour, secondary colour, fog and unit 0's s and
// t, in window coordinates unless the set-up's bit 24 sends them through the viewport.
TEST(PlainRectangles, OnTheFirstGenerationTheEnginePaintsWhatItsRasteriserDraws) {
  Card cards(Generation::kG1);
  constexpr uint32_t kSetUp = 0x180080DE, kUnitMode = 0x04010001, kTextured = 1 << 4, kUnitCombines = 1 << 12;
  constexpr uint32_t kModulateColour = 4 | 10 << 5, kModulateAlpha = 2 | 5 << 4;
  const auto state = [&](uint32_t enables, uint32_t colourControl, uint32_t setUp, uint32_t depthControl,
                         uint32_t colourCombine = kReplaceColour, uint32_t alphaCombine = kReplaceAlpha) {
    return Words{Header(0x70E, 7),
                 enables,
                 colourControl,
                 cards.Address(Card::kSurfaceOffset),
                 40 | 9 << 16,
                 Card::kSide,
                 setUp,
                 kUnitMode,
                 Header(0x70B, 1),
                 depthControl,
                 Header(0x715, 6),
                 0x11000000,
                 6 | 0x40 | 2 << 8 | 2 << 12,
                 cards.Address(Card::kTextureOffset),
                 colourCombine,
                 alphaCombine,
                 0x80C04020};
  };
  SetSharedState(cards);

  std::vector<Corner> shaded = kCorners;
  shaded[2].colour = kOther;
  std::vector<Corner> sloped = kCorners;
  sloped[0].z = 0.75f;
  // The corner between the other two first, as copies give it, or second, as clears do.
  const std::vector<Corner> middleFirst = {kCorners[1], kCorners[0], kCorners[2]};
  const auto then = [](Words words, const Words& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
  };
  std::vector<Corner> turned = kCorners;
  std::swap(turned[0].s, turned[0].t);
  const Case cases[] = {
      {"solid colour", state(0, kColourControl, kSetUp, 0), true},
      {"the corner between the others first", state(kTextured | kUnitCombines, kColourControl, kSetUp, 0), true,
       middleFirst},
      {"flat shading from the corners", state(0, kColourControl, kSetUp | 0x1500, 0), true},
      {"smooth shading from the corners", state(0, kColourControl, kSetUp | 0x2A00, 0), true},
      {"smooth shading between corners of other colours", state(0, kColourControl, kSetUp | 0x2A00, 0), false, shaded},
      {"flat shading where the last corner differs", state(0, kColourControl, kSetUp | 0x1500, 0), false, shaded},
      {"scissor", state(1 << 1, kColourControl, kSetUp, 0), true},
      {"polygon stipple", state(1 << 0, kColourControl, kSetUp, 0), false},
      {"through the viewport", state(0, kColourControl, kSetUp | 1 << 24, 0), true},
      {"plane mask", state(0, kColourControl | kPlaneMaskOn, kSetUp, 0), true},
      {"blend", state(0, kColourControl | kBlend, kSetUp, 0), false},
      {"logic op", state(0, kColourControl | 1 << 6, kSetUp, 0), false},
      {"colour sum", state(1 << 21, kColourControl, kSetUp | 0x2A00, 0), false},
      {"fog", state(1 << 22, kColourControl, kSetUp, 0), false},
      {"alpha test", state(1 << 23, kColourControl, kSetUp, 0), false},
      {"texel replaces the colour", state(kTextured | kUnitCombines, kColourControl, kSetUp, 0), true},
      {"texel modulates the corners' colour",
       state(kTextured | kUnitCombines, kColourControl, kSetUp | 0x2A00, 0, kModulateColour, kModulateAlpha), true},
      {"unit 0 samples without combining", state(kTextured, kColourControl, kSetUp, 0), true},
      {"unit 0 by the second set of coordinates",
       then(state(kTextured | kUnitCombines, kColourControl, kSetUp, 0), {Header(0x716, 1), 0x2246 | 1 << 24}), false},
      {"a texture that turns with the corners", state(kTextured | kUnitCombines, kColourControl, kSetUp, 0), false,
       turned},
      {"a combine code without a meaning",
       state(kTextured | kUnitCombines, kColourControl, kSetUp, 0, 7u << 18, kReplaceAlpha), false},
      {"unit 1", state(kTextured | kUnitCombines | 1 << 5 | 1 << 13, kColourControl, kSetUp, 0), false},
      {"depth always, written", state(0, kColourControl | kDepthTest, kSetUp, kStencil24 | kDepthAlways | kDepthWrite),
       true},
      {"depth always, written, corners at other depths",
       state(0, kColourControl | kDepthTest, kSetUp, kStencil24 | kDepthAlways | kDepthWrite), false, sloped},
      {"depth less", state(0, kColourControl | kDepthTest, kSetUp, kStencil24 | kDepthLess | kDepthWrite), false},
      {"stencil keeps", state(0, kColourControl | kStencilTest, kSetUp, kStencil24 | kStencilAlways | 2 << 20), true},
      {"stencil replaces",
       state(0, kColourControl | kStencilTest, kSetUp, kStencil24 | kStencilAlways | 2 << 24 | 3 << 20), true},
      {"stencil increments", state(0, kColourControl | kStencilTest, kSetUp, kStencil24 | kStencilAlways | 3 << 24),
       false},
  };
  const auto draw = [&](const std::vector<Corner>& corners) {
    constexpr uint32_t kFormat = 1u << 31 | 0x2 | 0x4 | 0x10 | 0x20 | 0x80;
    Words words{0, kFormat, 0x30138};
    // The second corner lies beside both others.
    for (const Corner& corner : {corners[1], corners[0], corners[2]}) {
      const auto& [r, g, b, a] = corner.colour;
      words.insert(words.end(), {F(corner.x), F(corner.y), F(corner.z), F(r), F(g), F(b), F(a), F(b), F(g), F(r),
                                 F(0.5f), F(corner.s), F(corner.t)});
    }
    words[0] = Draw(0x25, words.size() - 1);
    cards.Run(words);
  };
  for (const Case& c : cases) cards.Expect(c, draw, kCorners);
}

// The second generation: window rectangles of four corners with their depth and unit 0's s and t, in the surface's
// coordinates, coloured by the stages; 0x714 holds the stipple's and the scissor's enables.
TEST(PlainRectangles, OnTheSecondGenerationTheEnginePaintsWhatItsRasteriserDraws) {
  Card cards(Generation::kG2);
  constexpr uint32_t kRasterA = 0x1800001E, kStageOn = 1 << 12, kTextured = 1 << 4;
  const Words kPassPrimary = {4 << 10, 0x11000, 4 << 10, 0x11000};
  const Words kModulateTexel = {4 | 10 << 5, 0x11000, 4 | 10 << 5, 0x11000};
  const Words kConstant = {8 << 10, 0x11000, 8 << 10, 0x11000};
  const auto state = [&](uint32_t pixelControl, uint32_t renderControl, uint32_t rasterA, uint32_t rasterB,
                         uint32_t depthControl, const Words& stage) {
    Words words{Header(0x70E, 7), pixelControl, renderControl,   cards.Address(Card::kSurfaceOffset),
                40 | 9 << 16,     Card::kSide,  rasterA,         rasterB,
                Header(0x70B, 1), depthControl, Header(0xBC0, 4)};
    words.insert(words.end(), stage.begin(), stage.end());
    return words;
  };
  SetSharedState(cards);
  cards.Registers(0x715, {0x11000000, 6 | 2 << 8 | 2 << 12, cards.Address(Card::kTextureOffset)});
  cards.Registers(0x71A, {0x80C04020});
  cards.Registers(0x82C, {0x300});
  cards.Registers(0x822, {1, 2});  // Each corner brings its depth and unit 0's s and t.

  std::vector<Corner> sloped = kCorners;
  sloped[0].z = 0.75f;
  const std::vector<Corner> crossed = {kCorners[0], kCorners[3], kCorners[1], kCorners[2]};
  const Case cases[] = {
      {"solid colour through stage 0", state(kStageOn, kColourControl, kRasterA, 0, 0, kPassPrimary), true},
      {"a strip whose triangles cross", state(kStageOn, kColourControl, kRasterA, 0, 0, kPassPrimary), false, crossed},
      {"the constant through stage 0", state(kStageOn, kColourControl, kRasterA, 0, 0, kConstant), true},
      {"set-up bit 24, which sets no viewport here",
       state(kStageOn, kColourControl, kRasterA | 1 << 24, 0, 0, kPassPrimary), true},
      {"the texel through stage 0", state(kStageOn | kTextured, kColourControl, kRasterA, 0, 0, kModulateTexel), true},
      {"unit 1", state(kStageOn | kTextured | 1 << 5, kColourControl, kRasterA, 0, 0, kModulateTexel), false},
      {"a stage code without a meaning",
       state(kStageOn, kColourControl, kRasterA, 0, 0, {1u << 28 | 4 << 10, 0x11000, 4 << 10, 0x11000}), false},
      {"scissor", state(kStageOn, kColourControl, kRasterA, 1 << 1, 0, kPassPrimary), true},
      {"polygon stipple", state(kStageOn, kColourControl, kRasterA, 1 << 0, 0, kPassPrimary), false},
      {"plane mask", state(kStageOn, kColourControl | kPlaneMaskOn, kRasterA, 0, 0, kPassPrimary), true},
      {"blend", state(kStageOn, kColourControl | kBlend, kRasterA, 0, 0, kPassPrimary), false},
      {"colour sum", state(kStageOn | 1 << 21, kColourControl, kRasterA, 0, 0, kPassPrimary), false},
      {"fog", state(kStageOn | 1 << 22, kColourControl, kRasterA, 0, 0, kPassPrimary), false},
      {"depth always, written",
       state(kStageOn, kColourControl | kDepthTest, kRasterA, 0, kStencil24 | kDepthAlways | kDepthWrite, kPassPrimary),
       true},
      {"depth always, written, corners at other depths",
       state(kStageOn, kColourControl | kDepthTest, kRasterA, 0, kStencil24 | kDepthAlways | kDepthWrite, kPassPrimary),
       false, sloped},
      {"depth less",
       state(kStageOn, kColourControl | kDepthTest, kRasterA, 0, kStencil24 | kDepthLess | kDepthWrite, kPassPrimary),
       false},
      {"stencil replaces",
       state(kStageOn, kColourControl | kStencilTest, kRasterA, 0, kStencil24 | kStencilAlways | 2 << 20 | 3 << 24,
             kPassPrimary),
       true},
      {"stencil increments",
       state(kStageOn, kColourControl | kStencilTest, kRasterA, 0, kStencil24 | kStencilAlways | 3 << 20, kPassPrimary),
       false},
  };
  const auto draw = [&](const std::vector<Corner>& corners) {
    Words words{0, 0, 0x40076};
    for (const Corner& corner : corners) {
      words.insert(words.end(), {F(corner.x), F(corner.y), F(corner.z), F(corner.s), F(corner.t)});
    }
    words[0] = Draw(0x29, words.size() - 1);
    cards.Run(words);
  };
  for (const Case& c : cases) cards.Expect(c, draw, kCorners);
}

// A fill's bare corners (the 0x35 rectangle of x and y alone) lie in the surface's coordinates whichever road takes
// them: under a state that the engine does not paint itself, its rasteriser draws them where a window draw of the
// same corners lies, not through the vertex engine's matrices, whatever the vertex engine's control word holds.
TEST(PlainRectangles, OnTheSecondGenerationAFillsCornersAreTheSurfacesOnBothRoads) {
  Card cards(Generation::kG2);
  constexpr uint32_t kRasterA = 0x1800001E, kStageOn = 1 << 12;
  const Words kPassPrimary = {4 << 10, 0x11000, 4 << 10, 0x11000};
  const auto state = [&](uint32_t renderControl, uint32_t rasterB, uint32_t depthControl, uint32_t engineControl) {
    Words words{Header(0x70E, 7), kStageOn,     renderControl,   cards.Address(Card::kSurfaceOffset),
                40 | 9 << 16,     Card::kSide,  kRasterA,        rasterB,
                Header(0x70B, 1), depthControl, Header(0xBC0, 4)};
    words.insert(words.end(), kPassPrimary.begin(), kPassPrimary.end());
    words.insert(words.end(), {Header(0x820, 1), engineControl});
    return words;
  };
  SetSharedState(cards);
  cards.Registers(0x82C, {0x300});
  // A combined matrix that halves x and y and moves them: a corner that went through it would land elsewhere.
  Words matrix{Header(0x880, 1), 0x10000, Port(0x881, 16)};
  for (const float f :
       {0.5f, 0.0f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.25f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f})
    matrix.push_back(F(f));
  cards.Run(matrix);

  constexpr uint32_t kPass = 0x240000, kOff = 0;
  const Case cases[] = {
      {"painted", state(kColourControl, 0, 0, kPass), true},
      {"scissor", state(kColourControl, 1 << 1, 0, kPass), true},
      {"plane mask", state(kColourControl | kPlaneMaskOn, 0, 0, kPass), true},
      {"blend", state(kColourControl | kBlend, 0, 0, kPass), false},
      {"blend, engine control 0", state(kColourControl | kBlend, 0, 0, kOff), false},
      {"polygon stipple", state(kColourControl, 1 << 0, 0, kPass), false},
      {"stencil increments", state(kColourControl | kStencilTest, 0, kStencil24 | kStencilAlways | 3 << 20, kPass),
       false},
      {"depth less, written", state(kColourControl | kDepthTest, 0, kStencil24 | kDepthLess | kDepthWrite, kPass),
       false},
  };
  // The window draw's corners bring a depth of 0, which the fill's bare corners have too.
  cards.Registers(0x822, {1, 0});
  const auto fill = [&] {
    Words words{0xC0083500, 0x40076};
    for (const Corner& corner : kCorners) words.insert(words.end(), {F(corner.x), F(corner.y)});
    cards.Run(words);
  };
  const auto windowDraw = [&] {
    Words words{0, 0, 0x40076};
    for (const Corner& corner : kCorners) words.insert(words.end(), {F(corner.x), F(corner.y), F(0)});
    words[0] = Draw(0x29, words.size() - 1);
    cards.Run(words);
  };
  for (const Case& c : cases) cards.ExpectAlike(c, fill, windowDraw);
}

}  // namespace
}  // namespace sim
