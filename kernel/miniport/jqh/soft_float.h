// The controller library's software floating point. Kernel code may not touch the floating-point unit.
#pragma once

#include <compare>
#include <cstdint>

#include "kernel/miniport/jqh/fixed_point.h"

namespace zrv::mini {

// A two's-complement register field.
struct FixedFormat {
  unsigned bits;
  unsigned fractionBits;
};

// A sign, an exponent e and a 23-bit mantissa m with an explicit leading bit, for m * 2^(e - 128). Operations truncate.
class JqhFloat {
 public:
  constexpr JqhFloat() = default;

  // Literals are converted by the compiler.
  consteval JqhFloat(double value) {
    double magnitude = value < 0 ? -value : value;
    if (magnitude == 0) return;
    int exponent = kBias;
    for (; magnitude < kLeadingBit; --exponent) magnitude *= 2;
    for (; magnitude >= 2 * kLeadingBit; ++exponent) magnitude /= 2;
    bits_ = Pack(value < 0, exponent, static_cast<uint32_t>(magnitude));
  }

  static JqhFloat FromInteger(int64_t value);

  constexpr uint32_t bits() const { return bits_; }

  // The magnitude, with its fraction rounded to the nearest 1/256.
  FixedPoint ToFixedPoint() const;
  // Rounds down, and stops at the ends of the format's range.
  uint32_t ToRegister(FixedFormat format) const;

  JqhFloat operator-() const;
  JqhFloat operator+(JqhFloat other) const;
  JqhFloat operator-(JqhFloat other) const { return *this + -other; }
  JqhFloat operator*(JqhFloat other) const;
  // Zero when either operand is.
  JqhFloat operator/(JqhFloat other) const;

  std::strong_ordering operator<=>(JqhFloat other) const;
  bool operator==(const JqhFloat&) const = default;

 private:
  static constexpr int kBias = 128;
  static constexpr int kMantissaBits = 23;
  static constexpr uint32_t kLeadingBit = 1u << (kMantissaBits - 1);
  static constexpr uint32_t kSign = 1u << 31;

  static constexpr uint32_t Pack(bool negative, int exponent, uint32_t mantissa) {
    return (negative ? kSign : 0) | static_cast<uint32_t>(exponent) << kMantissaBits | mantissa;
  }
  static JqhFloat Normalize(bool negative, int exponent, uint64_t mantissa);

  bool negative() const { return (bits_ & kSign) != 0; }
  int exponent() const { return static_cast<int>((bits_ & ~kSign) >> kMantissaBits); }
  uint32_t mantissa() const { return bits_ & (2 * kLeadingBit - 1); }
  // The magnitude times 2^fractionBits, truncated.
  uint64_t ScaledMagnitude(int fractionBits) const;

  uint32_t bits_ = uint32_t{kBias} << kMantissaBits;
};

}  // namespace zrv::mini
