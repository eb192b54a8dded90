// The answer to a query, and the one conversion of it to the type that the caller asked for.
#pragma once

#include <GL/gl.h>

#include <array>
#include <concepts>
#include <cstdint>
#include <ranges>

#include "common/numeric.h"
#include "opengl/base/vector.h"
#include "opengl/context/gl_error.h"
#include "opengl/core/transform/color.h"

namespace zrv::gl {

// How a value becomes an integer. All other conversions are the same for every class.
enum class ValueClass : uint8_t {
  kRounded,     // to the nearest, halves away from zero
  kTruncated,   // towards zero
  kNormalized,  // [-1, 1] becomes the whole range
};

// A double holds every stored integer and float exactly.
template <typename Result>
Result CoreConvertQueryValue(ValueClass valueClass, double value) {
  if constexpr (std::same_as<Result, GLboolean>) {
    return value != 0;
  } else if constexpr (std::floating_point<Result>) {
    return static_cast<Result>(value);
  } else {
    if (valueClass == ValueClass::kNormalized) return CoreNormalizedToInt(value);
    if (valueClass == ValueClass::kRounded) value += value < 0 ? -0.5 : 0.5;
    return SaturatingCast<GLint>(value);
  }
}

template <typename Result>
void CoreConvertQueryValues(ValueClass valueClass, const std::ranges::range auto& values, Result* destination) {
  for (const double value : values) *destination++ = CoreConvertQueryValue<Result>(valueClass, value);
}

class Answer {
 public:
  // Each part is a number or a range of numbers.
  template <typename... Parts>
  explicit Answer(ValueClass valueClass, const Parts&... parts) : class_(valueClass) {
    (Append(parts), ...);
  }

  template <typename Result>
  void WriteTo(Result* destination) const {
    CoreConvertQueryValues(class_, std::ranges::subrange(elements_.data(), elements_.data() + count_), destination);
  }

 private:
  static constexpr size_t kMaxElements = 16;  // a matrix

  void Append(std::integral auto value) { elements_[count_++] = static_cast<int32_t>(value); }
  void Append(std::floating_point auto value) { elements_[count_++] = static_cast<float>(value); }
  void Append(const std::ranges::range auto& values) {
    for (const auto value : values) Append(value);
  }

  ValueClass class_;
  uint8_t count_ = 0;
  std::array<double, kMaxElements> elements_;
};

inline Answer Value(const auto&... parts) { return Answer(ValueClass::kRounded, parts...); }
inline Answer Truncated(const auto&... parts) { return Answer(ValueClass::kTruncated, parts...); }
inline Answer Normalized(const auto&... parts) { return Answer(ValueClass::kNormalized, parts...); }

// For a colour that is stored multiplied by ColorScale.
inline Answer Unscaled(const GlContext& ctx, const Color& color) {
  Color unscaled;
  CoreUnscaleColor(ctx, unscaled.data(), color);
  return Normalized(unscaled);
}

// These two write nothing.
inline Answer NoAnswer() { return Value(); }
inline Answer Refusal(GLenum error) {
  IcdSetGlError(error);
  return NoAnswer();
}

}  // namespace zrv::gl
