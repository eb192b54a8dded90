// Drawing and copying rectangles of pixels, once the commands' arguments are known to be good.
#pragma once

#include "opengl/texture/span/image_descriptor.h"

namespace zrv::gl {

// The DrawPixelsProc and the CopyPixelsProc. Each offers the work to the layer first.
void PixGenericDrawPixels(GlContext& ctx, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels,
                          bool packed);
void PixGenericCopyPixels(GlContext& ctx, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format);

// Draws with the processor what PixSetupDrawSpans and PixLoadUnpackState have described.
void PixDrawPixelsSpans(GlContext& ctx, ImageDescriptor& descriptor);

// Has the layer leave the colour buffers, their samples and caches, and the textures as the processor expects them.
void PixPrepareForFragments(GlContext& ctx);

}  // namespace zrv::gl
