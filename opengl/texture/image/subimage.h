// Changing part of a level image.
#pragma once

#include "opengl/texture/image/checks.h"

namespace zrv::gl {

// For display lists, whose pixels are tightly packed.
void TexSubImage1DFromList(GlContext& ctx, GLenum target, GLint level, GLint x, GLsizei width, GLenum format,
                           GLenum type, const void* pixels);
void TexSubImage2DFromList(GlContext& ctx, GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                           GLenum format, GLenum type, const void* pixels);
void TexSubImage3DFromList(GlContext& ctx, GLenum target, GLint level, GLint x, GLint y, GLint z, GLsizei width,
                           GLsizei height, GLsizei depth, GLenum format, GLenum type, const void* pixels);

// Tells the video copy, the generated mipmaps and the units of a region that has been written.
void TexFinishUpdate(GlContext& ctx, TextureObject& texture, const SubImageArguments& update, TextureRegion stored);

}  // namespace zrv::gl
