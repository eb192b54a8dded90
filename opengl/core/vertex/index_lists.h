// Index lists of the three GL types: walking them, finding their range and rebasing them for the hardware.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace zrv::gl {

struct GlContext;

constexpr bool IsIndexType(GLenum type) {
  return type == GL_UNSIGNED_BYTE || type == GL_UNSIGNED_SHORT || type == GL_UNSIGNED_INT;
}

struct IndexList {
  // Calls visit(std::span<const Index>) with the list's own type.
  template <typename Visitor>
  decltype(auto) Visit(Visitor visit) const {
    if (type == GL_UNSIGNED_BYTE) return visit(std::span(static_cast<const GLubyte*>(indices), count));
    if (type == GL_UNSIGNED_SHORT) return visit(std::span(static_cast<const GLushort*>(indices), count));
    return visit(std::span(static_cast<const GLuint*>(indices), count));
  }

  GLenum type;  // an index type
  const void* indices;
  size_t count;
};

struct IndexRange {
  uint32_t minimum = 0;
  uint64_t span = 0;  // maximum - minimum + 1; 0 for an empty list
};

IndexRange CoreIndexRangeOf(const IndexList& list);

// Write each index less `base`, and answer the word after the last one written. The first packs two to a word, low half
// first; an odd last index has a word to itself.
uint32_t* CorePackIndices(uint32_t* destination, const IndexList& list, uint32_t base);
uint32_t* CoreCopyIndices32(uint32_t* destination, const IndexList& list, uint32_t base);

}  // namespace zrv::gl
