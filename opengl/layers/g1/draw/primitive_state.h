// The kinds of primitive that the draws set their register bits for.
#pragma once

#include <GL/gl.h>
#include "opengl/state/layer_vertex_slots.h"

namespace zrv::gl {

constexpr bool IsLineMode(GLenum mode) { return mode >= GL_LINES && mode <= GL_LINE_STRIP; }
constexpr bool IsPolygonMode(GLenum mode) { return mode >= GL_TRIANGLES; }

constexpr StippledLineKind StippledKindOf(GLenum lineMode) {
  using enum StippledLineKind;
  return lineMode == GL_LINES ? kLines : lineMode == GL_LINE_LOOP ? kLoop : kStrip;
}

}  // namespace zrv::gl
