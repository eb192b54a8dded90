// The accumulation buffer drawn by the card: each glAccum operation, with the scissor box, the colour mask and the
// return's scaling, leaves the same picture and the same entries as the processor's operations do.
#include <gmock/gmock.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "opengl/context/context.h"
#include "opengl/core/transform/viewport.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/g3/pixel/accum.h"
#include "opengl/state/buffer_set.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"
#include "tests/pictures/known_fields.h"

namespace zrv::test {
namespace {

using namespace gl;

constexpr int kWidth = 48, kHeight = 32;

struct Result {
  std::vector<uint32_t> picture;
  std::vector<uint32_t> front;
  std::vector<int16_t> entries;  // Window rows from the bottom, four channels a pixel.
  uint64_t cardDraws = 0;
};

class G3AccumOnCard : public DriverTest {
 protected:
  G3AccumOnCard() { config.adapter.generation = sim::Generation::kG3; }

  // Every pixel different, alpha too, each channel below `limit`: sums of halves stay within the entries' range.
  static std::vector<uint32_t> Pattern(int seed, int limit) {
    std::vector<uint32_t> image;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const auto channel = [&](int value, int shift) { return static_cast<uint32_t>(value % limit) << shift; };
        image.push_back(channel(x * 5 + seed, 0) | channel(y * 7 + 3 * seed, 8) | channel(x * y + seed, 16) |
                        channel(255 - 4 * x - seed, 24));
      }
    }
    return image;
  }

  void Paint(int seed, int limit = 128) {
    const std::vector<uint32_t> image = Pattern(seed, limit);
    CoreWindowPos2(*ctx, 0, 0);
    glDrawPixels(kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
  }

  std::vector<int16_t> Entries() const {
    glFinish();
    const DrawableBuffer& accum = *ctx->drawable->accum;
    EXPECT_EQ(accum.tiling, 0u);
    std::vector<int16_t> entries(static_cast<size_t>(kWidth * kHeight * 4));
    for (int y = 0; y < kHeight; ++y) {
      const int row = ctx->drawable->height - 1 - y;
      std::memcpy(&entries[static_cast<size_t>(y * kWidth * 4)], accum.address + row * accum.pitchBytes,
                  kWidth * 4 * sizeof(int16_t));
    }
    return entries;
  }

  // One window and context, with the processor's operations when `software` forces them.
  Result Run(bool software, const std::function<void()>& program) {
    SetSetting("YlsL0olIZCzwnb", software ? 1 : 0);
    ctx = &CreateContext(OpenWindow({software ? 0 : 100, 0, (software ? 0 : 100) + kWidth, kHeight}));
    EXPECT_EQ(ctx->buffers->accum.AccumLoad, G3AccumLoad);
    const uint64_t before = machine().adapter().drawEngine().GetTotals().draws;
    program();
    Result result;
    result.entries = Entries();
    result.picture.resize(static_cast<size_t>(kWidth * kHeight));
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, result.picture.data());
    result.front.resize(result.picture.size());
    glReadBuffer(GL_FRONT);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, result.front.data());
    glReadBuffer(GL_BACK);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    result.cardDraws = machine().adapter().drawEngine().GetTotals().draws - before;
    ExpectKnownFields(machine().adapter().drawEngine().GetTotals());
    return result;
  }

  void ExpectTheSame(const std::function<void()>& program) {
    Start();
    const Result software = Run(true, program);
    const Result card = Run(false, program);
    EXPECT_GT(card.cardDraws, software.cardDraws) << "the card drew none of the operations";
    // The card stores each result exactly cut towards zero; the processor's products in single precision can fall
    // just short of a whole entry (full intensity loads and clears as 32766), and are then one below the card's.
    ASSERT_EQ(card.entries.size(), software.entries.size());
    size_t apart = 0;
    for (size_t i = 0; i < card.entries.size(); ++i) {
      const int below = card.entries[i] - software.entries[i];
      EXPECT_TRUE(below == 0 || below == 1)
          << "entry " << i % 4 << " of pixel (" << i / 4 % kWidth << ", " << i / 4 / kWidth << ")";
      apart += card.entries[i] != software.entries[i];
    }
    EXPECT_LT(apart, card.entries.size() / 10);
    EXPECT_EQ(card.picture, software.picture);
    EXPECT_EQ(card.front, software.front);
    // The program left something to compare.
    EXPECT_NE(std::count(software.entries.begin(), software.entries.end(), 0),
              static_cast<ptrdiff_t>(software.entries.size()));
  }

  GlContext* ctx = nullptr;
};

void ClearAccum(float r, float g, float b, float a) {
  glClearAccum(r, g, b, a);
  glClear(GL_ACCUM_BUFFER_BIT);
}

TEST_F(G3AccumOnCard, ALoadAndAReturnGiveBackThePicture) {
  ExpectTheSame([&] {
    Paint(1, 256);
    glAccum(GL_LOAD, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glAccum(GL_RETURN, 1.0f);
  });
}

TEST_F(G3AccumOnCard, AccumulatedPicturesAreScaledMultipliedAndRaised) {
  ExpectTheSame([&] {
    ClearAccum(0.25f, 0.375f, 0.125f, 0.25f);
    Paint(2);
    glAccum(GL_ACCUM, 0.5f);
    Paint(9);
    glAccum(GL_ACCUM, 0.25f);
    glAccum(GL_MULT, 0.75f);
    glAccum(GL_ADD, 0.125f);
    glAccum(GL_RETURN, 1.5f);
  });
}

TEST_F(G3AccumOnCard, NegativeValuesKeepTheirSign) {
  ExpectTheSame([&] {
    ClearAccum(0.5f, 0.5f, 0.5f, 0.5f);
    Paint(3);
    glAccum(GL_ACCUM, -0.75f);
    glAccum(GL_ADD, -0.25f);
    glAccum(GL_MULT, 2.0f);
    glAccum(GL_RETURN, 2.0f);
  });
}

TEST_F(G3AccumOnCard, TheScissorBoxLimitsEveryOperationAndTheClear) {
  ExpectTheSame([&] {
    ClearAccum(0.5f, 0.25f, 0.75f, 1.0f);
    Paint(4);
    glEnable(GL_SCISSOR_TEST);
    glScissor(5, 3, 20, 17);
    ClearAccum(0.125f, 0.0f, 0.25f, 0.5f);
    glAccum(GL_ACCUM, 0.5f);
    glScissor(10, 6, 30, 20);
    glAccum(GL_MULT, 0.5f);
    glAccum(GL_ADD, 0.25f);
    glScissor(2, 2, 40, 25);
    glAccum(GL_LOAD, 0.5f);
    glScissor(8, 1, 12, 28);
    glAccum(GL_RETURN, 1.0f);
    glDisable(GL_SCISSOR_TEST);
  });
}

TEST_F(G3AccumOnCard, TheReturnKeepsTheColourMask) {
  ExpectTheSame([&] {
    Paint(5);
    glAccum(GL_LOAD, 1.0f);
    Paint(6);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    glAccum(GL_ACCUM, 0.5f);  // The mask does not reach the accumulation buffer.
    glAccum(GL_RETURN, 0.5f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  });
}

TEST_F(G3AccumOnCard, AReturnIntoFrontAndBackWritesBoth) {
  ExpectTheSame([&] {
    Paint(8);
    glAccum(GL_LOAD, 0.5f);
    glDrawBuffer(GL_FRONT_AND_BACK);
    glClear(GL_COLOR_BUFFER_BIT);
    glAccum(GL_RETURN, 2.0f);
    glDrawBuffer(GL_BACK);
  });
}

// The card reaches only video memory: a buffer that had to go elsewhere is worked by the processor.
TEST_F(G3AccumOnCard, ABufferOutsideVideoMemoryIsWorkedByTheProcessor) {
  Start();
  ctx = &CreateContext(OpenWindow({0, 0, kWidth, kHeight}));
  Paint(7, 256);
  glFinish();
  FillLocalMemory();
  glAccum(GL_LOAD, 1.0f);
  const DrawableBuffer& accum = *ctx->drawable->accum;
  ASSERT_TRUE(accum.HasMemory());
  ASSERT_FALSE(accum.inVideoMemory);
  glClear(GL_COLOR_BUFFER_BIT);
  glAccum(GL_RETURN, 1.0f);
  std::vector<uint32_t> picture(static_cast<size_t>(kWidth * kHeight));
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
  EXPECT_EQ(picture, Pattern(7, 256));
  const std::vector<int16_t> entries = Entries();
  EXPECT_EQ(entries[0], 7 * 32767 / 255);  // The red of pixel (0, 0), loaded whole.
  EmptyLocalMemory();
}

}  // namespace
}  // namespace zrv::test
