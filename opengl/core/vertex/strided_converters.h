// The converters with which the layers copy array elements into the packed forms that their hardware reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "opengl/state/component_types.h"

namespace zrv::gl {

// Answers the word after the last one written. Bytes take one word an element, 16-bit pairs one word for every two
// components, and floats one word a component.
using StridedConverter = uint32_t* (*)(uint32_t* destination, const void* source, uint32_t count, uint32_t stride);

struct ConverterTable {
  StridedConverter Find(bool normalize, GLenum type, int32_t size) const {
    return (normalize ? normalized : plain).At(type, size);
  }

  ByTypeAndSize<StridedConverter> plain;
  ByTypeAndSize<StridedConverter> normalized;
};

// For generations 1 to 3. The fourth takes its GL_DOUBLE converters from any of them.
const ConverterTable& CoreConverterTable(int generation);

}  // namespace zrv::gl
