// The accumulation buffer drawn by the card: each glAccum operation, with the scissor box, the colour mask and the
// return's scaling, leaves the same picture and the same entries as the processor's operations do.
#include <gmock/gmock.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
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

  // With `stepsApart` 0, the card's entries are the processor's or one above them (see below), and the pictures the
  // same. An operation that adds a negative part, or GL_ADD's value, may leave the card's sum one entry (1/32767, the
  // step of the buffer's 16-bit signed channels) either side of the processor's: `stepsApart` is then how far those
  // steps, and the GL_MULT factors after them, can carry an entry, and the pictures may differ by a step of 1/255.
  void ExpectTheSame(const std::function<void()>& program, int stepsApart = 0) {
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
      const bool near = stepsApart == 0 ? below == 0 || below == 1 : std::abs(below) <= stepsApart;
      EXPECT_TRUE(near) << below << " apart: entry " << i % 4 << " of pixel (" << i / 4 % kWidth << ", "
                        << i / 4 / kWidth << ")";
      apart += card.entries[i] != software.entries[i];
    }
    if (stepsApart == 0) {
      EXPECT_LT(apart, card.entries.size() / 10);
      EXPECT_EQ(card.picture, software.picture);
      EXPECT_EQ(card.front, software.front);
    } else {
      ExpectWithinAColourStep(card.picture, software.picture);
      ExpectWithinAColourStep(card.front, software.front);
    }
    // The program left something to compare.
    EXPECT_NE(std::count(software.entries.begin(), software.entries.end(), 0),
              static_cast<ptrdiff_t>(software.entries.size()));
  }

  static void ExpectWithinAColourStep(const std::vector<uint32_t>& card, const std::vector<uint32_t>& software) {
    ASSERT_EQ(card.size(), software.size());
    for (size_t i = 0; i < card.size(); ++i) {
      for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>(card[i] >> shift & 0xFF), b = static_cast<int>(software[i] >> shift & 0xFF);
        EXPECT_LE(std::abs(a - b), 1) << "channel " << shift / 8 << " of pixel (" << i % kWidth << ", " << i / kWidth
                                      << ")";
      }
    }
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
  ExpectTheSame(
      [&] {
        ClearAccum(0.25f, 0.375f, 0.125f, 0.25f);
        Paint(2);
        glAccum(GL_ACCUM, 0.5f);
        Paint(9);
        glAccum(GL_ACCUM, 0.25f);
        glAccum(GL_MULT, 0.75f);
        glAccum(GL_ADD, 0.125f);
        glAccum(GL_RETURN, 1.5f);
      },
      // The two sums one step each, the product three quarters of that and a step, and the addition one.
      3);
}

TEST_F(G3AccumOnCard, NegativeValuesKeepTheirSign) {
  ExpectTheSame(
      [&] {
        ClearAccum(0.5f, 0.5f, 0.5f, 0.5f);
        Paint(3);
        glAccum(GL_ACCUM, -0.75f);
        glAccum(GL_ADD, -0.25f);
        glAccum(GL_MULT, 2.0f);
        glAccum(GL_RETURN, 2.0f);
      },
      // The sum and the addition one step each, doubled, and the product's own step.
      5);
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

// The operations whose sums the card and the processor round apart stay on the card: each is one draw of the card's,
// and leaves every entry within one step of the processor's.
struct RoundedApart {
  GLenum op;
  float value;
};

class G3AccumRoundedApart : public G3AccumOnCard, public testing::WithParamInterface<RoundedApart> {};

TEST_P(G3AccumRoundedApart, IsOneDrawOfTheCardsWithinAStep) {
  const RoundedApart c = GetParam();
  uint64_t opDraws = 0;
  ExpectTheSame(
      [&] {
        Paint(10, 256);
        glAccum(GL_LOAD, 0.5f);
        Paint(11, 256);
        glFinish();
        const uint64_t before = machine().adapter().drawEngine().GetTotals().draws;
        glAccum(c.op, c.value);
        glFinish();
        opDraws = machine().adapter().drawEngine().GetTotals().draws - before;
        glAccum(GL_RETURN, 1.0f);
      },
      1);
  EXPECT_EQ(opDraws, 1u) << "the operation left the card";
}

INSTANTIATE_TEST_SUITE_P(Operations, G3AccumRoundedApart,
                         testing::Values(RoundedApart{GL_ADD, 0.125f}, RoundedApart{GL_ADD, -0.25f},
                                         RoundedApart{GL_ADD, 0.3f}, RoundedApart{GL_ACCUM, -0.75f},
                                         RoundedApart{GL_ACCUM, -0.3f}),
                         [](const auto& info) {
                           const RoundedApart& c = info.param;
                           const std::string sign = c.value < 0 ? "Minus" : "";
                           return std::string(c.op == GL_ADD ? "Add" : "Accum") + sign +
                                  std::to_string(static_cast<int>(std::abs(c.value) * 1000));
                         });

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
