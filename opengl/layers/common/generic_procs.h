// Slot procedures that the first two generations share and that touch no register.
#pragma once

#include "opengl/state/layer_procs.h"

namespace zrv::gl {

PreferredPixelFormat G2GetPreferredPixelFormat(GlContext& ctx, GLenum format, GLenum type);
void G2UpdateObjectBuffer(GlContext& ctx, ObjectBuffer& buffer, const void* source, uint32_t size, uint32_t offset);

}  // namespace zrv::gl
