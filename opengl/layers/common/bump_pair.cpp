/*
 * Packs two floats into one word as sign and 9-bit mantissa each, under a shared exponent taken
 * from the larger.
 */
#include "opengl/layers/common/bump_pair.h"

#include <algorithm>
#include <cmath>

#include "common/bit_field.h"
#include "common/numeric.h"

namespace zrv::gl {

uint32_t PackBumpPair(float x, float y) {
  using Exponent = BitField<31, 27, int32_t>;
  using XNegative = Bit<26>;
  using XMantissa = BitField<24, 16>;
  using YNegative = Bit<10>;
  using YMantissa = BitField<8, 0>;
  constexpr int kMantissaBits = 9;
  constexpr int kSmallestExponent = -8;
  constexpr int kLargestExponent = 15;
  // Zero has no exponent of its own, so a fixed one is used with empty mantissas.
  if (x == 0 && y == 0) return Exponent::Encode(1);

  // The larger of the two is a fraction below 1, times two to this power.
  int exponent = 0;
  std::frexp(std::max(std::abs(x), std::abs(y)), &exponent);
  exponent = std::clamp(exponent, kSmallestExponent, kLargestExponent);
  // For 0.5 and -0.25 the exponent is 0 and the mantissas are 256 and 128. Once the exponent is
  // clamped, 40000 would give 625, so it is held at 511.
  const auto mantissa = [&](float value) {
    return std::min(SaturatingCast<uint32_t>(std::ldexp(std::abs(value), kMantissaBits - exponent)), XMantissa::kMax);
  };
  return Exponent::Encode(exponent) | XNegative::Encode(x < 0) | XMantissa::Encode(mantissa(x)) |
         YNegative::Encode(y < 0) | YMantissa::Encode(mantissa(y));
}

}  // namespace zrv::gl
