// Four floats in one register, for the loops that run once for every fragment.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "opengl/base/vector.h"

namespace zrv::gl {

using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));

inline Float4 ToFloat4(const Vec4& value) { return std::bit_cast<Float4>(value); }
inline Vec4 ToVec4(Float4 value) { return std::bit_cast<Vec4>(value); }
inline Float4 Splat(float value) { return Float4{value, value, value, value}; }

// A vector takes no Axis or Channel as its subscript.
inline float Lane(Float4 value, size_t lane) { return value[lane]; }
inline int32_t Lane(Int4 value, size_t lane) { return value[lane]; }
inline Float4 WithAlpha(Float4 color, float alpha) { return Float4{color[0], color[1], color[2], alpha}; }

// These answer their second argument where the first is NaN.
inline Float4 Min(Float4 a, Float4 b) { return a < b ? a : b; }
inline Float4 Max(Float4 a, Float4 b) { return a > b ? a : b; }
inline Float4 ClampTo(Float4 value, Float4 maximum) { return Min(Max(value, Float4{}), maximum); }

// A block of four vectors of four turned about its diagonal: lane n of vector m becomes lane m of vector n.
inline std::array<Float4, 4> Transposed(const std::array<Float4, 4>& rows) {
  const Float4 low01 = __builtin_shufflevector(rows[0], rows[1], 0, 4, 1, 5);
  const Float4 low23 = __builtin_shufflevector(rows[2], rows[3], 0, 4, 1, 5);
  const Float4 high01 = __builtin_shufflevector(rows[0], rows[1], 2, 6, 3, 7);
  const Float4 high23 = __builtin_shufflevector(rows[2], rows[3], 2, 6, 3, 7);
  return {__builtin_shufflevector(low01, low23, 0, 1, 4, 5), __builtin_shufflevector(low01, low23, 2, 3, 6, 7),
          __builtin_shufflevector(high01, high23, 0, 1, 4, 5), __builtin_shufflevector(high01, high23, 2, 3, 6, 7)};
}

}  // namespace zrv::gl
