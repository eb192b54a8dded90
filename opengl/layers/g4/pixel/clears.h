// The fourth generation's clears and buffer fills: the fill set's targets and masks from the context's state, and its
// solid-fill quad over the box cleared.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace zrv::gl {

struct Drawable;
struct DrawableBuffer;
struct GlContext;
struct Rect;

void G4FillBufferRect(GlContext& ctx, DrawableBuffer& buffer, Drawable& drawable, const Rect& rect, uint32_t value);
void G4Clear(GlContext& ctx, GLbitfield mask);
void G4ClearWithQuad(GlContext& ctx, GLbitfield mask);

}  // namespace zrv::gl
