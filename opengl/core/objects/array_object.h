// A place in an object buffer that an array is about to be bound to.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include "opengl/state/client_arrays.h"

namespace zrv::gl {

// Holds the buffer for its scope, so that no lock need be held while the array changes.
class [[nodiscard]] BufferPlace {
 public:
  // Tests false, with GL_INVALID_VALUE recorded, when there is no such buffer or the offset lies beyond it.
  BufferPlace(GlContext& ctx, GLuint buffer, GLuint offset);
  BufferPlace(const BufferPlace&) = delete;
  BufferPlace& operator=(const BufferPlace&) = delete;
  ~BufferPlace();

  explicit operator bool() const { return valid_; }
  const ArrayLocation& Location() const { return location_; }

 private:
  GlContext& ctx_;
  ArrayLocation location_;
  bool valid_ = false;
};

constexpr bool IsArrayObjectProperty(GLenum property) {
  return property == GL_ARRAY_OBJECT_BUFFER_ZRV || property == GL_ARRAY_OBJECT_OFFSET_ZRV;
}

// 0 for an array in client memory.
GLuint CoreArrayObjectProperty(const ArrayLocation& array, GLenum property);

}  // namespace zrv::gl
