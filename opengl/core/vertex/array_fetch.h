// Filling software vertices from the arrays, or from the current values where an array is disabled.
#pragma once

#include <algorithm>

#include "opengl/core/vertex/conversion.h"
#include "opengl/state/client_arrays.h"
#include "opengl/state/component_types.h"

namespace zrv::gl {

using FetchTable = ByTypeAndSize<ArrayFetchProc>;

extern const FetchTable kCoordinateFetchers;  // four floats by the plain rule
extern const FetchTable kComponentFetchers;   // as many floats as components, normalised: normals, fog and weights
extern const FetchTable kColorFetchers;
extern const FetchTable kNormalizedVariantFetchers;

// Unlike other attributes, a normalised variant is kept to [-1, 1] when it is given as floats.
template <Conversion kRule, typename T, int32_t kSize>
Vec4 ConvertVariant(const std::byte* element) {
  Vec4 value = ConvertVector<kRule, kSize>(LoadElement<T, kSize>(element).data());
  if constexpr (kRule == Conversion::kNormalized && std::is_floating_point_v<T>) {
    for (float& component : value) component = std::clamp(component, -1.0f, 1.0f);
  }
  return value;
}

// Null for a slot that has no current value.
ArrayFetchProc CoreCurrentValueProc(const GlContext& ctx, uint32_t slot);

// Range procedures.
void CoreFillAttributeRange(GlContext& ctx, const ArrayRecord& array, SwVertex* vertices, int32_t first, int32_t count);
void CoreFillPositionRange(GlContext& ctx, const ArrayRecord& array, SwVertex* vertices, int32_t first, int32_t count);
void CoreFillWeightRange(GlContext& ctx, const ArrayRecord& array, SwVertex* vertices, int32_t first, int32_t count);

// Range emitters. The last two take a position, a colour and one or two units' coordinates in their fast formats.
void CoreFillActiveArrays(GlContext& ctx, int32_t firstVertex, int32_t firstElement, int32_t count);
void CoreFillOneUnitLayout(GlContext& ctx, int32_t firstVertex, int32_t firstElement, int32_t count);
void CoreFillTwoUnitLayout(GlContext& ctx, int32_t firstVertex, int32_t firstElement, int32_t count);

}  // namespace zrv::gl
