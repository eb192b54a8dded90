// The generic attributes of vertex programs. Each one above 0 is carried by a variant of the shading front end.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>

namespace zrv::gl {

inline constexpr uint32_t kGenericAttributeSlots = 32;

struct GlContext;
struct VariantArray;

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
