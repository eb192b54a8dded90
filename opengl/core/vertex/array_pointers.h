// Giving an array its source, which the pointer commands and the array-object commands have in common.
#pragma once

#include <GL/gl.h>

#include "opengl/state/client_arrays.h"

namespace zrv::gl {

struct VariantArray;

struct ArrayLayout {
  GLint size;
  GLenum type;
  GLsizei stride;
};

// The first checks of all these commands. False with the error recorded.
[[nodiscard]] bool CoreCheckStrideAndTypeRange(const ArrayLayout& layout);

// `array` is GL_VERTEX_ARRAY or one of its like, of the client's active stream or unit. Answers false, with the error
// recorded and nothing changed, for another name or for a size or type that the array cannot have.
bool CoreSetArray(GlContext& ctx, GLenum array, const ArrayLayout& layout, const ArrayLocation& location);

// Null for a name that is no array's.
const ArrayLocation* CoreFindArray(const GlContext& ctx, GLenum array);

// The source of a generic attribute, but for its location. The layout has a component type and a size of 1 to 4.
ArraySource CoreDescribeVariantArray(const ArrayLayout& layout, bool normalized);

// Replaces the source, and moves the array's reference from the old object buffer to the new.
void CoreReplaceArraySource(GlContext& ctx, ArraySource& array, ArraySource source, const ArrayLocation& location);

// The same for a variant, and for the slot that its array has in this context.
void CoreSetVariantSource(GlContext& ctx, VariantArray& variant, const ArraySource& source,
                          const ArrayLocation& location);

}  // namespace zrv::gl
