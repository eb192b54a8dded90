// Finding lists by name. A context that has its name space to itself remembers the calls of one frame for the next.
#pragma once

#include "opengl/dlist/store/record.h"

namespace zrv::gl {

struct GlContext;

// Null for a name without a list. The caller holds the reader lock.
const DisplayList* DlResolveListName(GlContext& ctx, GLuint name);

// glClear marks the frames.
void DlAdvanceCallListCache(GlContext& ctx);

}  // namespace zrv::gl
