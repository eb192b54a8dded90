// The handles of a context's memory objects.
#pragma once

#include "opengl/core/objects/mem_description.h"

namespace zrv::gl {

struct GlContext;

// The object that a handle belongs to. Null, with GL_INVALID_OPERATION recorded, for a handle that is not in use, and
// between glBegin and glEnd.
const MemObjectDescription* CoreFindMemObject(GlContext& ctx, GLuint handle);

}  // namespace zrv::gl
