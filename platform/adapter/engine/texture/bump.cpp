/*
 * Unpacks the two bump words into the rows of a float matrix and multiplies a pair of offsets by
 * it.
 */
#include "platform/adapter/engine/texture/bump.h"

#include <cmath>

#include "platform/adapter/engine/texture/registers.h"

namespace sim::texture {
namespace {

constexpr int kMantissaBits = 9;  // Below the binary point, for an exponent of 0.
constexpr uint32_t kExponentSign = 0x10;

// With exponent 0 a mantissa of 512 gives 512 / 2^9 = 1.0.
float Scaled(uint32_t mantissa, bool negative, int exponent) {
  const float magnitude = std::ldexp(static_cast<float>(mantissa), exponent - kMantissaBits);
  return negative ? -magnitude : magnitude;
}

}  // namespace

std::array<float, 2> UnpackBumpPair(uint32_t word) {
  using namespace bump_pair;
  // Sign-extends the five-bit exponent: flipping bit 4 and taking 16 away turns 0x1F into 15 - 16
  // = -1 and 0x0F into 31 - 16 = 15.
  const auto exponent =
      static_cast<int>(Bits(word, kExponentHigh, kExponentLow) ^ kExponentSign) - static_cast<int>(kExponentSign);
  return {Scaled(Bits(word, kFirstHigh, kFirstLow), Bit(word, kFirstNegative), exponent),
          Scaled(Bits(word, kSecondHigh, kSecondLow), Bit(word, kSecondNegative), exponent)};
}

BumpMatrix BumpMatrix::FromWords(uint32_t first, uint32_t second) {
  return {UnpackBumpPair(first), UnpackBumpPair(second)};
}

std::array<float, 2> BumpMatrix::Turn(float du, float dv) const {
  return {first[0] * du + first[1] * dv, second[0] * du + second[1] * dv};
}

}  // namespace sim::texture
