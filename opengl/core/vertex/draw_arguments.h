// The argument checks of the array draws, for their immediate and their compile forms. Each answers the error, if any.
#pragma once

#include "opengl/base/vector.h"
#include "opengl/core/vertex/index_lists.h"
#include "opengl/state/client_arrays.h"

namespace zrv::gl {

// The elements that a range draw promises to keep to; `end` is one of them.
struct ElementBounds {
  GLuint start = 0;
  GLuint end = UINT32_MAX;
};

constexpr GLenum CheckArrayDraw(GLenum mode, GLint first, GLsizei count) {
  if (first < 0 || count < 0) return GL_INVALID_VALUE;
  return mode > GL_POLYGON ? GL_INVALID_ENUM : GL_NO_ERROR;
}

constexpr GLenum CheckIndexedDraw(GLenum mode, GLsizei count, GLenum type, ElementBounds bounds = {}) {
  if (count < 0 || bounds.end < bounds.start) return GL_INVALID_VALUE;
  return mode > GL_POLYGON || !IsIndexType(type) ? GL_INVALID_ENUM : GL_NO_ERROR;
}

// Null while it is disabled.
inline const ArrayRecord* EnabledElementArray(const ClientArrayState& arrays) {
  return HasBit(arrays.EnabledArrays, kElementArray) ? &arrays.ArrayRecords[kElementArray] : nullptr;
}

}  // namespace zrv::gl
