// A supersampled window's samples cleared by the card, and the resolve that brings its colour buffer up to date.
#include <gmock/gmock.h>

#include <cstring>
#include <utility>
#include <vector>

#include "opengl/context/context.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/surface/resolve.h"
#include "opengl/layers/g3/surface/sample_address.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/settings.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

class G3SampleClear : public DriverTest {
 protected:
  G3SampleClear() { config.adapter.generation = sim::Generation::kG3; }
  void SetUp() override {
    Start();
    OpenSupersampledWindow();
  }
  void OpenSupersampledWindow() {
    SetSetting(setting::kFullSceneAaScale.name, 4);
    ctx = &CreateContext(OpenWindow({0, 0, 64, 48}));
    ASSERT_TRUE(ctx->drawable->supersample.Interleaved());
    ASSERT_TRUE(back().supersampled);
    ASSERT_TRUE(back().HasMemory());
  }
  DrawableBuffer& back() { return *ctx->drawable->backLeft; }
  std::vector<uint32_t> Samples() {
    glFinish();
    std::vector<uint32_t> words(back().blockBytes / sizeof(uint32_t));
    std::memcpy(words.data(), static_cast<const void*>(back().base - back().blockOffset), words.size() * 4);
    return words;
  }
  void Zero() {
    glFinish();
    std::memset(static_cast<void*>(back().base - back().blockOffset), 0, back().blockBytes);
  }
  GlContext* ctx = nullptr;
};

// The software paths reach a sample through its address and copy a pixel to its other samples; the card's clear must
// leave every one of them holding the colour, rounded as every other clear rounds it.
TEST_F(G3SampleClear, TheCardFillsEverySampleThatTheSoftwarePathsReach) {
  constexpr uint32_t kColour = 0xBFFF8040;
  glClearColor(1.0f, 0.5f, 0.25f, 0.75f);
  Zero();
  Drawable& drawable = *ctx->drawable;
  for (int32_t y = 0; y < drawable.height; ++y) {
    for (int32_t x = 0; x < drawable.width; ++x) {
      auto* pixel = reinterpret_cast<uint32_t*>(G3ComputeSampleAddress(drawable, back(), x, y));
      *pixel = kColour;
      G3ReplicatePixelToSamples(drawable, x, y, pixel);
    }
  }
  const std::vector<uint32_t> software = Samples();
  Zero();
  G3ClearAntialiasBuffer(*ctx, back());
  const std::vector<uint32_t> card = Samples();
  EXPECT_EQ(back().sampleState, 3u);
  EXPECT_EQ(back().sampleClearValue, kColour);
  size_t compared = 0;
  for (size_t i = 0; i < software.size(); ++i) {
    if (software[i] == 0) continue;
    ++compared;
    ASSERT_EQ(card[i], software[i]) << "word " << i;
  }
  EXPECT_EQ(compared, size_t{64 * 48 * 4}) << "every sample of the window";
}

TEST_F(G3SampleClear, AWholeUnmaskedClearOfTheWindowFillsItsSamples) {
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  Zero();
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(back().sampleState, 3u);
  Drawable& drawable = *ctx->drawable;
  for (const auto& [x, y] : {std::pair{0, 0}, {63, 0}, {17, 29}, {63, 47}}) {
    const auto* pixel = reinterpret_cast<const uint32_t*>(G3ComputeSampleAddress(drawable, back(), x, y));
    EXPECT_EQ(*pixel, 0xFF0000FFu) << x << ", " << y;
  }

  // A masked clear keeps channels that the fill of the samples would write: it is drawn as before.
  back().sampleState = 2;
  glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT);
  glFinish();
  EXPECT_EQ(back().sampleState, 2u);
}

TEST_F(G3SampleClear, AResolvedBufferIsLeftAloneAndAClearedOneResolvedOnce) {
  G3(*ctx).registerShadow.words[0x1380] |= 0x600;
  KifFlushCommandBuffer(*ctx);
  uint32_t* const start = ctx->cursor->CommandWritePointer;
  G3ResolveAntialiasBuffer(*ctx, back());
  EXPECT_EQ(ctx->cursor->CommandWritePointer, start) << "nothing written";
  EXPECT_EQ(G3(*ctx).registerShadow.words[0x1380] & 0x600, 0x600u);

  back().sampleState = 3;
  G3ResolveAntialiasBuffer(*ctx, back());
  EXPECT_EQ(back().sampleState, 1u);
  EXPECT_EQ(G3(*ctx).registerShadow.words[0x1380] & 0x600, 0u) << "the current draw buffer stops resolving on write";
}

TEST_F(G3SampleClear, ASwapOfADrawnBackBufferClearsItsSamplesResolvingOnWrite) {
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  back().sampleState = 2;
  ctx->dirty->DirtyB |= DirtyBitB::kSwap;
  G3UpdateSwapState(*ctx);
  EXPECT_EQ(back().sampleState, 3u);
  EXPECT_EQ(G3(*ctx).registerShadow.words[0x1380] & 0x400, 0x400u);
  EXPECT_EQ(Samples()[0], 0xFF00FF00u);

  // Without the request nothing changes.
  back().sampleState = 2;
  ctx->dirty->DirtyB.Clear(DirtyBitB::kSwap);
  G3UpdateSwapState(*ctx);
  EXPECT_EQ(back().sampleState, 2u);
}

// A board whose layout word names none of the known layouts is sized as the one-channel board that the card then
// takes it for.
class G3SampleClearOnAnUnknownBoard : public G3SampleClear {
 protected:
  void SetUp() override {
    Start();
    machine().adapter().chip().Stored(kBoardConfiguration) = kUnknownLayout << 1;
    OpenSupersampledWindow();
  }
  static constexpr uint32_t kBoardConfiguration = 0x1006;
  static constexpr uint32_t kUnknownLayout = 6;
};

TEST_F(G3SampleClearOnAnUnknownBoard, TheClearFillsEverySample) {
  ASSERT_EQ(G3(*ctx).boardConfig, 0u) << "no layout that the layer knows";
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  Zero();
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_EQ(back().sampleState, 3u);
  EXPECT_THAT(Samples(), ::testing::Each(0xFFFF0000u));
}

}  // namespace
}  // namespace zrv::test
