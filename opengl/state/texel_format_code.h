// The codes of the formats in which level images are kept in system memory, and the shape of a level's texel fetch,
// which a level's record holds; the formats themselves are in texel_format.h.
#pragma once

#include <cstdint>

#include "opengl/base/vector.h"

namespace zrv::gl {

struct TextureLevel;
struct TextureObject;

// Components are named from the lowest address up, those of a packed word from its highest bit down. X is never read.
enum TexelFormatCode : uint32_t {
  TEXEL_L8,
  TEXEL_A8,
  TEXEL_I8,
  TEXEL_LA8,
  TEXEL_RGB565,
  TEXEL_ARGB4444,
  TEXEL_ARGB1555,
  TEXEL_BGRA8,
  TEXEL_BGRX8,
  TEXEL_RGBA8,
  TEXEL_RGBX8,
  TEXEL_DXT1,
  TEXEL_DXT3,
  TEXEL_DXT5,
  TEXEL_DUDV8,
  TEXEL_DEPTH32,
  TEXEL_DEPTH16,
  TEXEL_BGRA32F,
  TEXEL_BGRX32F,
  TEXEL_RGBA32F,
  TEXEL_RGBX32F,
  TEXEL_L32F,
  TEXEL_A32F,
  TEXEL_I32F,
  TEXEL_LA32F,
  TEXEL_BGRA16,
  TEXEL_BGRX16,
  TEXEL_RGBA16,
  TEXEL_RGBX16,
  TEXEL_L16,
  TEXEL_A16,
  TEXEL_I16,
  TEXEL_LA16,
  TEXEL_BGRA16F,
  TEXEL_BGRX16F,
  TEXEL_RGBA16F,
  TEXEL_RGBX16F,
  TEXEL_L16F,
  TEXEL_A16F,
  TEXEL_I16F,
  TEXEL_LA16F,
  TEXEL_A2RGB10 = 42,
};
// A level's record starts with the code zero.
static_assert(TEXEL_L8 == 0);

constexpr bool IsS3tc(TexelFormatCode code) { return code >= TEXEL_DXT1 && code <= TEXEL_DXT5; }

// Writes only the components that the format has; luminance goes to red, green and blue, intensity to all four.
// Outside a level without a border the texture's border colour stands in. With a border, indices run from -1.
using FetchTexelProc = void (*)(const TextureLevel&, const TextureObject&, int r, int t, int s, Color& texel);

}  // namespace zrv::gl
