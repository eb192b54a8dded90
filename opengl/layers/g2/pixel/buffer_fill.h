// Filling a rectangle of a drawable's buffer with one value through the 3D engine, for clears.
#pragma once

namespace zrv::gl {

struct Drawable;
struct DrawableBuffer;
struct GlContext;
struct Rect;

// The FillBufferRect slot. The rectangle is in window coordinates; the registers that the fill changes are written
// back from the register shadow.
void G2FillBufferRect(GlContext& ctx, DrawableBuffer& buffer, Drawable& drawable, const Rect& rect, uint32_t value);

}  // namespace zrv::gl
