// Reading rectangles of the read drawable into memory.
#pragma once

#include "opengl/texture/span/image_descriptor.h"

namespace zrv::gl {

// The ReadPixelsProc: glReadPixels once its arguments are known to be good.
void PixGenericReadPixels(GlContext& ctx, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                          void* pixels);

// Makes a rectangle of the read buffer the descriptor's source. PixPrepareReadDrawable comes first; the caller then
// describes the destination, and calls PixClipReadRect, PixComputeImageStart and PixCopyFramebufferToImage.
void PixSetupCopyTexSpans(const GlContext& ctx, ImageDescriptor& descriptor, GLint x, GLint y, GLsizei width,
                          GLsizei height);

// Reads depth for a destination of GL_DEPTH_COMPONENT, else colour. It waits for the engine and brackets its access to
// the buffer itself; the software pipeline's state must be valid.
void PixCopyFramebufferToImage(GlContext& ctx, ImageDescriptor& descriptor);

}  // namespace zrv::gl
