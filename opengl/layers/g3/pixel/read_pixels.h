// glReadPixels on the third generation: the display driver copies a linear colour buffer into the application's
// memory, with the rows in GL's order, or the 3D engine draws the rectangle there.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct GlContext;

// For the ReadPixels slot; x and y are window coordinates, rows counted from the bottom. False leaves the read to the
// software path.
bool G3ReadPixelsDirect(GlContext& ctx, int x, int y, int width, int height, GLenum format, GLenum type, void* pixels);
bool G3ReadPixelsThroughDriver(GlContext& ctx, int x, int y, int width, int height, GLenum format, void* pixels);
// The engine draws the rectangle into the application's memory, pinned for it, and the read waits for it.
bool G3ReadPixelsThroughEngine(GlContext& ctx, int x, int y, int width, int height, GLenum format, void* pixels);
// For the ReadPixels slot when the display driver's read is not to be used: the engine's read alone.
bool G3ReadPixels(GlContext& ctx, int x, int y, int width, int height, GLenum format, GLenum type, void* pixels);

}  // namespace zrv::gl
