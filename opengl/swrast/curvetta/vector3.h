// Just enough vector algebra to write the patch formulas as they are usually printed.
#pragma once

#include <cmath>

#include "opengl/base/vector.h"

namespace zrv::gl {

struct Vector3 {
  static Vector3 Of(const Vec4& v) { return {v[kX], v[kY], v[kZ]}; }
  Vec4 With(float w) const { return {x, y, z, w}; }

  friend Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vector3 operator*(float factor, Vector3 v) { return {factor * v.x, factor * v.y, factor * v.z}; }
  friend float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

  // A vector without length stays as it is.
  friend Vector3 Normalized(Vector3 v) {
    const float length = std::sqrt(Dot(v, v));
    return length > 0.0f ? (1.0f / length) * v : v;
  }

  float x, y, z;
};

// The shares of a triangle's three corners in a point.
struct Barycentric {
  template <typename T>
  T Mix(const T& v0, const T& v1, const T& v2) const {
    return w0 * v0 + w1 * v1 + w2 * v2;
  }

  Vec4 Mix(const Vec4& v0, const Vec4& v1, const Vec4& v2) const {
    Vec4 result;
    for (size_t i = 0; i < result.size(); ++i) result[i] = Mix(v0[i], v1[i], v2[i]);
    return result;
  }

  float w0, w1, w2;
};

}  // namespace zrv::gl
