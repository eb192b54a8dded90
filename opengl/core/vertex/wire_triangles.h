// The triangle record of the wire-frame mesh draw, and the check of its arguments that every road makes alike.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <span>

namespace zrv::gl {

struct WireTriangle {
  static constexpr uint32_t kHidden = 0x8;

  std::array<GLint, 3> corners;
  uint32_t flags;  // Bit k: the edge from corner k is drawn.
};
static_assert(sizeof(WireTriangle) == 16);

// The vertex count travels in the argument that the command has for it.
inline intptr_t WireVertexCount(const void* vertexCount) {
  return static_cast<intptr_t>(reinterpret_cast<uintptr_t>(vertexCount));
}

// GL_INVALID_VALUE for a negative count, a missing list, no vertices, or a corner that names none of them; the
// triangles are read only once the rest has passed.
inline GLenum CheckWireTriangles(GLsizei count, const void* triangles, const void* vertexCount,
                                 const GLfloat* positions) {
  const intptr_t vertices = WireVertexCount(vertexCount);
  if (count < 0 || triangles == nullptr || positions == nullptr || vertices <= 0) return GL_INVALID_VALUE;
  for (const WireTriangle& triangle : std::span(static_cast<const WireTriangle*>(triangles), size_t(count))) {
    for (const GLint corner : triangle.corners) {
      if (corner < 0 || corner >= vertices) return GL_INVALID_VALUE;
    }
  }
  return GL_NO_ERROR;
}

}  // namespace zrv::gl
