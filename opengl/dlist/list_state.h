// The display-list state of a context.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct ListState {
  GLuint listBase = 0;
};

}  // namespace zrv::gl
