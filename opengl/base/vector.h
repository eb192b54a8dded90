// The small value types that all GL state is made of: vectors, colours, rectangles and faces.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zrv::gl {

using Vec2 = std::array<float, 2>;
using Vec3 = std::array<float, 3>;
using Vec4 = std::array<float, 4>;
enum Axis : size_t { kX, kY, kZ, kW };

using Color = std::array<float, 4>;
enum Channel : size_t { kRed, kGreen, kBlue, kAlpha };

// Index of everything that is kept once for each side of a polygon.
enum Face : size_t { kFrontFace, kBackFace };
template <typename T>
using PerFace = std::array<T, 2>;

// A rectangle as GL commands give it: a corner and a size.
struct WindowRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;

  bool operator==(const WindowRect&) const = default;
};

// A rectangle by its edges, in device coordinates (which grow downwards); right and bottom are exclusive.
template <typename T>
struct Bounds {
  T left{};
  T top{};
  T right{};
  T bottom{};

  bool operator==(const Bounds&) const = default;
};

constexpr float Dot3(const float* a, const float* b) { return a[kX] * b[kX] + a[kY] * b[kY] + a[kZ] * b[kZ]; }
constexpr float Dot3(const Vec4& a, const Vec4& b) { return Dot3(a.data(), b.data()); }
constexpr float Dot4(const Vec4& a, const Vec4& b) { return Dot3(a, b) + a[kW] * b[kW]; }

// NaN comes out as 0.
template <typename Float>
constexpr Float ClampToUnit(Float value) {
  return value > 0 ? (value < 1 ? value : 1) : 0;
}

// A mask with one bit for each of the first `count` units, lights or planes.
constexpr uint32_t LowBits(uint32_t count) { return count >= 32 ? ~0u : (1u << count) - 1; }
constexpr bool HasBit(uint32_t mask, size_t index) { return (mask >> index & 1) != 0; }

}  // namespace zrv::gl
