// Integer arithmetic that cannot wrap unnoticed, conversions that are defined for every float, and unaligned access.
#pragma once

#include <concepts>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>

namespace zrv {

template <std::integral T>
constexpr T DivideRoundingUp(T value, std::type_identity_t<T> divisor) {
  return value / divisor + (value % divisor > 0);
}

// The alignment is a power of two.
template <std::integral T>
constexpr T AlignDown(T value, std::type_identity_t<T> alignment) {
  return value & ~(alignment - 1);
}

template <std::integral T>
constexpr T AlignUp(T value, std::type_identity_t<T> alignment) {
  return AlignDown<T>(value + (alignment - 1), alignment);
}

// Whether [offset, offset + size) lies inside [0, limit).
constexpr bool RangeFits(uint64_t offset, uint64_t size, uint64_t limit) {
  return offset <= limit && size <= limit - offset;
}

// The product, unless it or a step towards it does not fit a Result.
template <std::integral Result, std::integral... Factors>
constexpr std::optional<Result> CheckedProduct(Factors... factors) {
  Result product = 1;
  if ((__builtin_mul_overflow(product, factors, &product) || ...)) return std::nullopt;
  return product;
}

template <std::integral Result, std::integral... Terms>
constexpr std::optional<Result> CheckedSum(Terms... terms) {
  Result sum = 0;
  if ((__builtin_add_overflow(sum, terms, &sum) || ...)) return std::nullopt;
  return sum;
}

// Rounds towards zero and stops at the ends of Int's range. NaN gives 0.
template <std::integral Int, std::floating_point Float>
constexpr Int SaturatingCast(Float value) {
  using Limits = std::numeric_limits<Int>;
  if (value >= static_cast<Float>(Limits::max())) return Limits::max();
  if (value > static_cast<Float>(Limits::min())) return static_cast<Int>(value);
  return value < 0 ? Limits::min() : 0;
}

template <typename T>
requires std::is_trivially_copyable_v<T> T LoadUnaligned(const void* source) {
  T value;
  std::memcpy(&value, source, sizeof value);
  return value;
}

template <typename T>
requires std::is_trivially_copyable_v<T>
void StoreUnaligned(void* destination, const T& value) { std::memcpy(destination, &value, sizeof value); }

}  // namespace zrv
