// glDrawArrays and glMultiDrawArraysEXT of the two simplest array formats on the hardware transform path: the
// vertices are copied straight into the packet stream. These are the entries of formats 0 (positions of three floats)
// and 8 (positions and normals of three floats) of the per-format draw tables.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct GlContext;

void G2DrawArraysPosition(GlContext& ctx, GLenum mode, GLint first, GLsizei count);
void G2DrawArraysPositionNormal(GlContext& ctx, GLenum mode, GLint first, GLsizei count);
void G2MultiDrawArraysPosition(GlContext& ctx, GLenum mode, const GLint* firsts, const GLsizei* counts,
                               GLsizei primitives);
void G2MultiDrawArraysPositionNormal(GlContext& ctx, GLenum mode, const GLint* firsts, const GLsizei* counts,
                                     GLsizei primitives);

}  // namespace zrv::gl
