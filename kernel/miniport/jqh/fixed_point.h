// The unsigned fixed-point pair in which the miniport counts bandwidth and latency without the floating-point unit.
#pragma once

#include <compare>
#include <cstdint>

namespace zrv::mini {

struct FixedPoint {
  static constexpr uint32_t kScale = 256;

  uint32_t integer = 0;
  uint32_t fraction = 0;  // In 1/256

  static constexpr FixedPoint FromScaled(uint64_t scaled) {
    return {static_cast<uint32_t>(scaled / kScale), static_cast<uint32_t>(scaled % kScale)};
  }
  constexpr uint64_t Scaled() const { return uint64_t{integer} * kScale + fraction; }
  constexpr uint32_t Ceiling() const { return integer + (fraction != 0 ? 1 : 0); }

  friend constexpr auto operator<=>(const FixedPoint&, const FixedPoint&) = default;

  friend constexpr FixedPoint operator+(FixedPoint a, FixedPoint b) { return FromScaled(a.Scaled() + b.Scaled()); }

  // There are no negative values: a subtraction that would give one leaves `a` as it is.
  friend constexpr FixedPoint operator-(FixedPoint a, FixedPoint b) {
    return a.Scaled() < b.Scaled() ? a : FromScaled(a.Scaled() - b.Scaled());
  }

  friend constexpr FixedPoint operator*(FixedPoint a, FixedPoint b) {
    return FromScaled((a.Scaled() * b.Scaled() + kScale / 2) / kScale);
  }

  // A zero divisor, or an operand of more than 24 integer bits, leaves `a` as it is.
  friend constexpr FixedPoint operator/(FixedPoint a, FixedPoint b) {
    constexpr uint32_t kMaxInteger = 0xFFFFFF;
    if (b.Scaled() == 0 || a.integer > kMaxInteger || b.integer > kMaxInteger) return a;
    return FromScaled((a.Scaled() * kScale + b.Scaled() / 2) / b.Scaled());
  }

  constexpr FixedPoint& operator+=(FixedPoint other) { return *this = *this + other; }
  constexpr FixedPoint& operator-=(FixedPoint other) { return *this = *this - other; }
};
static_assert(sizeof(FixedPoint) == 8);

}  // namespace zrv::mini
