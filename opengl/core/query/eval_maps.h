// Defining evaluator maps, from a command's arguments or from the packed copy that a display list keeps.
#pragma once

#include <GL/gl.h>

#include "opengl/state/eval_state.h"

namespace zrv::gl {

struct GlContext;

// Null for any other target.
EvalMapRecord* CoreFindMap1(GlContext& ctx, GLenum target);
EvalMapRecord* CoreFindMap2(GlContext& ctx, GLenum target);

// For a target of either dimension; -1 for any other.
int32_t IcdGetMapComponentCount(GLenum target);

// One direction of a map, as glMap1 and glMap2 give it.
struct MapAxis {
  float start;
  float end;
  GLint stride;
  GLint order;
};

// The v of a one-dimensional map. With one point the stride is never taken, and is valid for every target.
inline constexpr MapAxis kNoMapAxis{0.0f, 1.0f, 4, 1};

// Gathers the control points into u.order x v.order x components floats.
template <typename T>
void CoreCopyMapPoints(int32_t components, const MapAxis& u, const MapAxis& v, const T* source, float* destination) {
  for (ptrdiff_t i = 0; i < u.order; ++i) {
    for (ptrdiff_t j = 0; j < v.order; ++j) {
      const T* point = source + i * u.stride + j * v.stride;
      for (int32_t c = 0; c < components; ++c) *destination++ = static_cast<float>(point[c]);
    }
  }
}

// As glMap1 and glMap2, with points that CoreCopyMapPoints has packed. The strides are only checked.
void CoreStoreMap1(GlContext& ctx, GLenum target, const MapAxis& u, const float* packed);
void CoreStoreMap2(GlContext& ctx, GLenum target, const MapAxis& u, const MapAxis& v, const float* packed);

}  // namespace zrv::gl
