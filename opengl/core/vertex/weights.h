// What every glWeight*vARB entry stores in the current weights, whichever layer installs it.
#pragma once

#include <GL/gl.h>

#include <array>
#include <span>

#include "opengl/base/limits.h"
#include "opengl/core/vertex/conversion.h"

namespace zrv::gl {

struct GlContext;

// False, with GL_INVALID_VALUE recorded, when `size` weights leave no room: more than the vertex units, or all of
// them while the last weight is implied by GL_WEIGHT_SUM_UNITY_ARB.
bool CoreWeightSizeFits(const GlContext& ctx, GLint size);

// Stores the weights and, while GL_WEIGHT_SUM_UNITY_ARB is on, 1 minus the sum of the stored single-precision values
// as the next weight. The size must fit.
void CoreStoreConvertedWeights(GlContext& ctx, std::span<const float> weights);

// Converts as a weight array's components are converted and stores them; false when the size does not fit, after
// which nothing is stored.
template <typename T>
bool CoreStoreWeights(GlContext& ctx, GLint size, const T* v) {
  if (!CoreWeightSizeFits(ctx, size)) return false;
  std::array<float, kVertexUnitSlots> converted{};
  for (GLint unit = 0; unit < size; ++unit) converted[unit] = ConvertComponent<Conversion::kNormalized>(v[unit]);
  CoreStoreConvertedWeights(ctx, std::span<const float>(converted.data(), static_cast<size_t>(size)));
  return true;
}

}  // namespace zrv::gl
