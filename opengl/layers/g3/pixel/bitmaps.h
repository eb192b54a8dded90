// glBitmap on the third generation's card: each set bit of the bitmap becomes a one-pixel point in the raster colour,
// drawn through the context's own fragment state.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct BitmapRecord;
struct GlContext;

// The RasterizeBitmap slot: the bitmap as the client's unpack state lays it out.
void G3RasterizeBitmap(GlContext& ctx, GLsizei width, GLsizei height, float xorig, float yorig, float xmove,
                       float ymove, const GLubyte* bitmap);
// The DrawBitmap slot, for the bitmaps of display lists: their bits are packed, one byte aligned.
void G3DrawBitmap(GlContext& ctx, const BitmapRecord& record, const GLubyte* bits);

}  // namespace zrv::gl
