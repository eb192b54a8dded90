/*
 * Supplies small vector routines: scaling, normalising with a fast reciprocal square root,
 * sphere-map coordinates and an integer logarithm. The sphere map normalises through the context's
 * procedure slot and not by a direct call, so it uses whichever routine is installed there.
 */
#include "opengl/core/transform/vector_math.h"

#include <bit>
#include <cmath>

#include "opengl/context/context.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_proc_slots.h"

namespace zrv::gl {
namespace {

// Halving the exponent field gives a first estimate; the polynomial is two Newton steps folded into one.
float ReciprocalSquareRoot(float value) {
  // Needs a positive value. For 4 the estimate is about 0.483 and the residual about 0.934, and
  // the polynomial brings the result to about 0.5.
  constexpr uint32_t kEstimateBias = 0x5F375A00;
  const float estimate = std::bit_cast<float>(kEstimateBias - (std::bit_cast<uint32_t>(value) >> 1));
  const float residual = value * estimate * estimate;
  const float step = 3.0f - residual;
  return estimate * step * (12.0f - residual * step * step) / 16.0f;
}

}  // namespace

void CoreScaleVector3(float* result, const float* vector, float factor) {
  for (size_t axis : {kX, kY, kZ}) result[axis] = vector[axis] * factor;
}

void CoreNormalizeFpu(float* result, const float* vector) {
  const float lengthSquared = Dot3(vector, vector);
  if (lengthSquared <= 0.0f) {
    result[kX] = result[kY] = result[kZ] = 0.0f;
  } else {
    // A vector already of unit length is copied exactly, without the small error of the
    // approximation.
    CoreScaleVector3(result, vector, lengthSquared == 1.0f ? 1.0f : ReciprocalSquareRoot(lengthSquared));
  }
}

void CoreComputeSphereMapCoords(GlContext& ctx, const SwVertex& vertex, Vec2& result) {
  Vec3 reflected;
  ctx.vertexProcs->NormalizeVector3(reflected.data(), vertex.eye.data());
  // Reflects the eye direction about the normal, which is used as it comes and so must have unit
  // length.
  const float twiceAlongNormal = 2.0f * Dot3(reflected.data(), vertex.normal.data());
  for (size_t axis : {kX, kY, kZ}) reflected[axis] -= twiceAlongNormal * vertex.normal[axis];

  reflected[kZ] += 1.0f;
  const float lengthSquared = Dot3(reflected.data(), reflected.data());
  // An eye direction of (0, 0, -1) with normal (0, 0, 1) reflects to (0, 0, 1); z becomes 2, the
  // scale 0.25, and s and t 0.5. A reflection of (0, 0, -1) leaves length 0, and the zero scale
  // gives the centre too.
  const float scale = lengthSquared == 0.0f ? 0.0f : 0.5f / std::sqrt(lengthSquared);
  result = {reflected[kX] * scale + 0.5f, reflected[kY] * scale + 0.5f};
}

// Setting the low bit turns 0 into 1 and changes no other result: 5 has a bit width of 3 and gives
// 2.
uint32_t CoreFloorLog2(uint32_t value) { return std::bit_width(value | 1) - 1; }

}  // namespace zrv::gl
