/*
 * Picks a conversion procedure from a table that is filled at compile time. VariantConverterOf
 * indexes it by the symbol's range, its data type and the component type. The chosen Convert then
 * loads that many components of that type and writes one float for each.
 */
#include "opengl/shading/software/convert.h"

#include <algorithm>

#include "opengl/core/vertex/conversion.h"
#include "opengl/shading/vshader/variants.h"
#include "opengl/state/component_types.h"

namespace zrv::gl {
namespace {

template <Conversion kRule, GLenum kDataType, typename T>
void Convert(const GlContext&, const std::byte* source, float* destination) {
  for (T component : LoadElement<T, ComponentCountOf(kDataType)>(source)) {
    if constexpr (kRule == Conversion::kNormalized && std::is_floating_point_v<T>) {
      // Floating-point input can lie outside the normalized range, so 2.5 becomes 1 here; the
      // plain rule skips this step.
      component = std::clamp<T>(component, -1, 1);
    }
    *destination++ = ConvertComponent<kRule>(component);
  }
}

template <Conversion kRule, GLenum kDataType>
constexpr auto ByComponentType() {
  std::array<ArrayFetchProc, kComponentTypes> row{};
  ForEachComponentType([&]<typename T>(T) { row[TypeColumn(kComponentTypeOf<T>)] = Convert<kRule, kDataType, T>; });
  return row;
}

template <Conversion kRule>
constexpr std::array kByDataType{ByComponentType<kRule, GL_SCALAR_EXT>(), ByComponentType<kRule, GL_VECTOR_EXT>(),
                                 ByComponentType<kRule, GL_MATRIX_EXT>()};

constexpr std::array VariantConversionTable{kByDataType<Conversion::kNormalized>, kByDataType<Conversion::kPlain>};

}  // namespace

ArrayFetchProc VariantConverterOf(const VsSymbolType& symbol, GLenum type) {
  // Both tables list their rows in the order of the GL constants, which are consecutive, so
  // reordering either one breaks these subtractions.
  const auto& byDataType = VariantConversionTable[symbol.range - GL_NORMALIZED_RANGE_EXT];
  return byDataType[symbol.dataType - GL_SCALAR_EXT][TypeColumn(type)];
}

}  // namespace zrv::gl
