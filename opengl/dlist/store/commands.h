// The immediate entries that a hardware layer wraps.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

void DlCallListImmediate(GLuint list);
void DlCallListsImmediate(GLsizei n, GLenum type, const void* lists);

}  // namespace zrv::gl
