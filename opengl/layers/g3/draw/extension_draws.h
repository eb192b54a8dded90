// The driver's own draws for modelling programs, on the direct immediate path: elements whose attributes each have
// their own index list, and a triangle list drawn as the edges that its flags show.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct DispatchTable;

void G3DrawElementsQVL(GLenum mode, GLsizei count, const GLuint* vertexIndices, const GLuint* normalIndices,
                       const GLuint* texCoordIndices);
void G3DrawWireTrianglesQVL(GLsizei count, const void* triangles, const void* unused, const GLfloat* vertices);

void G3InstallExtensionDraws(DispatchTable& table);

}  // namespace zrv::gl
