/*
 * Checks a number of vertex weights and stores the weights as current values. When they must sum
 * to one, the last weight is derived from the others, so callers may give one fewer: three where
 * there are four units.
 */
#include "opengl/core/vertex/weights.h"

#include "opengl/base/vertex_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/state/current_state.h"
#include "opengl/state/vertex_enables.h"

namespace zrv::gl {

bool CoreWeightSizeFits(const GlContext& ctx, GLint size) {
  const bool sumsToOne = ctx.vertexEnables->Has(VertexEnable::kWeightSumUnity);
  const GLint limit = static_cast<GLint>(ctx.vertexUnitCounts->MaxVertexUnits) - (sumsToOne ? 1 : 0);
  if (size >= 0 && size <= limit) return true;
  IcdSetGlError(GL_INVALID_VALUE);
  return false;
}

void CoreStoreConvertedWeights(GlContext& ctx, std::span<const float> weights) {
  std::array<float, kVertexUnitSlots>& current = ctx.current->weights;
  float sum = 0.0f;
  for (size_t unit = 0; unit < weights.size(); ++unit) {
    current[unit] = weights[unit];
    sum += weights[unit];
  }
  // Weights 0.2 and 0.3 leave 0.5 for the third. This writes one past those given, so the size
  // must have passed CoreWeightSizeFits.
  if (ctx.vertexEnables->Has(VertexEnable::kWeightSumUnity)) current[weights.size()] = 1.0f - sum;
}

}  // namespace zrv::gl
