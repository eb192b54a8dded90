// The average colour of a level. Where those of successive levels agree, the chip may cut trilinear filtering short.
#pragma once

#include <GL/gl.h>

#include <cstddef>

namespace zrv::gl {

struct TextureLevel;

// The ComputeAverageColor of the formats up to TEXEL_DXT5. Packed fields keep their own scale.
void TexAverageStoredImage(TextureLevel& level);

// From a tight image of the level's size in bytes: GL_RGB, GL_BGR, GL_RGBA or GL_BGRA.
void TexAverageClientImage(TextureLevel& level, const std::byte* pixels, GLenum format, bool keepAlpha);

}  // namespace zrv::gl
