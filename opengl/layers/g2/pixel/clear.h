// The second generation's clears of depth and stencil, in one rectangle or by the tile status, the colour clear in the
// same rectangle, and the rectangle that hands the depth buffer to the processor.
#pragma once

#include <GL/gl.h>

#include <cstddef>

namespace zrv::gl {

struct Drawable;
struct DrawableBuffer;
struct GlContext;

// The Clear slot: the depth and stencil bits of the mask.
void G2Clear(GlContext& ctx, GLbitfield mask);
// The ClearWithQuad slot: the colour with the depth and stencil of the mask, in one rectangle.
void G2ClearWithQuad(GlContext& ctx, GLbitfield mask);
// The DrawScreenQuad slot: the engine writes its compressed depth back where the processor can read it, and the
// stream is flushed. The rectangle is in window coordinates, from the bottom.
void G2DrawScreenQuad(GlContext& ctx, int x, int y, int width, int height);
// The InvalidateFastDepthClear slot: the next depth clear does not trust the tile status.
void G2InvalidateFastDepthClear(GlContext& ctx);
// The SetColorOffsetOneShot slot: flushes the depth cache at the buffer, in a stream of its own.
bool G2SetColorOffsetOneShot(Drawable& drawable, const DrawableBuffer& buffer);
// The GetDepthAddress and GetStencilAddress slots, in device coordinates.
std::byte* G2GetDepthAddress(GlContext& ctx, const DrawableBuffer& buffer, int x, int y);

}  // namespace zrv::gl
