// The arithmetic of positions, normals and clip codes that the vertex pipelines share, on plain vectors. What works on
// a software vertex record is in vertex_math.h.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "opengl/base/vector.h"
#include "opengl/context/context.h"
#include "opengl/state/matrix.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/vertex_flags.h"

namespace zrv::gl {

// The matrix times a position of which only the first kSize components are read; z is then 0 and w is 1.
template <uint32_t kSize>
inline Vec4 TransformPoint(const MatrixElements& m, const Vec4& point) {
  Vec4 result;
  for (size_t row = 0; row < 4; ++row) {
    float sum = m[row] * point[kX] + m[4 + row] * point[kY];
    if constexpr (kSize >= 3) sum += m[8 + row] * point[kZ];
    result[row] = sum + (kSize == 4 ? m[12 + row] * point[kW] : m[12 + row]);
  }
  return result;
}

inline void AddScaled(Vec4& sum, const Vec4& term, float factor) {
  for (size_t axis = 0; axis < 4; ++axis) sum[axis] += factor * term[axis];
}

// A distance that is not a number counts as outside, which keeps such a vertex away from the rasterisers.
inline uint32_t CodeIfOutside(float distance, uint32_t code) { return distance >= 0.0f ? 0 : code; }

inline uint32_t FrustumCodes(const Vec4& clip) {
  const auto [x, y, z, w] = clip;
  return CodeIfOutside(w + x, SW_CLIP_LEFT) | CodeIfOutside(w - x, SW_CLIP_RIGHT) |
         CodeIfOutside(w + y, SW_CLIP_BOTTOM) | CodeIfOutside(w - y, SW_CLIP_TOP) | CodeIfOutside(w + z, SW_CLIP_NEAR) |
         CodeIfOutside(w - z, SW_CLIP_FAR);
}

inline uint32_t UserPlaneCodes(const GlContext& ctx, const Vec4& eye) {
  uint32_t codes = 0;
  for (uint32_t planes = ctx.transformEnables->ClipPlaneEnables; planes != 0; planes &= planes - 1) {
    const int plane = std::countr_zero(planes);
    codes |= CodeIfOutside(Dot4(eye, ctx.transform->EyeClipPlanes[plane]), SW_CLIP_USER0 << plane);
  }
  return codes;
}

enum class NormalMode { kPlain, kRescale, kNormalize };

// A normal is the plane through its vertex. Only a modelview that is not affine feels the plane's constant.
inline Vec4 NormalToEyeSpace(const MatrixRecord& inverse, Vec4 normal, const Vec4& position) {
  const bool affine = inverse.type != MATRIX_TYPE_GENERAL || position[kW] == 0.0f;
  normal[kW] = affine ? 0.0f : -Dot3(normal, position) / position[kW];
  return TransformPoint<4>(inverse.m, normal);
}

}  // namespace zrv::gl
