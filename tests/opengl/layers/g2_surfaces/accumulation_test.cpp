// The accumulation buffer on a second-generation board: what glAccum leaves in the colour buffers and in the entries.
#include <cstring>
#include <limits>

#include "opengl/base/cpu_features.h"
#include "opengl/core/transform/viewport.h"
#include "opengl/layers/g2/pixel/accumulation.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/texture_object.h"
#include "opengl/texture/object/binding.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Fills the accumulation buffer by clearing it or by loading a painted image, applies glAccum
// operations, and checks the result both as pixels and as raw entries. An entry is four signed
// 16-bit values in which 1.0 is 32767. Paint and Read go through GL, while Entries reads the
// buffer's memory directly once the card has finished. UseVectors swaps the forms of multiply and
// add in the middle of a test. The later tests check which application state survives an operation
// and what a failed allocation leaves behind.
constexpr int kSize = 16;
using Image = std::vector<uint32_t>;

class G2Accumulation : public G2Test {
 protected:
  // Every pixel different, with alpha too.
  static Image Pattern() {
    // Red follows x and green follows y, so every pixel is unique; pixel (2, 1) is red 0x23, green
    // 0x10, blue 3, alpha 0x80, or 0x80031023. The largest values, 243 and 226, still fit a byte.
    Image image;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) image.push_back(0x80000000u | (x * 16 + 3) | (y * 15 + 1) << 8 | (x ^ y) << 16);
    }
    return image;
  }

  void Paint(const Image& image) {
    // This moves the current raster position to the corner, so a test that cares about the
    // position sets it after painting.
    CoreWindowPos2(*ctx, 0, 0);
    glDrawPixels(kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
  }

  Image Read(int x = 0, int y = 0, int width = kSize, int height = kSize) {
    Image image(static_cast<size_t>(width * height));
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
    return image;
  }

  // The entries of the pixel at window (x, y).
  std::array<int16_t, 4> Entries(int x, int y) {
    // The memory is read behind GL's back, so queued work has to be finished first.
    glFinish();
    const DrawableBuffer& accum = *ctx->drawable->accum;
    std::array<int16_t, 4> entries;
    // Window rows count from the bottom and memory rows from the top: with a height of 16, y 2 is
    // row 13.
    const int row = ctx->drawable->height - 1 - y;
    std::memcpy(entries.data(), accum.address + row * accum.pitchBytes + x * sizeof entries, sizeof entries);
    return entries;
  }

  void ClearAccum(float r, float g, float b, float a) {
    glClearAccum(r, g, b, a);
    glClear(GL_ACCUM_BUFFER_BIT);
  }

  // The plain or the vectorised forms of GL_MULT and GL_ADD.
  void UseVectors(bool vectors) {
    ctx->CpuFeatures = vectors ? ctx->CpuFeatures | kCpuSse2 : ctx->CpuFeatures & ~kCpuSse2;
    // The procedures are installed again because a change of the feature bits alone would leave
    // the earlier ones in place.
    G2InstallAccumProcs(*ctx);
  }
};

TEST_F(G2Accumulation, TheLayerDoesTheWork) {
  EXPECT_EQ(ctx->buffers->accum.AccumLoad, G2AccumLoad);
  EXPECT_EQ(ctx->buffers->accum.AccumReturn, G2AccumReturn);
}

TEST_F(G2Accumulation, ALoadAndAReturnGiveBackEveryByte) {
  const Image picture = Pattern();
  Paint(picture);
  glAccum(GL_LOAD, 1.0f);
  // Wipes the painted image, so what is read afterwards can only have come from the return.
  glClear(GL_COLOR_BUFFER_BIT);
  glAccum(GL_RETURN, 1.0f);
  EXPECT_EQ(Read(), picture);
  EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

TEST_F(G2Accumulation, TwoHalvesAddUp) {
  const Image picture = Pattern();
  Paint(picture);
  glAccum(GL_LOAD, 0.5f);
  glAccum(GL_ACCUM, 0.5f);
  glClear(GL_COLOR_BUFFER_BIT);
  glAccum(GL_RETURN, 1.0f);
  const Image returned = Read();
  for (size_t i = 0; i < picture.size(); ++i) {
    for (int shift : {0, 8, 16, 24}) {
      const int want = picture[i] >> shift & 0xFF, got = returned[i] >> shift & 0xFF;
      // Each half can lose a fraction when it becomes an integer, so a channel may come back one
      // off.
      ASSERT_LE(std::abs(want - got), 1) << i << " " << shift;
    }
  }
}

// The rectangle can begin at any x, and nothing outside it changes, in either buffer.
TEST_F(G2Accumulation, EveryOperationKeepsToTheScissorBox) {
  ClearAccum(1, 1, 1, 1);
  Paint(Pattern());
  glEnable(GL_SCISSOR_TEST);
  // Covers x 3 to 7 and y 2 to 5. The colour clear below is held to the same box, so the pattern
  // outside it survives and the whole image must match again.
  glScissor(3, 2, 5, 4);
  glAccum(GL_MULT, 0.0f);
  glAccum(GL_ADD, 0.0f);
  EXPECT_THAT(Entries(3, 2), Each(0));
  glAccum(GL_LOAD, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glAccum(GL_RETURN, 1.0f);
  glDisable(GL_SCISSOR_TEST);
  EXPECT_EQ(Read(), Pattern());
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const bool inside = x >= 3 && x < 8 && y >= 2 && y < 6;
      if (!inside) {
        ASSERT_THAT(Entries(x, y), Each(32767)) << x << ", " << y;
      }
    }
  }
}

TEST_F(G2Accumulation, ClearLoadAndAddTruncate) {
  // Halves and quarters of 32767 are not whole: -16383.5 becomes -16383 and 8191.75 becomes 8191,
  // both toward zero.
  ClearAccum(1, 0, -0.5f, 0.25f);
  EXPECT_THAT(Entries(0, 0), ElementsAre(32767, 0, -16383, 8191));
  // Selects the wrapping form: 32767 + 16384 is 49151, which is stored as -16385.
  UseVectors(false);
  glAccum(GL_ADD, 0.5f);  // trunc(16383.5 + 0.5)
  EXPECT_THAT(Entries(0, 0), ElementsAre(32767 + 16384 - 65536, 16384, 1, 16384 + 8191));
}

// The plain forms truncate and wrap round; the vectorised ones round to nearest and saturate.
TEST_F(G2Accumulation, TheTwoFormsOfMultiplyAndAddDifferAsTheProcessorsDo) {
  // For 0.5, the plain form cuts 8191.5 to 8191 and the vectorised one rounds it to 8192, while
  // -2.5 goes to -2 in both. For 4.0, 65532 wraps to -4 or saturates at 32767. In the vectorised
  // GL_ADD only the addend saturates and the sum still wraps: 2.0 becomes 32767, and 16383 + 32767
  // is stored as -16386.
  struct Case {
    bool vectors;
    GLenum op;
    float value;
    std::array<int16_t, 4> after;
  };
  // From entries (16383, 3, -5, 8191).
  const Case cases[] = {
      {false, GL_MULT, 0.5f, {8191, 1, -2, 4095}},
      {true, GL_MULT, 0.5f, {8192, 2, -2, 4096}},
      {false, GL_MULT, 4.0f, {-4, 12, -20, 32764}},
      {true, GL_MULT, 4.0f, {32767, 12, -20, 32764}},
      {false, GL_MULT, 0.0f, {0, 0, 0, 0}},
      {true, GL_MULT, 0.0f, {0, 0, 0, 0}},
      {true, GL_MULT, 1.0f, {16383, 3, -5, 8191}},
      {false, GL_ADD, -0.6f, {-3276, -19656, -19664, -11468}},
      {true, GL_ADD, -0.6f, {-3277, -19657, -19665, -11469}},
      {false, GL_ADD, 2.0f, {16381, 1, -7, 8189}},
      {true, GL_ADD, 2.0f, {-16386, -32766, 32762, -24578}},
      {true, GL_ADD, 0.0f, {16383, 3, -5, 8191}},
  };
  for (const Case& each : cases) {
    // The clear truncates, so 3.5 and -5.5 steps give 3 and -5 with half a step to spare against
    // rounding in the division.
    ClearAccum(0.5f, 3.5f / 32767, -5.5f / 32767, 0.25f);
    ASSERT_THAT(Entries(0, 0), ElementsAre(16383, 3, -5, 8191));
    UseVectors(each.vectors);
    glAccum(each.op, each.value);
    EXPECT_THAT(Entries(0, 0), ElementsAreArray(each.after)) << each.vectors << " " << each.op << " " << each.value;
  }
}

TEST_F(G2Accumulation, AReturnClampsToTheChannelsRange) {
  ClearAccum(-0.5f, 0.75f, 1.0f, 0.25f);
  glAccum(GL_RETURN, 2.0f);
  // Doubled, red is negative and becomes 0, green and blue exceed 1 and become 0xFF, and alpha
  // 8191 gives about 127.5, stored as 0x7F.
  EXPECT_THAT(Read(0, 0, 2, 1), Each(0x7FFFFF00u));
}

// An entry of zero times an infinite value is not a number, and returns nothing.
TEST_F(G2Accumulation, AReturnOfAValueThatIsNotANumberOrInfiniteGivesNothingForWhatIsNot) {
  const struct {
    float value;
    uint32_t pixel;
  } cases[] = {{std::numeric_limits<float>::quiet_NaN(), 0u}, {std::numeric_limits<float>::infinity(), 0xFF00FF00u}};
  // With infinity, red is zero times infinity and gives 0, green and alpha clamp to 0xFF, and the
  // negative blue clamps to 0.
  for (const auto& each : cases) {
    ClearAccum(0, 0.5f, -0.5f, 1);
    glAccum(GL_RETURN, each.value);
    EXPECT_THAT(Read(0, 0, 2, 1), Each(each.pixel)) << each.value;
  }
}

TEST_F(G2Accumulation, AReturnToBothBuffersWritesEach) {
  ClearAccum(0, 1, 0, 1);
  glDrawBuffer(GL_FRONT_AND_BACK);
  glAccum(GL_RETURN, 1.0f);
  glReadBuffer(GL_BACK);
  EXPECT_THAT(Read(), Each(0xFF00FF00u));
  glReadBuffer(GL_FRONT);
  EXPECT_THAT(Read(), Each(0xFF00FF00u));
}

// A return writes the colours as they are: no blending, and nothing into the depth buffer. Blending stays on.
TEST_F(G2Accumulation, AReturnIsNeitherBlendedNorDepthTested) {
  // A blue background shows up in the first pass if the returned red were blended at half alpha.
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ClearAccum(1, 0, 0, 0.5f);
  // The processor writes the depth memory next, so the card must be done with it.
  glFinish();
  const DrawableBuffer& depthBuffer = *ctx->drawable->depth;
  // Goes row by row because the pitch can be larger than the pixels of a row.
  for (int row = 0; row < depthBuffer.height; ++row) {
    std::memset(depthBuffer.address + row * depthBuffer.pitchBytes, 0x7F,
                depthBuffer.width * depthBuffer.bytesPerPixel);
  }
  std::vector<uint32_t> depthBefore(16), depthAfter(16);
  glReadPixels(0, 0, 4, 4, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, depthBefore.data());
  for (const bool depth : {false, true}) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (depth) glEnable(GL_DEPTH_TEST);
    glAccum(GL_RETURN, 1.0f);
    EXPECT_THAT(Read(0, 0, 4, 4), Each(0x7F0000FFu)) << depth;
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    glReadPixels(0, 0, 4, 4, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, depthAfter.data());
    EXPECT_EQ(depthAfter, depthBefore) << depth;
    glDisable(GL_DEPTH_TEST);
  }
  EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

TEST_F(G2Accumulation, ANewRasterPositionAndPixelStateAreNotSeenAfterwards) {
  // Values other than the defaults, so a reset would show. The results are queried and not read
  // through Read, because a skip of two rows would make glReadPixels write past the image.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
  glPixelStorei(GL_PACK_SKIP_ROWS, 2);
  glPixelTransferf(GL_RED_SCALE, 0.5f);
  Paint(Pattern());
  // Comes after Paint, which sets the position to (0, 0).
  CoreWindowPos2(*ctx, 5, 7);
  glAccum(GL_LOAD, 1.0f);
  glAccum(GL_RETURN, 1.0f);
  GLint value = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
  EXPECT_EQ(value, 8);
  glGetIntegerv(GL_PACK_SKIP_ROWS, &value);
  EXPECT_EQ(value, 2);
  float position[4];
  glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
  EXPECT_THAT(std::vector(position, position + 2), ElementsAre(5, 7));
  float scale = 0;
  glGetFloatv(GL_RED_SCALE, &scale);
  EXPECT_EQ(scale, 0.5f);
}

// The operation works under a transfer of its own: the application's, given back, is the one that the next image meets.
TEST_F(G2Accumulation, ThePixelTransferIsInForceAgainAfterAnOperation) {
  for (const GLenum operation : {GL_LOAD, GL_RETURN}) {
    glPixelTransferf(GL_RED_SCALE, 0.5f);
    glAccum(operation, 1.0f);
    const uint32_t texel = 0xFF6440C8;
    // The upload passes through the pixel transfer, so red 0xC8 is stored as 0x64 only if the
    // scale of 0.5 is in force again.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &texel);
    uint32_t stored = 0;
    std::memcpy(&stored, TexGetTargetObject(*ctx, GL_TEXTURE_2D)->levels[0]->image, sizeof stored);
    EXPECT_EQ(stored, 0xFF644064u) << operation;
    glPixelTransferf(GL_RED_SCALE, 1);
  }
}

// Nothing is touched when the colours cannot be held, and the next operation asks again.
TEST_F(G2Accumulation, AScratchThatCannotBeHadEndsTheOperation) {
  // Drops memory kept from earlier use, so the load has to allocate and meets the fault. The fault
  // is armed last, after the clear and the painting.
  Layer().accumScratch.Reset();
  ClearAccum(0, 0, 0, 0);
  Paint(Pattern());
  machine().faults().Fail(sim::Service::kUserAllocation);
  glAccum(GL_LOAD, 1.0f);
  // Reading the error also clears it, so the check after the second load speaks for that load
  // alone.
  EXPECT_EQ(glGetError(), GL_OUT_OF_MEMORY);
  EXPECT_THAT(Entries(4, 4), Each(0));
  glAccum(GL_LOAD, 1.0f);
  EXPECT_EQ(glGetError(), GL_NO_ERROR);
  // Red at x 4 is 67, which loads as a value well above zero.
  EXPECT_NE(Entries(4, 4)[0], 0);
}

}  // namespace
}  // namespace zrv::test
