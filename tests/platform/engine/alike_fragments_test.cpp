// The rasteriser's walk of a triangle whose fragments come out alike: shaded and coloured once, then tested and
// written at each pixel, it must leave the buffers as the walk that shades every fragment leaves them.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "platform/adapter/adapter.h"
#include "platform/adapter/engine/raster/fragment.h"
#include "platform/adapter/engine/raster/setup.h"
#include "platform/machine/machine.h"

namespace sim::raster {
namespace {

// Colours a fragment from its colours and fog alone, and says so or not; and shades in spans or not.
class FromColours final : public FragmentShading {
 public:
  explicit FromColours(bool alike, bool spans = false) : alike_(alike), spans_(spans) {}
  bool Active() const override { return true; }
  bool UsesUnit(uint32_t) const override { return false; }
  bool ShadesAlike() const override { return alike_; }
  bool ShadesInSpans() const override { return spans_; }
  ShadedFragment Run(const TexturedFragment& fragment) const override {
    const Rgba& c = fragment.primary;
    return {.colour = {c[0] * fragment.fog, c[1] + fragment.secondary[1], c[2] * 0.5f, c[3]}};
  }

 private:
  bool alike_;
  bool spans_;
};

class AlikeFragments : public testing::Test {
 protected:
  static constexpr uint32_t kSize = 64;
  static constexpr uint32_t kPitch = 4 * kSize;
  static constexpr uint32_t kColourOffset = 0x10000;
  static constexpr uint32_t kDepthOffset = 0x20000;

  AlikeFragments() {
    RasterState& s = state;
    s.colour = {.surface = {.address = colour, .pitch = kPitch, .bytesPerPixel = 4}, .layout = &kArgb8888};
    s.hasDepthTarget = true;
    s.depth = {.surface = {.address = depth, .pitch = kPitch, .bytesPerPixel = 4}, .depthBits = 24, .hasStencil = true};
    s.bounds = {0, 0, kSize, kSize};
    s.depthTest = true;
    s.depthFunction = Compare::kLess;
    s.depthWrite = true;
    // Only the pixels inside the first clip rectangle are drawn.
    s.clipRectangles[0] = {8, 4, 56, 60};
    s.clipRule = 0xFFFE;
    s.stencil = {.enabled = true,
                 .function = Compare::kAlways,
                 .depthFail = StencilOp::kIncrement,
                 .depthPass = StencilOp::kReplace,
                 .reference = 7};
    s.blend = {.enabled = true, .source = BlendFactor::kSourceAlpha, .target = BlendFactor::kOneMinusSourceAlpha};
    s.fog = true;
    s.fogFunction = FogFunction::kLinear;
    s.fogFirst = 0.25f;
    s.fogSecond = 0.5f;
    s.fogColour = {0.1f, 0.2f, 0.9f};
    s.colourSum = true;
    s.alphaTest = true;
    s.alphaFunction = Compare::kGreater;
    s.alphaReference = 100;
  }

  // Colours and depths that differ from pixel to pixel, the depths on both sides of the triangle's.
  void FillBuffers() {
    std::vector<uint32_t> colours(kSize * kSize), depths(kSize * kSize);
    for (uint32_t y = 0; y < kSize; ++y) {
      for (uint32_t x = 0; x < kSize; ++x) {
        colours[y * kSize + x] = 0x80000000u | (x * 4) << 16 | (y * 4) << 8 | ((x ^ y) & 0xFF);
        depths[y * kSize + x] = ((x + y) * 0xFFFFFFu / (2 * kSize)) | ((x * y) & 0xFF) << 24;
      }
    }
    ASSERT_TRUE(chip.WriteMemory(colour, colours.data(), 4 * colours.size()));
    ASSERT_TRUE(chip.WriteMemory(depth, depths.data(), 4 * depths.size()));
  }

  // What a triangle of alike corners leaves in both buffers, and how many of its fragments passed.
  struct Drawn {
    std::vector<uint8_t> bytes;
    uint64_t passed;
  };
  // With `before`, a triangle whose corners differ in colour is drawn first, under the same shading.
  Drawn Draw(const std::array<std::array<float, 2>, 3>& corners, float alpha, bool alike, bool spans = false,
             const std::optional<std::array<std::array<float, 2>, 3>>& before = std::nullopt) {
    FillBuffers();
    const FromColours shading(alike, spans);
    FragmentStage stage(chip, state, shading);
    uint32_t stipple = 0;
    Rasteriser rasteriser(stage, stipple);
    const auto triangle = [&](const std::array<std::array<float, 2>, 3>& at, bool differing) {
      std::array<WindowVertex, 3> v;
      for (size_t i = 0; i < v.size(); ++i) {
        v[i].x = at[i][0];
        v[i].y = at[i][1];
        v[i].z = differing ? 0.25f : 0.5f;
        const float red = differing ? 0.2f * static_cast<float>(i) : 0.3f;
        const std::array<float, 9> values = {red, 0.6f, 0.45f, alpha, 0.1f, 0.2f, 0.3f, 0, 0.7f};
        std::copy(values.begin(), values.end(), &v[i].attributes[kColour]);
      }
      rasteriser.Triangle(v[0], v[1], v[2], v[2], false);
    };
    if (before) triangle(*before, true);
    triangle(corners, false);
    stage.Flush();
    Drawn drawn{std::vector<uint8_t>(2 * kPitch * kSize), stage.Passed()};
    EXPECT_TRUE(chip.ReadMemory(colour, drawn.bytes.data(), kPitch * kSize));
    EXPECT_TRUE(chip.ReadMemory(depth, drawn.bytes.data() + kPitch * kSize, kPitch * kSize));
    return drawn;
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
  RasterState state;
};

TEST_F(AlikeFragments, LeaveTheBuffersAsFragmentsShadedOneByOne) {
  struct Case {
    const char* what;
    std::array<std::array<float, 2>, 3> corners;
    float alpha;
  };
  const Case cases[] = {
      {"a large triangle, some of it in front", {{{-3.5f, 1.25f}, {70, 9.5f}, {20.75f, 66}}}, 0.8f},
      {"its corners the other way round", {{{20.75f, 66}, {70, 9.5f}, {-3.5f, 1.25f}}}, 0.8f},
      {"failing the alpha test", {{{-3.5f, 1.25f}, {70, 9.5f}, {20.75f, 66}}}, 0.2f},
      {"too small to be walked alike", {{{3.5f, 1.25f}, {9, 3.5f}, {4.75f, 8}}}, 0.8f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Drawn alike = Draw(c.corners, c.alpha, true);
    const Drawn oneByOne = Draw(c.corners, c.alpha, false);
    EXPECT_EQ(alike.passed, oneByOne.passed);
    EXPECT_TRUE(alike.bytes == oneByOne.bytes);
  }
  // The depths lie on both sides of the triangle's, so that the tests pass some fragments and fail others.
  const Drawn drawn = Draw(cases[0].corners, cases[0].alpha, true);
  EXPECT_GT(drawn.passed, 100u);
  EXPECT_LT(drawn.passed, 1500u);
}

// Without clip rectangles, blending or a logic operation, a run of alike pixels goes through linear buffers pixel
// after pixel; where the bounds cut the triangle, a write mask keeps some bits, the stencil alone tests, or the depth
// buffer lies offset from the colour buffer, it still leaves them as the fragments one by one do.
TEST_F(AlikeFragments, AlongLinearBuffersLeaveThemAsFragmentsShadedOneByOne) {
  state.clipRule = 0xFFFF;
  state.blend.enabled = false;
  const std::array<std::array<float, 2>, 3> corners = {{{-3.5f, 1.25f}, {70, 9.5f}, {20.75f, 66}}};
  struct Case {
    const char* what;
    void (*change)(RasterState&);
  };
  const Case cases[] = {
      {"the whole buffers", [](RasterState&) {}},
      {"bounds that cut the triangle",
       [](RasterState& s) {
         s.bounds = {5, 3, 50, 61};
       }},
      {"a write mask", [](RasterState& s) { s.colour.writeMask = 0x00FF00F0; }},
      {"the stencil alone", [](RasterState& s) { s.depthTest = false; }},
      {"a depth buffer lying left of the colour buffer", [](RasterState& s) { s.depth.offsetX = -2; }},
      {"a depth buffer lying right of and below it", [](RasterState& s) { s.depth.offsetX = 3, s.depth.offsetY = 1; }},
      {"no depth buffer", [](RasterState& s) { s.hasDepthTarget = false; }},
  };
  const RasterState plain = state;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state = plain;
    c.change(state);
    const Drawn alike = Draw(corners, 0.8f, true);
    const Drawn oneByOne = Draw(corners, 0.8f, false);
    EXPECT_EQ(alike.passed, oneByOne.passed);
    EXPECT_GT(alike.passed, 100u);
    EXPECT_TRUE(alike.bytes == oneByOne.bytes);
  }
}

// A shading that runs in spans holds back the fragments of the triangle before; they reach the buffers before those of
// an alike triangle over them, as they would one by one.
TEST_F(AlikeFragments, FollowTheFragmentsHeldForSpansBeforeThem) {
  const std::array<std::array<float, 2>, 3> under = {{{2, 2}, {30.5f, 6}, {10, 27.25f}}};
  const std::array<std::array<float, 2>, 3> over = {{{-3.5f, 1.25f}, {70, 9.5f}, {20.75f, 66}}};
  const Drawn inSpans = Draw(over, 0.8f, true, true, under);
  const Drawn oneByOne = Draw(over, 0.8f, false, false, under);
  EXPECT_EQ(inSpans.passed, oneByOne.passed);
  EXPECT_TRUE(inSpans.bytes == oneByOne.bytes);
}

}  // namespace
}  // namespace sim::raster
