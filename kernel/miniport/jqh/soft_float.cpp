#include "kernel/miniport/jqh/soft_float.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace zrv::mini {
namespace {

constexpr int kMaxExponent = 255;

// Two mantissas must lose this many bits between them for their product to fit 32 bits.
constexpr int kProductPreShift = 14;

// Shifts further left than this are of values that every user clamps anyway.
constexpr int kMaxLeftShift = 36;

uint64_t Shifted(uint64_t value, int left) {
  if (left >= 0) return value << std::min(left, kMaxLeftShift);
  return -left < 64 ? value >> -left : 0;
}

}  // namespace

JqhFloat JqhFloat::Normalize(bool negative, int exponent, uint64_t mantissa) {
  JqhFloat result;
  const int excess = static_cast<int>(std::bit_width(mantissa)) - kMantissaBits;
  if (mantissa == 0 || exponent + excess < 0) return result;
  result.bits_ =
      Pack(negative, std::min(exponent + excess, kMaxExponent), static_cast<uint32_t>(Shifted(mantissa, -excess)));
  return result;
}

JqhFloat JqhFloat::FromInteger(int64_t value) {
  const auto word = static_cast<uint64_t>(value);
  return Normalize(value < 0, kBias, value < 0 ? -word : word);
}

uint64_t JqhFloat::ScaledMagnitude(int fractionBits) const {
  return Shifted(mantissa(), exponent() - kBias + fractionBits);
}

FixedPoint JqhFloat::ToFixedPoint() const {
  const uint64_t halfSteps = ScaledMagnitude(std::countr_zero(FixedPoint::kScale) + 1);
  return FixedPoint::FromScaled((halfSteps + 1) / 2);
}

uint32_t JqhFloat::ToRegister(FixedFormat format) const {
  const uint32_t signBit = 1u << (format.bits - 1);
  const JqhFloat offset = negative() ? *this + FromInteger(signBit >> format.fractionBits) : *this;
  if (offset.negative()) return signBit;
  const uint64_t magnitude = offset.ScaledMagnitude(static_cast<int>(format.fractionBits));
  return (negative() ? signBit : 0) | static_cast<uint32_t>(std::min<uint64_t>(magnitude, signBit - 1));
}

JqhFloat JqhFloat::operator-() const { return Normalize(!negative(), exponent(), mantissa()); }

JqhFloat JqhFloat::operator+(JqhFloat other) const {
  if (mantissa() == 0) return other;
  if (other.mantissa() == 0) return *this;
  const int common = std::max(exponent(), other.exponent());
  const auto aligned = [common](JqhFloat value) {
    const auto magnitude = static_cast<int64_t>(Shifted(value.mantissa(), value.exponent() - common));
    return value.negative() ? -magnitude : magnitude;
  };
  const int64_t sum = aligned(*this) + aligned(other);
  return Normalize(sum < 0, common, static_cast<uint64_t>(sum < 0 ? -sum : sum));
}

JqhFloat JqhFloat::operator*(JqhFloat other) const {
  uint32_t a = mantissa();
  uint32_t b = other.mantissa();
  if (a == 0 || b == 0) return {};
  // Trailing zeros go first, since they cost no precision; after them, bits of the longer operand.
  for (int shift = 0; shift < kProductPreShift; ++shift) {
    const bool shiftA = a % 2 == 0 || (b % 2 != 0 && a >= b);
    (shiftA ? a : b) >>= 1;
  }
  return Normalize(negative() != other.negative(), exponent() + other.exponent() - kBias + kProductPreShift, a * b);
}

JqhFloat JqhFloat::operator/(JqhFloat other) const {
  if (other.mantissa() == 0) return {};
  const uint64_t quotient = (uint64_t{mantissa()} << kMantissaBits) / other.mantissa();
  return Normalize(negative() != other.negative(), exponent() - other.exponent() + kBias - kMantissaBits, quotient);
}

std::strong_ordering JqhFloat::operator<=>(JqhFloat other) const {
  // Zero has the exponent of a large number, so it cannot be ordered by its bits.
  const auto key = [](JqhFloat value) {
    const int64_t magnitude = value.mantissa() == 0 ? 0 : value.bits_ & ~kSign;
    return value.negative() ? -magnitude : magnitude;
  };
  return key(*this) <=> key(other);
}

}  // namespace zrv::mini
