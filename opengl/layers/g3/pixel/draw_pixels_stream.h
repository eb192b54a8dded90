// glDrawPixels through the stream buffer: the image goes in sections of at most 2048 columns and batches of rows into
// stream memory, each batch drawn as texture 0 of one strip of four vertices through the pixel shader of its transfer.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct GlContext;

// For the DrawPixels slot unless the options leave pixel draws to the generic procedures. False, before anything is
// written, leaves the image to the software path.
bool G3DrawPixelsDirect(GlContext& ctx, int width, int height, GLenum format, GLenum type, const void* pixels,
                        bool packed);

// The draw itself, for an image of colours or depths. Rows that stream memory could not be had for
// are drawn by the software path, so that every row is drawn once.
bool G3DrawPixelsStream(GlContext& ctx, int width, int height, GLenum format, GLenum type, const void* pixels);

}  // namespace zrv::gl
