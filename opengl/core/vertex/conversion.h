// The two rules by which every attribute command and array turns its components into floats.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "opengl/base/vector.h"

namespace zrv::gl {

enum class Conversion {
  kPlain,       // the value itself
  kNormalized,  // an integer type's range becomes [0, 1] or [-1, 1]
};

// 1 / (2^bits - 1) in single precision. The 32-bit step is four units too large, so that the extremes reach 1.
template <typename T>
inline constexpr double kNormalizeStep = std::bit_cast<float>(sizeof(T) == 1   ? 0x3B808081u
                                                              : sizeof(T) == 2 ? 0x37800080u
                                                                               : 0x2F800004u);

template <typename T>
constexpr double NormalizeWide(T value) {
  if constexpr (std::is_floating_point_v<T>) {
    return value;
  } else if constexpr (std::is_signed_v<T>) {
    return value * (2 * kNormalizeStep<T>)+kNormalizeStep<T>;
  } else {
    return value * kNormalizeStep<T>;
  }
}

template <Conversion kRule, typename T>
constexpr float ConvertComponent(T value) {
  if constexpr (kRule == Conversion::kPlain || std::is_floating_point_v<T>) {
    return static_cast<float>(value);
  } else if constexpr (std::is_unsigned_v<T> && sizeof(T) < sizeof(float)) {
    return value * static_cast<float>(kNormalizeStep<T>);  // both factors are exact, so this too rounds once
  } else {
    return static_cast<float>(NormalizeWide(value));
  }
}

// Missing components are 0, and 1 for the fourth.
template <Conversion kRule, size_t kCount, typename T>
constexpr Vec4 ConvertVector(const T* v) {
  return {ConvertComponent<kRule>(v[kX]), kCount > kY ? ConvertComponent<kRule>(v[kY]) : 0.0f,
          kCount > kZ ? ConvertComponent<kRule>(v[kZ]) : 0.0f, kCount > kW ? ConvertComponent<kRule>(v[kW]) : 1.0f};
}

template <size_t kCount, typename T>
constexpr Vec4 PlainVector(const T* v) {
  return ConvertVector<Conversion::kPlain, kCount>(v);
}

template <size_t kCount, typename T>
constexpr Vec4 NormalizedVector(const T* v) {
  return ConvertVector<Conversion::kNormalized, kCount>(v);
}

template <typename T>
constexpr Vec3 NormalVector(const T* v) {
  constexpr auto convert = ConvertComponent<Conversion::kNormalized, T>;
  return {convert(v[kX]), convert(v[kY]), convert(v[kZ])};
}

}  // namespace zrv::gl
