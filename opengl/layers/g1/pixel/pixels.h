// Pixel rectangles and bitmaps by the first generation's engine. What answers false is left to the software path.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace zrv::gl {

struct BitmapRecord;
struct GlContext;
struct ImageDescriptor;
struct SurfaceDescription;

bool G1DrawPixels(GlContext& ctx, int width, int height, GLenum format, GLenum type, const void* pixels, bool packed);
// The texture's first row is the image's first, which GL draws lowest. `width` and `height` are powers of two.
bool G1DrawTexturedRect(GlContext& ctx, ImageDescriptor& image, const SurfaceDescription& texture, int width,
                        int height, int widthLog2, int heightLog2);
bool G1CopyPixels(GlContext& ctx, ImageDescriptor& copy);
// A block of a bitmap, of at most 32 x 32 pixels, drawn through the polygon stipple.
void G1DrawImageRect(GlContext& ctx, float left, float right, float top, float bottom, float z, int rowCount,
                     const uint32_t* rows);
// glAccum's GL_RETURN.
void G1AccumulateRect(GlContext& ctx, float value);

// The bitmap procedures: the engine's tiled rasteriser where it can draw them, the processor's otherwise.
void G1RasterizeBitmap(GlContext& ctx, GLsizei width, GLsizei height, float xOrigin, float yOrigin, float xMove,
                       float yMove, const GLubyte* bitmap);
void G1DrawBitmap(GlContext& ctx, const BitmapRecord& record, const GLubyte* bits);

}  // namespace zrv::gl
