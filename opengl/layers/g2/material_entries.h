// glMaterial on the second generation's hardware transform path: the material is stored and its registers are
// written at once, so that a change between two vertices lights the vertices after it.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

void G2MaterialfvTcl(GLenum face, GLenum name, const GLfloat* values);
void G2MaterialfTcl(GLenum face, GLenum name, GLfloat value);
void G2MaterialivTcl(GLenum face, GLenum name, const GLint* values);
void G2MaterialiTcl(GLenum face, GLenum name, GLint value);

struct GlContext;

// Writes the whole material of both faces and the specular cut-off, and clears the mark of a direct write.
void G2UpdateMaterialState(GlContext& ctx);

}  // namespace zrv::gl
