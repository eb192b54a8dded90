// Defining whole level images.
#pragma once

#include "opengl/texture/image/checks.h"

namespace zrv::gl {

// For display lists, whose pixels are tightly packed.
void TexImage1DFromList(GlContext& ctx, GLenum target, GLint level, GLint internalFormat, GLsizei width, GLint border,
                        GLenum format, GLenum type, const void* pixels);
void TexImage2DFromList(GlContext& ctx, GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                        GLint border, GLenum format, GLenum type, const void* pixels);
void TexImage3DFromList(GlContext& ctx, GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                        GLsizei depth, GLint border, GLenum format, GLenum type, const void* pixels);

// What comes between the checks and the storage of a new image: answers the application's object with the face
// selected, or null when the image is beyond the limits.
TextureObject* TexBeginNewImage(GlContext& ctx, TextureObject& bound, const ImageArguments& image, GLenum clientType);

// Tells the video copy, the generated mipmaps and the units of a level that has been defined.
void TexFinishNewImage(GlContext& ctx, TextureObject& texture, const ImageArguments& image);

}  // namespace zrv::gl
