// The generic attributes of vertex programs. Each one above 0 is carried by a variant of the shading front end.
#pragma once

#include <GL/gl.h>

#include <array>
#include <bit>
#include <cstdint>
#include <optional>

#include "opengl/state/client_arrays.h"

namespace zrv::gl {

inline constexpr uint32_t kGenericAttributeSlots = 32;

// The part of a variant that the attribute-array commands work on. Its owner drops the array's object buffer.
struct VariantArray {
  // Contexts share the variant, but each enables its array by itself: this is its bit of their EnabledGenericArrays.
  std::optional<uint32_t> SlotIn(const ClientArrayState& arrays) const {
    for (uint32_t slots = arrays.EnabledGenericArrays; slots != 0; slots &= slots - 1) {
      const uint32_t slot = std::countr_zero(slots);
      if (arrays.ArrayRecords[kGenericArray + slot].variantId == variantId) return slot;
    }
    return std::nullopt;
  }

  GLuint variantId = 0;
  ArraySource source;
  bool hasArrayObject = false;
  const float* currentValue = nullptr;  // four floats
};

// Kept by the shading front end.
struct GenericAttributeState {
  GLuint VariantOf(GLuint attribute) const {
    return attribute < VertexAttribVariantMap.size() ? VertexAttribVariantMap[attribute] : 0;
  }

  std::array<GLuint, kGenericAttributeSlots> VertexAttribVariantMap{};  // 0 where an attribute has no variant
  // Null for a symbol that is no variant. Called under the hardware lock when the context shares objects.
  VariantArray* (*FindVariant)(GlContext&, GLuint variant) = nullptr;
};

}  // namespace zrv::gl
