// glMaterial as the layers that stage vertices take it: the values are stored and the material group is marked, and
// inside glBegin and glEnd the vertices staged so far keep the material they were given. The checks and conversions
// are shared with the entries that write the material straight into the stream.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <optional>

#include "opengl/core/vertex/conversion.h"

namespace zrv::gl {

struct GlContext;
struct MaterialRecord;

enum class MaterialName { kEmission, kAmbient, kDiffuse, kSpecular, kAmbientAndDiffuse, kShininess, kColorIndexes };

// None for a name that glMaterial does not take.
std::optional<MaterialName> HwMaterialNameOf(GLenum name);
// The material record's parts that a name changes.
uint32_t HwMaterialChangeOf(MaterialName name);
void HwStoreMaterialColor(MaterialRecord& material, MaterialName name, const Color& color);

template <typename T>
Color HwMaterialColorOf(const T* v) {
  const auto component = [](T value) { return ConvertComponent<Conversion::kNormalized>(value); };
  return {component(v[0]), component(v[1]), component(v[2]), component(v[3])};
}

// GL_SHININESS must lie in [0, 128].
inline constexpr float kLargestShininess = 128.0f;

void HwMaterialfv(GLenum face, GLenum name, const GLfloat* values);
void HwMaterialf(GLenum face, GLenum name, GLfloat value);
void HwMaterialiv(GLenum face, GLenum name, const GLint* values);
void HwMateriali(GLenum face, GLenum name, GLint value);

}  // namespace zrv::gl
