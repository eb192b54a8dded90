// The formats and types in which the pixel path meets an image: the GL's, and a few that only texels have.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

namespace zrv::gl {

// A colour component, which travels as red, and alpha.
inline constexpr GLenum kFormatRedAlpha = 1;

// All of them 16-bit words. The packed ones unpack to red, green, blue and, where they have it, alpha.
inline constexpr GLenum kTypeRgb565 = 0;
inline constexpr GLenum kTypeXrgb1555 = 1;
inline constexpr GLenum kTypeArgb1555 = 2;
inline constexpr GLenum kTypeArgb4444 = 3;
inline constexpr GLenum kTypeHalf = 5;

constexpr bool IsIndexFormat(GLenum format) { return format == GL_COLOR_INDEX || format == GL_STENCIL_INDEX; }
constexpr bool IsFloatType(GLenum type) { return type == GL_FLOAT || type == kTypeHalf; }

// How many components one element of a packed type holds; 0 for any other type.
int32_t PixPackedFieldCount(GLenum type);

// Elements in a pixel, which is 1 for a packed type.
int32_t PixComponentCount(GLenum format, GLenum type);

// Bytes in an element; 1 for GL_BITMAP, and 0 for an unknown type.
int32_t PixTypeSize(GLenum type);

}  // namespace zrv::gl
