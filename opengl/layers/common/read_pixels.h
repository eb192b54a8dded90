// glReadPixels by the engine, which copies the colour buffer into memory that the processor reads quickly.
#pragma once

#include <GL/gl.h>

#include <optional>

#include "opengl/base/surface_description.h"
#include "opengl/base/vector.h"

namespace zrv::gl {

struct GlContext;

// A rectangle of the read buffer as the source of a copy with kCopyFlipRows, which delivers its rows in GL's order.
// Nothing when the engine cannot read it, or not all of it.
std::optional<SurfaceDescription> HwDescribeReadSource(const GlContext& ctx, const WindowRect& rect);
// The same rectangle in the buffer's rows as they lie in memory, from the top of the window in a y-inverted buffer and
// from its bottom in one that is not, as a pbuffer that is drawn as a texture lies.
std::optional<SurfaceDescription> HwDescribeReadRows(const GlContext& ctx, const WindowRect& rect);

// For the ReadPixels slot. The second never lets the engine write into the application's memory, and declines GL_RGB.
bool G1ReadPixels(GlContext& ctx, int x, int y, int width, int height, GLenum format, GLenum type, void* pixels);
bool G1ReadPixelsRgba(GlContext& ctx, int x, int y, int width, int height, GLenum format, GLenum type, void* pixels);

// The second generation's reading when the driver leaves the pixel paths to the layer: the engine copies only from a
// 32-bit buffer, which needs no conversion on the way.
bool G2ReadPixelsGeneric(GlContext& ctx, int x, int y, int width, int height, GLenum format, GLenum type, void* pixels);
// Its two forms when the driver's options give the pixel paths to the first generation's procedures, also from 32-bit
// buffers only: the first may let the engine write into the application's memory; the second never does, and declines
// GL_RGB.
bool G2ReadPixels(GlContext& ctx, int x, int y, int width, int height, GLenum format, GLenum type, void* pixels);
bool G2ReadPixelsRgba(GlContext& ctx, int x, int y, int width, int height, GLenum format, GLenum type, void* pixels);

// Their steps, for a source from HwDescribeReadSource and unsigned bytes. A 32-bit source is copied, any other drawn.
// Straight into the application's memory, for GL_RGBA and GL_BGRA:
bool G1ReadPixelsRgba32(GlContext& ctx, const SurfaceDescription& source, GLenum format, void* pixels);
bool G1ReadPixelsPinned(GlContext& ctx, const SurfaceDescription& source, GLenum format, void* pixels);
// Through a temporary surface, for GL_RGB too:
bool G1ReadPixelsViaBlit(GlContext& ctx, const SurfaceDescription& source, GLenum format, void* pixels);
bool G1ReadPixelsViaSurfaceCopy(GlContext& ctx, const SurfaceDescription& source, GLenum format, void* pixels);

}  // namespace zrv::gl
