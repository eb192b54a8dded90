// A shading that colours fragments in spans: the fragment stage holds back what the rasteriser walks and shades it a
// span at a time, and must leave the buffers as the stage that shades and finishes each fragment in turn leaves them,
// overlapping primitives, kills, depths of the shading's own and a fragment that comes the other way included.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/adapter/adapter.h"
#include "platform/adapter/engine/raster/fragment.h"
#include "platform/adapter/engine/raster/setup.h"
#include "platform/machine/machine.h"

namespace sim::raster {
namespace {

// Colours a fragment by where it lies and by its coordinates, kills some and gives others a depth of its own; in
// spans or not, counting the fragments that it shaded in spans of more than one.
class ByPlace final : public FragmentShading {
 public:
  explicit ByPlace(bool spans) : spans_(spans) {}
  bool Active() const override { return true; }
  bool UsesUnit(uint32_t unit) const override { return unit == 0; }
  bool ShadesInSpans() const override { return spans_; }
  ShadedFragment Run(const TexturedFragment& fragment) const override {
    const auto& strq = fragment.units[0].strq;
    if ((fragment.x * 7 + fragment.y * 3) % 11 == 0) return {.killed = true};
    ShadedFragment shaded{.colour = {strq[0], strq[1], float(fragment.x % 5) / 4, fragment.primary[3]}};
    if (fragment.y % 3 == 0) shaded.depth = float(fragment.x) / 64;
    return shaded;
  }
  void RunSpan(std::span<const TexturedFragment> fragments, std::span<ShadedFragment> shaded) const override {
    if (fragments.size() > 1) spanned_ += fragments.size();
    FragmentShading::RunSpan(fragments, shaded);
  }
  size_t Spanned() const { return spanned_; }

 private:
  bool spans_;
  mutable size_t spanned_ = 0;
};

class SpanShading : public testing::Test {
 protected:
  static constexpr uint32_t kSize = 48;
  static constexpr uint32_t kPitch = 4 * kSize;
  static constexpr uint32_t kColourOffset = 0x10000;
  static constexpr uint32_t kDepthOffset = 0x20000;

  SpanShading() {
    RasterState& s = state;
    s.colour = {.surface = {.address = colour, .pitch = kPitch, .bytesPerPixel = 4}, .layout = &kArgb8888};
    s.hasDepthTarget = true;
    s.depth = {.surface = {.address = depth, .pitch = kPitch, .bytesPerPixel = 4}, .depthBits = 24};
    s.bounds = {0, 0, kSize, kSize};
    s.depthTest = true;
    s.depthFunction = Compare::kEqualOrLess;
    s.depthWrite = true;
    // What a later fragment leaves on a pixel depends on what the earlier one left.
    s.blend = {.enabled = true, .source = BlendFactor::kSourceAlpha, .target = BlendFactor::kOneMinusSourceAlpha};
  }

  WindowVertex Corner(float x, float y, float z, float alpha) {
    WindowVertex v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.attributes[kColour + 3] = alpha;
    v.attributes[kTexture] = x / kSize;
    v.attributes[kTexture + 1] = y / kSize;
    v.attributes[kTexture + 3] = 1;
    return v;
  }

  // Overlapping triangles, a fragment on a pixel that one of them covers, a line, and what the buffers then hold.
  struct Drawn {
    std::vector<uint8_t> bytes;
    uint64_t passed;
    size_t spanned;
  };
  void Clear() {
    const std::vector<uint8_t> grey(kPitch * kSize, 0x40), far(kPitch * kSize, 0xFF);
    EXPECT_TRUE(chip.WriteMemory(colour, grey.data(), grey.size()));
    EXPECT_TRUE(chip.WriteMemory(depth, far.data(), far.size()));
  }
  Drawn Draw(bool spans) {
    Clear();
    const ByPlace shading(spans);
    FragmentStage stage(chip, state, shading);
    uint32_t stipple = 0;
    Rasteriser rasteriser(stage, stipple);
    rasteriser.Triangle(Corner(1, 2, 0.2f, 0.6f), Corner(45, 7, 0.3f, 0.6f), Corner(12, 44, 0.25f, 0.6f),
                        Corner(12, 44, 0.25f, 0.6f), false);
    // A triangle of fewer fragments than a span, still held back when the next fragment comes on one of its pixels.
    rasteriser.Triangle(Corner(1, 1, 0.2f, 0.6f), Corner(4, 1, 0.2f, 0.6f), Corner(1, 4, 0.2f, 0.6f),
                        Corner(1, 4, 0.2f, 0.6f), false);
    Fragment between;
    between.x = 1;
    between.y = 1;
    between.z = 0.1f;
    between.colour = {1, 0, 0, 0.5f};
    stage.Process(between, true);
    rasteriser.Triangle(Corner(40, 40, 0.1f, 0.5f), Corner(3, 30, 0.15f, 0.5f), Corner(30, 1, 0.2f, 0.5f),
                        Corner(30, 1, 0.2f, 0.5f), false);
    rasteriser.Line(Corner(2, 46, 0.05f, 0.7f), Corner(46, 10, 0.05f, 0.7f), Corner(46, 10, 0.05f, 0.7f));
    stage.Flush();
    Drawn drawn{std::vector<uint8_t>(2 * kPitch * kSize), stage.Passed(), shading.Spanned()};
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

TEST_F(SpanShading, LeavesTheBuffersAsFragmentsShadedOneByOne) {
  const Drawn inSpans = Draw(true);
  const Drawn oneByOne = Draw(false);
  EXPECT_GT(inSpans.spanned, 500u);
  EXPECT_EQ(oneByOne.spanned, 0u);
  EXPECT_EQ(inSpans.passed, oneByOne.passed);
  EXPECT_TRUE(inSpans.bytes == oneByOne.bytes);
  EXPECT_GT(oneByOne.passed, 500u);
}

TEST_F(SpanShading, HoldsFragmentsBackUntilFlushed) {
  Clear();
  const ByPlace shading(true);
  FragmentStage stage(chip, state, shading);
  uint32_t stipple = 0;
  Rasteriser rasteriser(stage, stipple);
  rasteriser.Triangle(Corner(1, 1, 0.2f, 1), Corner(4, 1, 0.2f, 1), Corner(1, 4, 0.2f, 1), Corner(1, 4, 0.2f, 1),
                      false);
  EXPECT_EQ(stage.Passed(), 0u);
  stage.Flush();
  EXPECT_GT(stage.Passed(), 0u);
}

}  // namespace
}  // namespace sim::raster
