/*
 * Moves pixels between two blocks of memory through the image transfer code and compares the
 * result with values worked out by hand or by a plain loop. Describe ties formats, buffers and the
 * current pixel-store state together in a descriptor, so a test sets glPixelStore values before
 * it; Convert does this for one row and runs the transfer, and Transferred narrows that to floats
 * that end as RGBA. Scales, maps and the colour matrix stay in the context and act on later
 * conversions in the same test until changed.
 */
#include <gmock/gmock.h>

#include <random>
#include <vector>

#include "common/numeric.h"
#include "opengl/base/cpu_features.h"

#include "opengl/texture/span/image_transfer.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/random_bytes.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::Pointwise;

struct Kind {
  GLenum format;
  GLenum type;
};
constexpr Kind kRgbaFloat{GL_RGBA, GL_FLOAT};

auto IsNear(std::vector<float> expected) { return Pointwise(FloatNear(1e-6f), expected); }

class ImageTransfer : public GlTest {
 protected:
  // Under the pixel-store state.
  ImageDescriptor Describe(Kind from, const void* in, Kind to, void* out, int width, int height = 1,
                           int dimensions = 2) {
    ImageDescriptor descriptor;
    descriptor.width = width;
    descriptor.height = height;
    descriptor.dimensionCount = dimensions;
    descriptor.source.format = from.format;
    descriptor.source.type = from.type;
    descriptor.source.address = in;
    descriptor.destination.format = to.format;
    descriptor.destination.type = to.type;
    descriptor.destination.address = out;
    PixLoadUnpackState(ctx(), descriptor, false);
    PixLoadPackState(ctx(), descriptor);
    PixInitImageDescriptor(descriptor);
    PixComputeImageStart(descriptor);
    // Tests may still change the descriptor before the transfer, as those that clear clampColors
    // or set depth do. It holds plain pointers, so both buffers have to outlive it.
    return descriptor;
  }

  // The width follows from the number of elements: six GL_RGB floats are two pixels, and a packed
  // type counts as one element a pixel. The input has to hold whole pixels, since the division
  // drops a remainder.
  template <typename Out, typename In>
  std::vector<Out> Convert(Kind from, std::vector<In> in, Kind to, bool applyTransfer = true) {
    const int width = static_cast<int>(in.size()) / PixComponentCount(from.format, from.type);
    std::vector<Out> out(width * PixComponentCount(to.format, to.type));
    ImageDescriptor descriptor = Describe(from, in.data(), to, out.data(), width);
    PixTransferImage(ctx(), descriptor, applyTransfer);
    return out;
  }

  std::vector<float> Transferred(GLenum format, std::vector<float> in) {
    return Convert<float>({format, GL_FLOAT}, in, kRgbaFloat);
  }
};

TEST_F(ImageTransfer, FormatsExpandToRgbaAndComeBack) {
  const struct {
    GLenum format;
    std::vector<float> components;
    std::vector<float> rgba;
  } cases[] = {
      {GL_GREEN, {.1f}, {0, .1f, 0, 1}},
      {GL_ALPHA, {.1f}, {0, 0, 0, .1f}},
      {GL_BGR, {.1f, .2f, .3f}, {.3f, .2f, .1f, 1}},
      {GL_BGRA, {.1f, .2f, .3f, .4f}, {.3f, .2f, .1f, .4f}},
      {GL_ABGR_EXT, {.1f, .2f, .3f, .4f}, {.4f, .3f, .2f, .1f}},
      {GL_LUMINANCE, {.1f}, {.1f, .1f, .1f, 1}},
      {GL_LUMINANCE_ALPHA, {.1f, .2f}, {.1f, .1f, .1f, .2f}},
      {GL_INTENSITY, {.1f}, {.1f, .1f, .1f, .1f}},
      {kFormatRedAlpha, {.1f, .2f}, {.1f, 0, 0, .2f}},
  };
  for (const auto& [format, components, rgba] : cases) {
    // The comparison is exact, as values are only moved or filled in: missing colours become 0,
    // missing alpha 1. On the way back luminance is .1 again, not the .3 that a sum of the
    // channels would give.
    EXPECT_EQ(Transferred(format, components), rgba) << format;
    EXPECT_EQ(Convert<float>(kRgbaFloat, rgba, {format, GL_FLOAT}), components) << format;
  }
}

TEST_F(ImageTransfer, PackedTypesPutTheirFieldsInPlace) {
  // Full red, no green, the least blue, and full alpha.
  const struct {
    Kind kind;
    // The largest value of the blue field, so 1 / blueSteps is stored as 1. In 3_3_2 that gives 7
    // << 5 | 1 = 0xE1; in 2_3_3_REV blue is on top, 1 << 6 | 7 = 0x47.
    float blueSteps;
    uint32_t word;
  } cases[] = {
      {{GL_RGB, GL_UNSIGNED_BYTE_3_3_2}, 3, 0xE1},
      {{GL_RGB, GL_UNSIGNED_BYTE_2_3_3_REV}, 3, 0x47},
      {{GL_RGB, GL_UNSIGNED_SHORT_5_6_5}, 31, 0xF801},
      {{GL_RGB, GL_UNSIGNED_SHORT_5_6_5_REV}, 31, 0x081F},
      {{GL_RGB, kTypeXrgb1555}, 31, 0xFC01},
      {{GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4}, 15, 0xF01F},
      {{GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4_REV}, 15, 0xF10F},
      {{GL_RGBA, kTypeArgb4444}, 15, 0xFF01},
      {{GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1}, 31, 0xF803},
      {{GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV}, 31, 0x841F},
      {{GL_RGBA, GL_UNSIGNED_INT_8_8_8_8}, 255, 0xFF0001FF},
      {{GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV}, 255, 0xFFFF0001},
      {{GL_RGBA, GL_UNSIGNED_INT_10_10_10_2}, 1023, 0xFFC00007},
      {{GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV}, 1023, 0xC01003FF},
  };
  for (const auto& [kind, blueSteps, word] : cases) {
    const std::vector<float> color{1, 0, 1 / blueSteps, 1};
    // One 32-bit element serves the narrower types too: it starts as zero, and on a little-endian
    // host a 16-bit 0xF801 fills its low half, so it still reads 0xF801.
    EXPECT_THAT(Convert<uint32_t>(kRgbaFloat, color, kind), ElementsAre(word)) << kind.type;
    EXPECT_THAT(Convert<float>(kind, std::vector{word}, kRgbaFloat), IsNear(color)) << kind.type;
  }
}

TEST_F(ImageTransfer, SignedValuesAreClampedUnlessTheyAreBumps) {
  // As red, -128 is negative and clamped to 0; as DUDV it stays -1. Storing goes the same way
  // back, with 3.0 held to 1, which is 127.
  const std::vector<int8_t> extremes{-128, 127};
  EXPECT_THAT(Convert<float>({GL_RED, GL_BYTE}, extremes, {GL_RED, GL_FLOAT}), IsNear({0, 1}));
  EXPECT_THAT(Convert<float>({GL_DU8DV8_ZRV, GL_BYTE}, extremes, {GL_DUDV_ZRV, GL_FLOAT}), IsNear({-1, 1}));
  EXPECT_EQ(Convert<int8_t>({GL_DUDV_ZRV, GL_FLOAT}, std::vector{-1.0f, 3.0f}, {GL_DUDV_ZRV, GL_BYTE}), extremes);
}

TEST_F(ImageTransfer, HalvesHaveNoDenormalsAndReadBackUnclamped) {
  const std::vector<float> values{1.0f, -2.0f, 1e-6f, -0.0f, 1e9f};
  std::vector<uint16_t> halves(values.size());
  ImageDescriptor store = Describe({GL_RED, GL_FLOAT}, values.data(), {GL_RED, kTypeHalf}, halves.data(), 5);
  store.clampColors = false;
  PixTransferImage(ctx(), store, true);
  // 1e-6 lies below 2^-14, the smallest normal half, and becomes 0; -0.0 loses its sign, and 1e9
  // becomes 0x7FFF, not the infinity 0x7C00.
  EXPECT_THAT(halves, ElementsAre(0x3C00, 0xC000, 0, 0, 0x7FFF));

  // The store wrote 0 here, so the negative zero is put in by hand. On reading, its exponent field
  // of 0 counts as an ordinary one, giving -1.0 * 2^(0 - 15), while 0x0000 is still 0.
  halves[3] = 0x8000;
  std::vector<float> back(4);
  ImageDescriptor load = Describe({GL_RED, kTypeHalf}, halves.data(), {GL_RED, GL_FLOAT}, back.data(), 4);
  PixTransferImageFromTexels(ctx(), load, true);
  EXPECT_THAT(back, ElementsAre(1.0f, -2.0f, 0.0f, -0x1p-15f));
}

TEST_F(ImageTransfer, BytesReachTexelsByTheirHighBitsInTheirOwnOrder) {
  using Bytes = std::vector<uint8_t>;
  // Each byte gives up its low bits: 200 >> 3 = 25, 100 >> 2 = 25, 50 >> 3 = 6. Scaling 200 by 31
  // / 255 would round to 24 instead.
  EXPECT_THAT(Convert<uint16_t>({GL_RGB, GL_UNSIGNED_BYTE}, Bytes{200, 100, 50}, {GL_RGB, kTypeRgb565}),
              ElementsAre(25 << 11 | 25 << 5 | 6));
  EXPECT_THAT(Convert<uint16_t>({GL_BGRA, GL_UNSIGNED_BYTE}, Bytes{255, 0, 0, 255}, {GL_RGBA, kTypeArgb1555}),
              ElementsAre(0x801F));
  EXPECT_THAT(Convert<uint8_t>({GL_ABGR_EXT, GL_UNSIGNED_BYTE}, Bytes{1, 2, 3, 4}, {GL_BGRA, GL_UNSIGNED_BYTE}),
              ElementsAre(2, 3, 4, 1));

  // Five pixels: one more than go at once.
  const Bytes rgba{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  EXPECT_THAT(Convert<uint8_t>({GL_RGBA, GL_UNSIGNED_BYTE}, rgba, {GL_BGRA, GL_UNSIGNED_BYTE}),
              ElementsAre(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 18, 17, 16, 19));

  const Kind rgba5551{GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1};
  EXPECT_THAT(Convert<uint16_t>(rgba5551, std::vector<uint16_t>{0xF803}, {GL_RGBA, kTypeArgb1555}),
              ElementsAre(0xFC01));
  // Only the source is swapped: 0x03F8 is read as 0xF803, and the result is the same word as
  // before.
  glPixelStorei(GL_UNPACK_SWAP_BYTES, 1);
  EXPECT_THAT(Convert<uint16_t>(rgba5551, std::vector<uint16_t>{0x03F8}, {GL_RGBA, kTypeArgb1555}),
              ElementsAre(0xFC01));
}

// Odd widths, skipped pixels and rows, and padded rows on both sides put the pixels at every alignment.
TEST_F(ImageTransfer, RedAndBlueChangePlacesInRandomImagesWithOrWithoutAByteShuffleOfEitherWidth) {
  constexpr int kSwapped[] = {2, 1, 0, 3};
  std::mt19937 random(34);
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
  // Each set of feature bits is tried on the same image; those of instructions that the host lacks
  // are left out, since running them would fault.
  std::vector<uint32_t> features{0};
  if (__builtin_cpu_supports("ssse3")) features.push_back(kCpuSsse3);
  if (__builtin_cpu_supports("avx2")) features.push_back(kCpuSsse3 | kCpuAvx2);
  for (int trial = 0; trial < 80; ++trial) {
    const int width = 2 * pick(0, 70) + 1, height = pick(1, 4);
    const int rowLength = pick(0, 1) * (width + pick(0, 3)), skipPixels = pick(0, 3), skipRows = pick(0, 2);
    const int unpackAlignment = 1 << pick(0, 3), packAlignment = 1 << pick(0, 3);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);

    // Four-byte pixels already end on multiples of 4, so only an alignment of 8 can pad, and only
    // an odd row: 5 pixels take 20 bytes, padded to 24.
    const int inRow = AlignUp((rowLength ? rowLength : width) * 4, unpackAlignment);
    const int outRow = AlignUp(width * 4, packAlignment);
    const int shift = pick(0, 3) * 4;  // of the whole image from the start of a vector
    // Without a row length the skipped pixels push the end of a row past its stride, so the last
    // row needs skipPixels * 4 bytes more.
    const std::vector<uint8_t> in = RandomBytes(shift + (skipRows + height) * inRow + skipPixels * 4, trial);
    std::vector<uint8_t> expected(height * outRow);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        for (int byte = 0; byte < 4; ++byte) {
          expected[y * outRow + x * 4 + byte] =
              in[shift + (skipRows + y) * inRow + (skipPixels + x) * 4 + kSwapped[byte]];
        }
      }
    }
    for (const uint32_t each : features) {
      ctx().CpuFeatures = each;
      std::vector<uint8_t> out(expected.size());
      ImageDescriptor descriptor = Describe({GL_RGBA, GL_UNSIGNED_BYTE}, in.data() + shift, {GL_BGRA, GL_UNSIGNED_BYTE},
                                            out.data(), width, height);
      PixTransferImage(ctx(), descriptor, true);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * 4; ++x) {
          ASSERT_EQ(out[y * outRow + x], expected[y * outRow + x]) << trial << " " << each << " " << y << " " << x;
        }
      }
    }
  }
}

// An image larger than the host's caches is written around them, from the first quad-aligned pixel on.
TEST_F(ImageTransfer, RedAndBlueChangePlacesInAnImageTooLargeForTheCaches) {
  constexpr int kWidth = 1024, kHeight = 2100;
  constexpr size_t kPixels = size_t{kWidth} * kHeight;
  std::vector<uint32_t> in(kPixels);
  // The multiplier is odd, so modulo 2^32 every pixel gets a word of its own and a misplaced one
  // shows.
  for (size_t i = 0; i < kPixels; ++i) in[i] = static_cast<uint32_t>(i * 2654435761u);
  std::vector<uint32_t> features{0};
  if (__builtin_cpu_supports("ssse3")) features.push_back(kCpuSsse3);
  if (__builtin_cpu_supports("avx2")) features.push_back(kCpuSsse3 | kCpuAvx2);
  for (const uint32_t each : features) {
    for (const size_t shift : {0, 1, 3}) {
      ctx().CpuFeatures = each;
      // The spare words catch writes outside the image: with a shift of 3, three lie before it and
      // one after; with no shift, all four follow.
      std::vector<uint32_t> out(kPixels + 4, 0xDEADBEEF);
      ImageDescriptor descriptor = Describe({GL_RGBA, GL_UNSIGNED_BYTE}, in.data(), {GL_BGRA, GL_UNSIGNED_BYTE},
                                            out.data() + shift, kWidth, kHeight);
      PixTransferImage(ctx(), descriptor, true);
      for (size_t i = 0; i < out.size(); ++i) {
        const bool inside = i >= shift && i < shift + kPixels;
        const uint32_t word = inside ? in[i - shift] : 0xDEADBEEF;
        const uint32_t expected = inside ? (word & 0xFF00FF00) | (word >> 16 & 0xFF) | (word & 0xFF) << 16 : word;
        ASSERT_EQ(out[i], expected) << each << " " << shift << " " << i;
      }
    }
  }
}

TEST_F(ImageTransfer, LongBitmapRowsKeepTheirBitsAndSpareTheirNeighbours) {
  constexpr int kWidth = 600, kSkip = 13, kOffset = 3;
  // 77 bytes in and 76 out. The image fills bits 3 to 602 of the 608, and the three before and
  // five after have to stay 1.
  std::vector<uint8_t> in((kSkip + kWidth + 7) / 8), out((kOffset + kWidth + 7) / 8, 0xFF);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 37);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, kSkip);
  glPixelStorei(GL_UNPACK_LSB_FIRST, 1);
  glPixelStorei(GL_PACK_SKIP_PIXELS, kOffset);
  const Kind bitmap{GL_COLOR_INDEX, GL_BITMAP};
  ImageDescriptor descriptor = Describe(bitmap, in.data(), bitmap, out.data(), kWidth);
  PixTransferImage(ctx(), descriptor, false);

  for (int bit = 0; bit < static_cast<int>(out.size()) * 8; ++bit) {
    // Source bits count from the low end of a byte, destination bits from the high end. The first
    // pixel, source bit 13, is bit 5 of in[1] = 37, a 1, and goes to mask 0x10 of out[0].
    const int from = bit - kOffset + kSkip;
    const int expected = bit < kOffset || bit >= kOffset + kWidth ? 1 : in[from / 8] >> from % 8 & 1;
    ASSERT_EQ(out[bit / 8] >> (7 - bit % 8) & 1, expected) << bit;
  }
}

TEST_F(ImageTransfer, OnlyThreeDimensionalImagesSkipImages) {
  const Kind luminance{GL_LUMINANCE, GL_UNSIGNED_BYTE};
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 2);
  glPixelStorei(GL_UNPACK_SKIP_IMAGES, 1);
  const std::vector<uint8_t> in{1, 2, 3, 4, 5};
  std::vector<uint8_t> out(2);

  ImageDescriptor flat = Describe(luminance, in.data(), luminance, out.data(), 1, 2);
  PixTransferImage(ctx(), flat, true);
  EXPECT_THAT(out, ElementsAre(1, 2));

  // An image takes two one-byte rows, so skipping one starts at in[2] = 3, and the second slice is
  // in[4] = 5. The flat image above ignored the skip and began at in[0].
  ImageDescriptor deep = Describe(luminance, in.data(), luminance, out.data(), 1, 1, 3);
  deep.depth = 2;
  PixTransferImage(ctx(), deep, true);
  EXPECT_THAT(out, ElementsAre(3, 5));
}

TEST_F(ImageTransfer, ScalesBiasesAndMapsApplyToMissingChannelsToo) {
  glPixelTransferf(GL_RED_BIAS, 0.5f);
  glPixelTransferf(GL_ALPHA_SCALE, 2.0f);
  EXPECT_THAT(Transferred(GL_ALPHA, {0.25f, 0.75f}), IsNear({.5f, 0, 0, .5f, .5f, 0, 0, 1}));
  EXPECT_THAT(Convert<float>({GL_ALPHA, GL_FLOAT}, std::vector{0.25f}, kRgbaFloat, false), IsNear({0, 0, 0, .25f}));

  const GLushort ramp[] = {0, 13107, 65535};
  glPixelMapusv(GL_PIXEL_MAP_R_TO_R, 3, ramp);
  glPixelMapusv(GL_PIXEL_MAP_A_TO_A, 3, ramp);
  glPixelTransferi(GL_MAP_COLOR, 1);
  // The ramp is 0, .2, 1. Red, biased to .5, picks entry .5 * 2 = 1, which is .2; alpha is clamped
  // to 1 first and picks the last entry.
  EXPECT_THAT(Transferred(GL_ALPHA, {9.0f}), IsNear({.2f, 0, 0, 1}));
  glPixelMapusv(GL_PIXEL_MAP_A_TO_A, 0, nullptr);
  EXPECT_THAT(Transferred(GL_ALPHA, {9.0f}), IsNear({.2f, 0, 0, 0}));
}

TEST_F(ImageTransfer, PostMatrixScaleAndBiasFollowTheWholeProduct) {
  const float swapRedAndGreen[] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  glMatrixMode(GL_COLOR);
  glLoadMatrixf(swapRedAndGreen);
  glPixelTransferf(GL_POST_COLOR_MATRIX_RED_SCALE, 0.5f);
  glPixelTransferf(GL_POST_COLOR_MATRIX_BLUE_BIAS, 0.25f);
  glPixelTransferf(GL_POST_COLOR_MATRIX_ALPHA_SCALE, 0.5f);
  // Red takes .8 from green and is halved after the swap to .4. Scaling before the product would
  // halve .2 instead and leave .8 in red and .1 in green.
  EXPECT_THAT(Transferred(GL_RGBA, {.2f, .8f, 0, 0}), IsNear({.4f, .2f, .25f, 0}));
  EXPECT_THAT(Transferred(GL_GREEN, {.8f}), IsNear({.4f, 0, .25f, .5f}));
}

TEST_F(ImageTransfer, IndicesAreShiftedOffsetAndMapped) {
  const Kind stencil{GL_STENCIL_INDEX, GL_UNSIGNED_BYTE};
  const std::vector<uint8_t> indices{3, 7};
  glPixelTransferi(GL_INDEX_SHIFT, 2);
  glPixelTransferi(GL_INDEX_OFFSET, 1);
  EXPECT_THAT(Convert<uint8_t>(stencil, indices, stencil), ElementsAre(13, 29));

  // -0.5 rounds to -1, a shift to the right: 3 becomes 1 + 1 = 2 and picks .3; 7 becomes 3 + 1 =
  // 4, which wraps round the four entries to .1.
  glPixelTransferf(GL_INDEX_SHIFT, -0.5f);
  const float map[] = {0.1f, 0.2f, 0.3f, 199.5f};
  glPixelMapfv(GL_PIXEL_MAP_I_TO_G, 4, map);
  EXPECT_THAT(Convert<float>({GL_COLOR_INDEX, GL_UNSIGNED_BYTE}, indices, {GL_GREEN, GL_FLOAT}), IsNear({.3f, .1f}));

  // A shift this far right leaves 0, so both indices become 3 and map to 199.5, which rounds to
  // 200; a signed byte keeps its low seven bits, 72.
  glPixelTransferi(GL_INDEX_SHIFT, INT32_MIN);
  glPixelTransferi(GL_INDEX_OFFSET, 3);
  glPixelTransferi(GL_MAP_STENCIL, 1);
  glPixelMapfv(GL_PIXEL_MAP_S_TO_S, 4, map);
  EXPECT_THAT(Convert<int8_t>(stencil, indices, {GL_STENCIL_INDEX, GL_BYTE}), ElementsAre(200 & 0x7F, 200 & 0x7F));
}

TEST_F(ImageTransfer, AMapThatCannotBeReplacedStays) {
  const float half = 0.5f, one = 1.0f;
  glPixelMapfv(GL_PIXEL_MAP_I_TO_R, 1, &half);
  // The second map fails for want of memory, and the conversion below has to find the first value
  // still in place.
  machine().faults().Fail(sim::Service::kUserAllocation);
  glPixelMapfv(GL_PIXEL_MAP_I_TO_R, 1, &one);
  EXPECT_EQ(TakeError(), GL_OUT_OF_MEMORY);
  EXPECT_THAT(Convert<float>({GL_COLOR_INDEX, GL_FLOAT}, std::vector{0.0f}, {GL_RED, GL_FLOAT}), ElementsAre(half));
}

TEST_F(ImageTransfer, StateCommandsCheckTheirArguments) {
  static const float kEntries[3] = {};
  // Floats are rounded to the nearest integer, halves away from zero: 2.5 becomes 3, no legal
  // alignment, while -0.4 becomes 0 and passes. A map looked up by index needs a power of two
  // entries, so 3 fails for I_TO_A but not for R_TO_R.
  const std::pair<void (*)(), GLenum> cases[] = {
      {[] { glPixelStoref(GL_UNPACK_ALIGNMENT, 2.5f); }, GL_INVALID_VALUE},
      {[] { glPixelStorei(GL_PACK_ALIGNMENT, 16); }, GL_INVALID_VALUE},
      {[] { glPixelStorei(GL_PACK_SKIP_ROWS, -1); }, GL_INVALID_VALUE},
      {[] { glPixelStoref(GL_UNPACK_ROW_LENGTH, -0.4f); }, GL_NO_ERROR},
      {[] { glPixelStoref(GL_MAP_COLOR, 1); }, GL_INVALID_ENUM},
      {[] { glPixelTransferi(GL_ZOOM_X, 2); }, GL_INVALID_ENUM},
      {[] { glPixelMapfv(GL_PIXEL_MAP_I_TO_A, 3, kEntries); }, GL_INVALID_VALUE},
      {[] { glPixelMapfv(GL_PIXEL_MAP_I_TO_I, 0, kEntries); }, GL_INVALID_VALUE},
      {[] { glPixelMapfv(GL_PIXEL_MAP_R_TO_R, 3, kEntries); }, GL_NO_ERROR},
      {[] { glPixelMapfv(GL_PIXEL_MAP_A_TO_A + 1, 1, kEntries); }, GL_INVALID_ENUM},
      {[] { glReadBuffer(GL_FRONT_AND_BACK); }, GL_INVALID_ENUM},
      {[] { glReadBuffer(GL_RIGHT); }, GL_INVALID_OPERATION},
      {[] { glReadBuffer(GL_AUX0); }, GL_INVALID_OPERATION},
  };
  for (const auto& row : cases) {
    row.first();
    EXPECT_EQ(TakeError(), row.second) << &row - cases;
  }
}

}  // namespace
}  // namespace zrv::test
