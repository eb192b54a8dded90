/*
 * Checks how a floating-point colour becomes exact bits, one stage at a time. ConvertComponent
 * turns a float into an integer of a given width, PackComponents lays four such integers into the
 * bytes of one element, and PackColour takes a whole colour through to a sixteen-byte pattern.
 * ExponentMantissa is tested apart, as a number form of its own. No state passes between the
 * tests, so they can run in any order.
 */
#include "opengl/lwp/link/colour_packing.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace zrv::test::link {
namespace {

using gl::link::NumericType;

// Normalized types scale by the largest value of the width and add a half: 255 * 0.5 + 0.5 = 128
// unsigned, 127 * 0.5 + 0.5 = 64 signed. Values out of range saturate, and -1 gives -127, not
// -128. NaN in an integer form, a float in 16 bits and a type number of 5 give 0.
TEST(ColourPacking, ConvertsComponentsByNumericType) {
  struct Case {
    float x;
    uint32_t width;
    NumericType type;
    // Signed 64 bits hold both -128 and 0xFFFFFFFF. The cast at the comparison turns -127 into
    // 0xFFFFFF81, so a negative result is expected sign-extended to 32 bits, not cut to its width.
    int64_t expected;
  };
  const Case cases[] = {
      {0.5f, 8, NumericType::kUnsignedNormalized, 128},
      {1.2f, 8, NumericType::kUnsignedNormalized, 255},
      {-0.1f, 8, NumericType::kUnsignedNormalized, 0},
      {0.25f, 5, NumericType::kUnsignedNormalized, 8},  // 31 * 0.25 + 0.5 = 8.25
      {-1.0f, 8, NumericType::kSignedNormalized, -127},
      {-0.5f, 8, NumericType::kSignedNormalized, -63},
      {0.5f, 8, NumericType::kSignedNormalized, 64},
      {3.0f, 16, NumericType::kSignedNormalized, 32767},
      {300.0f, 8, NumericType::kUnsignedInteger, 255},
      {41.6f, 8, NumericType::kUnsignedInteger, 42},
      {-5.0f, 8, NumericType::kUnsignedInteger, 0},
      {-200.0f, 8, NumericType::kSignedInteger, -128},
      {200.0f, 8, NumericType::kSignedInteger, 127},
      {-3.7f, 8, NumericType::kSignedInteger, -3},  // -3.7 + 0.5 truncates toward zero
      {2.0f, 32, NumericType::kUnsignedNormalized, 0xFFFFFFFF},
      {5e9f, 32, NumericType::kUnsignedInteger, 0xFFFFFFFF},
      {-2.5f, 16, NumericType::kFloat, 0},
      {std::nanf(""), 8, NumericType::kUnsignedNormalized, 0},
      {std::nanf(""), 8, NumericType::kSignedInteger, 0},
      {0.5f, 8, static_cast<NumericType>(5), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gl::link::ConvertComponent(c.x, c.width, c.type), static_cast<uint32_t>(c.expected))
        << c.x << " width " << c.width << " type " << static_cast<uint32_t>(c.type);
  }
  // At 32 bits a float passes through as its own bit pattern, without rounding or clamping.
  EXPECT_EQ(gl::link::ConvertComponent(-2.5f, 32, NumericType::kFloat), std::bit_cast<uint32_t>(-2.5f));
}

// The return value counts components, not bytes: 3 for 5-6-5, and 4 for both the four-byte and the
// eight-byte format.
TEST(ColourPacking, PacksComponentsLowFirstInEachByteOrder) {
  std::array<std::byte, 16> out{};
  // 5-6-5: red in the low bits.
  EXPECT_EQ(gl::link::PackComponents({0x1F, 0, 0x10, 0}, 4, 0, out), 3u);
  // 0x1F | 0x10 << 11 = 0x801F, stored low byte first.
  EXPECT_EQ(out[0], std::byte{0x1F});
  EXPECT_EQ(out[1], std::byte{0x80});

  struct Order {
    uint32_t order;
    std::array<uint8_t, 4> bytes;
  };
  // The element is 0x11223344. Order 0 stores it low byte first, 1 swaps the bytes within each
  // half, 2 reverses all four and 3 swaps the halves.
  const Order orders[] = {{0, {0x44, 0x33, 0x22, 0x11}},
                          {1, {0x33, 0x44, 0x11, 0x22}},
                          {2, {0x11, 0x22, 0x33, 0x44}},
                          {3, {0x22, 0x11, 0x44, 0x33}}};
  for (const Order& o : orders) {
    out = {};
    EXPECT_EQ(gl::link::PackComponents({0x44, 0x33, 0x22, 0x11}, 6, o.order, out), 4u);
    for (uint32_t b = 0; b < 4; ++b) EXPECT_EQ(out[b], std::byte{o.bytes[b]}) << "order " << o.order << " byte " << b;
  }

  // Eight-byte elements take each 16-bit component's two bytes in turn.
  out = {};
  EXPECT_EQ(gl::link::PackComponents({0x1122, 0x3344, 0x5566, 0x7788}, 26, 0, out), 4u);
  const uint8_t wide[] = {0x22, 0x11, 0x44, 0x33, 0x66, 0x55, 0x88, 0x77};
  for (uint32_t b = 0; b < 8; ++b) EXPECT_EQ(out[b], std::byte{wide[b]}) << b;
  EXPECT_EQ(out[8], std::byte{0});

  // A compressed format and an unknown byte order write nothing.
  out = {};
  EXPECT_EQ(gl::link::PackComponents({1, 2, 3, 4}, 21, 0, out), 0u);
  EXPECT_EQ(gl::link::PackComponents({1, 2, 3, 4}, 6, 4, out), 0u);
  EXPECT_EQ(gl::link::PackComponents({1, 2, 3, 4}, 60, 0, out), 0u);
  for (std::byte b : out) EXPECT_EQ(b, std::byte{0});
}

TEST(ColourPacking, RepeatsThePackedElementAcrossSixteenBytes) {
  struct Case {
    std::array<float, 4> colour;
    uint32_t format;
    uint32_t expectedSize;
    std::array<uint32_t, 4> words;
  };
  // In 5-6-5 the first row gives 0x1F | 0x1F << 11 = 0xF81F, twice in each word; its alpha of 0.3
  // has no bits to go to.
  const Case cases[] = {
      {{1, 0, 1, 0.3f}, 4, 2, {0xF81FF81F, 0xF81FF81F, 0xF81FF81F, 0xF81FF81F}},
      {{0.5f, 0, 0, 0}, 2, 1, {0x80808080, 0x80808080, 0x80808080, 0x80808080}},
      {{1, 0, 0.5f, 1}, 6, 4, {0xFF8000FF, 0xFF8000FF, 0xFF8000FF, 0xFF8000FF}},
      {{1, 0, 0, 1}, 26, 8, {0x0000FFFF, 0xFFFF0000, 0x0000FFFF, 0xFFFF0000}},
      {{1, 0, 0, 1}, 19, 0, {0, 0, 0, 0}},  // DXT2/3 cannot be packed
  };
  for (const Case& c : cases) {
    // Starting from non-zero words shows that a format that cannot be packed clears the output as
    // well as returning 0.
    std::array<uint32_t, 4> out{1, 2, 3, 4};
    EXPECT_EQ(gl::link::PackColour(c.colour, out, c.format, NumericType::kUnsignedNormalized, 0, false), c.expectedSize)
        << c.format;
    EXPECT_EQ(out, c.words) << c.format;
  }

  std::array<uint32_t, 4> out{};
  const float value = 0.75f;
  // Float components are not clamped to 0..1, and a sixteen-byte element fills the output once.
  EXPECT_EQ(gl::link::PackColour({-1.5f, 2.0f, value, value}, out, 38, NumericType::kFloat, 0, false), 16u);
  EXPECT_EQ(out, (std::array<uint32_t, 4>{std::bit_cast<uint32_t>(-1.5f), std::bit_cast<uint32_t>(2.0f),
                                          std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(value)}));
}

TEST(ColourPacking, WordSwapFollowsTheFormatsSwapClass) {
  auto floats = [](float a, float b, float c, float d) {
    return std::array<uint32_t, 4>{std::bit_cast<uint32_t>(a), std::bit_cast<uint32_t>(b), std::bit_cast<uint32_t>(c),
                                   std::bit_cast<uint32_t>(d)};
  };
  std::array<uint32_t, 4> out{};
  // Class 4: words 0 and 2 change places.
  gl::link::PackColour({1, 2, 3, 4}, out, 38, NumericType::kFloat, 0, true);
  EXPECT_EQ(out, floats(3, 2, 1, 4));
  // The same colour without the swap keeps its order.
  gl::link::PackColour({1, 2, 3, 4}, out, 38, NumericType::kFloat, 0, false);
  EXPECT_EQ(out, floats(1, 2, 3, 4));
}

TEST(ColourPacking, ExponentMantissaForm) {
  struct Case {
    float x;
    uint32_t expected;
  };
  // The top four bits hold a scale and the low 28 a signed mantissa, with value = mantissa / 2^(24
  // + scale): 1.0 is 2^26 / 2^26 at scale 2. At scale 0 the range ends just below 8, so 8, 100 and
  // infinity share 0x07FFFFFE, while -8 fits exactly. Zero and NaN both take scale 15 with
  // mantissa 0.
  const Case cases[] = {
      {1.0f, 0x24000000},
      {0.0f, 0xF0000000},
      {8.0f, 0x07FFFFFE},
      {100.0f, 0x07FFFFFE},
      {-8.0f, 0x08000000},
      {-std::numeric_limits<float>::infinity(), 0x08000000},
      {std::numeric_limits<float>::infinity(), 0x07FFFFFE},
      {-1.0f, 0x2C000000},  // scale 2, mantissa -2^26 in 28 bits
      {4.0f, 0x04000000},   // scale 0: 4 * 2^25 = 2^27, halved
      {std::nanf(""), 0xF0000000},
  };
  for (const Case& c : cases) EXPECT_EQ(gl::link::ExponentMantissa(c.x), c.expected) << c.x;
}

}  // namespace
}  // namespace zrv::test::link
