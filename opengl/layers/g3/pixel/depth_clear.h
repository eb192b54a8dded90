// The third generation's clears of depth and stencil: the point that covers the clear box, and the fast clear of a
// depth buffer that has tile flags, which marks its tiles as holding the clear value.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace zrv::gl {

struct Drawable;
struct DrawableBuffer;
struct GlContext;

// The Clear slot: the depth and stencil of the mask. The colour buffers are cleared before, by their own procedures.
// A clear of the whole of a depth buffer with tile flags goes through the flags; any other is drawn as one point with
// the internal operations' state.
void G3Clear(GlContext& ctx, GLbitfield mask);

// The InvalidateFastDepthClear slot, for depth that the processor wrote: the coarse depth data no longer describes the
// buffer, so the card stops testing against it until a clear through the flags builds it again.
void G3InvalidateFastDepthClear(GlContext& ctx);

// Clears depth, and stencil with it, through the depth buffer's tile flags (and its coarse depth data when
// `hierarchical`). The rows that the flags do not reach are drawn.
void G3FastClearDepth(GlContext& ctx, bool hierarchical);

// The DrawScreenQuad slot: before the processor reads or writes the depth buffer, the engine writes the compressed
// tiles of the region (GL window coordinates, with a margin) out whole, and the processor waits for it.
void G3DecompressDepthRegion(GlContext& ctx, int x, int y, int width, int height);

// The value that a fast clear leaves in every pixel: the clear depth in the buffer's range, with the clear stencil
// below it, or twice over in a 16-bit buffer.
uint32_t G3DepthClearWord(const GlContext& ctx);

// Sets the tile flags of a new depth buffer to "as in memory", in a command buffer of its own. Answers the kernel's
// error when no command buffer could be had.
uint32_t G3ClearDrawableZMask(Drawable& drawable, const DrawableBuffer& depth);

}  // namespace zrv::gl
