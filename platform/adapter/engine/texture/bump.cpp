#include "platform/adapter/engine/texture/bump.h"

#include <cmath>

#include "platform/adapter/engine/texture/registers.h"

namespace sim::texture {
namespace {

constexpr int kMantissaBits = 9;  // Below the binary point, for an exponent of 0.

float Scaled(uint32_t mantissa, bool negative, int exponent) {
  const float magnitude = std::ldexp(static_cast<float>(mantissa), exponent - kMantissaBits);
  return negative ? -magnitude : magnitude;
}

}  // namespace

std::array<float, 2> UnpackBumpPair(uint32_t word) {
  const auto exponent = static_cast<int>(Bits(word, 31, 27) ^ 0x10) - 0x10;
  return {Scaled(Bits(word, 25, 16), Bit(word, 26), exponent), Scaled(Bits(word, 9, 0), Bit(word, 10), exponent)};
}

BumpMatrix BumpMatrix::FromWords(uint32_t first, uint32_t second) {
  return {UnpackBumpPair(first), UnpackBumpPair(second)};
}

std::array<float, 2> BumpMatrix::Turn(float du, float dv) const {
  return {first[0] * du + first[1] * dv, second[0] * du + second[1] * dv};
}

}  // namespace sim::texture
