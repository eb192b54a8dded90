// The GL error of the thread's current context: what glGetError answers next.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

// Records the error in the thread's current context, unless an earlier one has yet to be read.
void IcdSetGlError(GLenum error);

}  // namespace zrv::gl
