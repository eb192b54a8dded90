// Slot procedures that the first two generations share and that touch no register.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace zrv::gl {

struct GlContext;
struct ObjectBuffer;
struct PreferredPixelFormat;

PreferredPixelFormat G2GetPreferredPixelFormat(GlContext& ctx, GLenum format, GLenum type);
void G2UpdateObjectBuffer(GlContext& ctx, ObjectBuffer& buffer, const void* source, uint32_t size, uint32_t offset);

}  // namespace zrv::gl
