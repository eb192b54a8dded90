// The array that feeds a vertex shader's variant, as the attribute-array commands set it.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <optional>

#include "opengl/state/array_source.h"

namespace zrv::gl {

struct ClientArrayState;

// The part of a variant that the attribute-array commands work on. Its owner drops the array's object buffer.
struct VariantArray {
  // Contexts share the variant, but each enables its array by itself: this is its bit of their EnabledGenericArrays.
  std::optional<uint32_t> SlotIn(const ClientArrayState& arrays) const;

  GLuint variantId = 0;
  ArraySource source;
  bool hasArrayObject = false;
  const float* currentValue = nullptr;  // four floats
};

}  // namespace zrv::gl
