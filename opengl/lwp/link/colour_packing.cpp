/*
 * Turns colours and single floats into packed bit patterns, using tables indexed by the number of
 * a data format. PackColour runs the whole path: ConvertComponent makes a bit pattern of each
 * component at its table width, PackComponents joins them into one element in the asked byte
 * order, and the element is repeated over four words. The tables are constants that must agree
 * with each other row by row. ExponentMantissa stands apart and uses none of them.
 */
#include "opengl/lwp/link/colour_packing.h"

#include <bit>
#include <cmath>

namespace zrv::gl::link {
namespace {

inline constexpr uint32_t kFormatRows = 49;

struct Widths {
  uint8_t count;
  std::array<uint8_t, 4> bits;
};

constexpr Widths W(std::initializer_list<uint8_t> bits) {
  Widths w{static_cast<uint8_t>(bits.size()), {}};
  uint32_t i = 0;
  for (uint8_t b : bits) w.bits[i++] = b;
  return w;
}

// The value comes first and the format numbers after it: Put<uint8_t>(rows, 1, 2, 8, 9, 43) stores
// 1 in rows 2, 8, 9 and 43.
template <typename T, typename... Formats>
constexpr void Put(std::array<T, kFormatRows>& rows, T value, Formats... formats) {
  ((rows[formats] = value), ...);
}

constexpr auto kElementBytes = [] {
  std::array<uint8_t, kFormatRows> rows{};
  // Rows not named below keep 4 bytes; 13 and 21 are set to 0, which makes PackComponents reject
  // them.
  rows.fill(4);
  Put<uint8_t>(rows, 1, 2, 8, 9, 43);
  Put<uint8_t>(rows, 2, 3, 4, 5, 10, 15, 24, 27, 30, 41, 46, 47);
  Put<uint8_t>(rows, 8, 18, 26, 29, 32, 34, 37);
  Put<uint8_t>(rows, 16, 19, 20, 35, 38);
  Put<uint8_t>(rows, 0, 13, 21);
  return rows;
}();

constexpr auto kPackableBytes = [] {
  std::array<uint8_t, kFormatRows> rows{};
  Put<uint8_t>(rows, 1, 2, 8, 9);
  Put<uint8_t>(rows, 2, 3, 4, 5, 10, 15, 24, 30);
  Put<uint8_t>(rows, 4, 6, 7, 14, 16, 17, 25, 31, 36);
  Put<uint8_t>(rows, 8, 26, 32, 37);
  Put<uint8_t>(rows, 16, 38);
  return rows;
}();

// The component layout of every element.
constexpr auto kPackWidths = [] {
  std::array<Widths, kFormatRows> rows{};
  Put(rows, W({32}), 0, 1, 33, 36);
  Put(rows, W({8}), 2, 8, 9, 43);
  Put(rows, W({5, 5, 5, 1}), 3);
  Put(rows, W({5, 6, 5}), 4);
  Put(rows, W({5, 5, 6}), 5);
  Put(rows, W({8, 8, 8, 8}), 6, 11, 12, 14, 39, 40, 44, 45);
  Put(rows, W({10, 10, 10, 2}), 7);
  Put(rows, W({8, 8}), 10);
  Put(rows, W({4, 4, 4, 4}), 15);
  Put(rows, W({11, 11, 10}), 16);
  Put(rows, W({10, 11, 11}), 17);
  Put(rows, W({32, 32}), 18, 34, 37);
  Put(rows, W({32, 32, 32, 32}), 19, 20, 35, 38);
  Put(rows, W({8, 24}), 22, 23);
  Put(rows, W({16}), 24, 27, 30, 41, 46, 47);
  Put(rows, W({16, 16}), 25, 28, 31, 42, 48);
  Put(rows, W({16, 16, 16, 16}), 26, 29, 32);
  return rows;
}();

// The components that a colour is converted into: only those of the packable formats.
constexpr auto kConvertWidths = [] {
  std::array<Widths, kFormatRows> rows{};
  // These are the formats with a non-zero row in kPackableBytes. One added only there would make
  // PackColour return a size with an all-zero colour.
  for (uint32_t f :
       {2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 14u, 15u, 16u, 17u, 24u, 25u, 26u, 30u, 31u, 32u, 36u, 37u, 38u})
    rows[f] = kPackWidths[f];
  return rows;
}();

// How many components the word swap considers.
constexpr auto kSwapClass = [] {
  std::array<uint8_t, kFormatRows> rows{};
  Put<uint8_t>(rows, 1, 2, 8, 9, 24, 30, 36);
  Put<uint8_t>(rows, 2, 10, 25, 31, 37);
  Put<uint8_t>(rows, 3, 4, 5, 16, 17);
  Put<uint8_t>(rows, 4, 3, 6, 7, 14, 15, 26, 32, 38);
  return rows;
}();

template <typename T>
T Row(const std::array<T, kFormatRows>& rows, uint32_t format) {
  // A number past the table reads as 0, or as widths with a count of 0, so loops over its
  // components do not run.
  return format < kFormatRows ? rows[format] : T{};
}

// The step through int64_t lets a negative value wrap to its two's complement, -127 to 0xFFFFFF81;
// casting a negative double straight to uint32_t is undefined.
uint32_t Truncated(double v) { return static_cast<uint32_t>(static_cast<int64_t>(v)); }

// Shifting a 32-bit one by 32 is undefined, so full width has its own case.
uint32_t MaskOf(uint32_t width) { return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1; }

}  // namespace

uint32_t ElementBytes(uint32_t format) { return Row(kElementBytes, format); }
uint32_t PackableElementBytes(uint32_t format) { return Row(kPackableBytes, format); }

uint32_t ConvertComponent(float x, uint32_t width, NumericType type) {
  if (type == NumericType::kFloat) return width == 32 ? std::bit_cast<uint32_t>(x) : 0;
  // NaN fails every clamp comparison below and would reach an undefined integer cast.
  if (std::isnan(x) || width == 0 || width > 32) return 0;
  double v = x;
  double full = std::ldexp(1.0, static_cast<int>(width));      // 2^n
  double half = std::ldexp(1.0, static_cast<int>(width) - 1);  // 2^(n-1)
  switch (type) {
    case NumericType::kUnsignedNormalized: {
      double max = full - 1;
      if (v <= 0) return 0;
      if (v >= 1) return Truncated(max);
      // At width 8, 0.5 gives 255 * 0.5 + 0.5 = 128.
      return Truncated(max * v + 0.5);
    }
    case NumericType::kSignedNormalized: {
      double max = half - 1;
      // The lower end is -max, so width 8 spans -127 to 127, while the signed integer case reaches
      // -128.
      if (v <= -1) return Truncated(-max);
      if (v >= 1) return Truncated(max);
      return Truncated(max * v + 0.5);
    }
    case NumericType::kUnsignedInteger: {
      double max = full - 1;
      if (v <= 0) return 0;
      if (v >= max) return Truncated(max);
      return Truncated(v + 0.5);
    }
    case NumericType::kSignedInteger: {
      double min = -half;
      double max = half - 1;
      if (v <= min) return Truncated(min);
      if (v >= max) return Truncated(max);
      return Truncated(v + 0.5);
    }
    default: return 0;
  }
}

uint32_t PackComponents(const std::array<uint32_t, 4>& values, uint32_t format, uint32_t byteOrder,
                        std::array<std::byte, 16>& out) {
  uint32_t size = ElementBytes(format);
  if (size == 0 || byteOrder > kByteOrderSwapHalves) return 0;
  const Widths& widths = Row(kPackWidths, format);
  std::array<uint8_t, 16> element{};
  if (size <= 4) {
    uint64_t value = 0;
    uint32_t position = 0;
    for (uint32_t i = 0; i < widths.count; ++i) {
      // The first component takes the lowest bits: values 1, 2, 3 in widths 5, 6, 5 give 1 + (2 <<
      // 5) + (3 << 11) = 0x1841. The mask drops the sign bits that a negative component carries
      // above its width.
      value |= static_cast<uint64_t>(values[i] & MaskOf(widths.bits[i])) << position;
      position += widths.bits[i];
    }
    for (uint32_t b = 0; b < size; ++b) element[b] = static_cast<uint8_t>(value >> (8 * b));
  } else {
    uint32_t next = 0;
    for (uint32_t i = 0; i < widths.count; ++i) {
      if (widths.bits[i] < 8) continue;
      for (uint32_t b = 0; b < widths.bits[i] / 8u && next < element.size(); ++b)
        element[next++] = static_cast<uint8_t>(values[i] >> (8 * b));
    }
  }
  constexpr std::array<uint32_t, 4> kFlip{0, 1, 3, 2};
  // The XOR moves bytes within each group of four: 1 exchanges neighbours, 3 reverses all four and
  // 2 exchanges the halves.
  for (uint32_t b = 0; b < size; ++b) out[b ^ kFlip[byteOrder]] = std::byte{element[b]};
  return widths.count;
}

uint32_t PackColour(const std::array<float, 4>& colour, std::array<uint32_t, 4>& out, uint32_t format, NumericType type,
                    uint32_t byteOrder, bool swapWords) {
  const Widths& widths = Row(kConvertWidths, format);
  std::array<uint32_t, 4> converted{};
  for (uint32_t i = 0; i < widths.count; ++i) converted[i] = ConvertComponent(colour[i], widths.bits[i], type);
  uint32_t packable = PackableElementBytes(format);
  std::array<std::byte, 16> bytes{};
  if (packable != 0) PackComponents(converted, format, byteOrder, bytes);
  if (packable == 1 || packable == 2 || packable == 4 || packable == 8) {
    for (uint32_t b = packable; b < bytes.size(); ++b) bytes[b] = bytes[b % packable];
  }
  for (uint32_t w = 0; w < 4; ++w) {
    out[w] = 0;
    for (uint32_t b = 0; b < 4; ++b) out[w] |= std::to_integer<uint32_t>(bytes[4 * w + b]) << (8 * b);
  }
  if (swapWords) {
    uint32_t swapClass = Row(kSwapClass, format);
    // Elements of up to 8 bytes have been repeated by now, so the words exchanged here are equal;
    // only a 16-byte element, format 38, changes.
    if (swapClass == 1 || swapClass == 2) std::swap(out[swapClass - 1], out[3]);
    if (swapClass == 3 || swapClass == 4) std::swap(out[0], out[2]);
  }
  return packable;
}

// The codes that values at or beyond 8 and -8 saturate to: the largest and the most negative mantissa at scale 0.
constexpr uint32_t kLargestExponentMantissa = 0x07FFFFFE;
// This is -8 * 2^24 in 28 bits. Positive 8 would need the same pattern, so the upper limit has to
// stay below it.
constexpr uint32_t kSmallestExponentMantissa = 0x08000000;

uint32_t ExponentMantissa(float x) {
  if (x >= 8.0f) return kLargestExponentMantissa;
  if (x <= -8.0f) return kSmallestExponentMantissa;
  // The exponent field of a NaN, 255, would give a negative scale, so it is replaced before the
  // field is read.
  if (std::isnan(x)) x = 0.0f;
  int32_t exponent = static_cast<int32_t>(std::bit_cast<uint32_t>(x) >> 23 & 0xFF);
  // Below 8 the exponent field is at most 129, so the scale stays within 0 to 15. Under 2^-13
  // (field 114) it is held at 15 and the mantissa shrinks instead; 0 therefore encodes as
  // 0xF0000000.
  int32_t scale = exponent >= 114 ? 129 - exponent : 15;
  auto mantissa = static_cast<int64_t>(std::ldexp(static_cast<double>(x), scale + 25));
  // The mantissa was scaled one bit too far, and adding 1 before the shift rounds that bit away.
  // For 1.0 the scale is 2, 2^27 becomes 2^26, and the result is 0x24000000. The mask keeps a
  // negative mantissa's sign bits out of the scale: -1.0 gives 0x2C000000.
  auto rounded = static_cast<uint32_t>((mantissa + 1) >> 1) & 0x0FFFFFFFu;
  return (static_cast<uint32_t>(scale) << 28) + rounded;
}

}  // namespace zrv::gl::link
