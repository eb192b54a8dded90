// glReadPixels on the third generation: the display driver copies a linear colour buffer into the application's
// memory, with the rows in GL's order.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct GlContext;

// For the ReadPixels slot; x and y are window coordinates, rows counted from the bottom. False leaves the read to the
// software path.
bool G3ReadPixelsDirect(GlContext& ctx, int x, int y, int width, int height, GLenum format, GLenum type, void* pixels);
bool G3ReadPixelsThroughDriver(GlContext& ctx, int x, int y, int width, int height, GLenum format, void* pixels);

}  // namespace zrv::gl
