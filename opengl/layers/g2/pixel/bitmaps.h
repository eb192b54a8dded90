// The second generation's bitmap procedure.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace zrv::gl {

struct BitmapRecord;
struct GlContext;

// The DrawImageRect slot: `rows` holds the bitmap's rows, the top row first, in a box given in window coordinates.
void G2DrawImageRect(GlContext& ctx, float left, float right, float top, float bottom, float z, int rowCount,
                     const uint32_t* rows);
// The RasterizeBitmap and DrawBitmap slots: the engine's blocks while it can colour the bitmap's fragments, else the
// processor's fragments.
void G2RasterizeBitmap(GlContext& ctx, GLsizei width, GLsizei height, float xOrigin, float yOrigin, float xMove,
                       float yMove, const GLubyte* bitmap);
void G2DrawBitmap(GlContext& ctx, const BitmapRecord& record, const GLubyte* bits);

}  // namespace zrv::gl
