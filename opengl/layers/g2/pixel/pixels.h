// The second generation's pixel rectangles: an image is drawn by unit 0 as one rectangle in window coordinates, at
// the raster position's depth and under the fragment tests that GL applies to its pixels.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct GlContext;
struct ImageDescriptor;
struct SurfaceDescription;

// The DrawPixels slot. False, before anything is drawn, leaves the image to the software path.
bool G2DrawPixels(GlContext& ctx, int width, int height, GLenum format, GLenum type, const void* pixels, bool packed);
// Its form for unsigned bytes of the RGBA family, copied band by band into stream memory.
bool G2DrawPixelsTextured(GlContext& ctx, int width, int height, GLenum format, const void* pixels);
// The DrawPixels slot where the driver's options give the pixel paths to the generic procedures: the image becomes a
// texture that G2DrawTexturedRect draws.
bool G2DrawPixelsThroughSurface(GlContext& ctx, int width, int height, GLenum format, GLenum type, const void* pixels,
                                bool packed);
// The CopyPixels slot: a copy that the fragment pipeline would store unchanged goes to the 2D engine.
bool G2CopyPixels(GlContext& ctx, ImageDescriptor& copy);
// The DrawTexturedRect slot: `image` placed at its raster position and zoom, its texels read from `texture`.
bool G2DrawTexturedRect(GlContext& ctx, ImageDescriptor& image, const SurfaceDescription& texture, int width,
                        int height, int widthLog2, int heightLog2);

}  // namespace zrv::gl
