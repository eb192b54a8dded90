// The array draws that copy float positions, or float positions and normals, straight from the application's arrays
// into the command buffer as whole-vertex packets.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct GlContext;

// The count is already a whole number of primitives. A primitive that an empty buffer cannot hold goes through the
// immediate entries.
void G3DrawArraysPosition(GlContext& ctx, GLenum mode, GLint first, GLsizei count);
void G3DrawArraysPositionNormal(GlContext& ctx, GLenum mode, GLint first, GLsizei count);

// Each (first, count) pair is its own primitive, trimmed to whole primitives; a pair that draws nothing, or that has a
// negative first, is skipped.
void G3MultiDrawArraysPosition(GlContext& ctx, GLenum mode, const GLint* firsts, const GLsizei* counts,
                               GLsizei primitives);
void G3MultiDrawArraysPositionNormal(GlContext& ctx, GLenum mode, const GLint* firsts, const GLsizei* counts,
                                     GLsizei primitives);

}  // namespace zrv::gl
