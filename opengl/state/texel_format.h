// The formats in which level images are kept in system memory, and the choice among them.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <span>

#include "opengl/base/vector.h"

namespace zrv::gl {

struct GlContext;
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

constexpr bool IsS3tc(TexelFormatCode code) { return code >= TEXEL_DXT1 && code <= TEXEL_DXT5; }

// Writes only the components that the format has; luminance goes to red, green and blue, intensity to all four.
// Outside a level without a border the texture's border colour stands in. With a border, indices run from -1.
using FetchTexelProc = void (*)(const TextureLevel&, const TextureObject&, int r, int t, int s, Color& texel);

// The two texels on either side of a coordinate, and the weight of the second.
struct LinearTaps {
  int32_t first;
  int32_t second;
  float weight;
};

struct BilinearFootprint {
  LinearTaps s;
  LinearTaps t;
};

// Fetches and blends the four texels of each footprint. Components that the format lacks come out as 0.
using BlendFootprintsProc = void (*)(const TextureLevel&, const TextureObject&, std::span<const BilinearFootprint>,
                                     Color* texels);

using AverageColorProc = void (*)(TextureLevel&);

struct TexelFormat {
  TexelFormatCode code;
  int32_t blockEdge;  // 4 for the S3TC formats, else 0
  uint32_t redBits;
  uint32_t greenBits;
  uint32_t blueBits;
  uint32_t alphaBits;
  uint32_t luminanceBits;
  uint32_t intensityBits;
  uint32_t depthBits;
  int32_t bitsPerTexel;

  // A stored texel as the pixel path knows it.
  GLenum nativeFormat;
  GLenum nativeType;
  int32_t rowAlignment;

  // Null where the format has none.
  AverageColorProc ComputeAverageColor;
  FetchTexelProc FetchTexel2D;
  FetchTexelProc FetchTexel2DBordered;
  FetchTexelProc FetchTexel3D;
  FetchTexelProc FetchTexel3DBordered;
  BlendFootprintsProc BlendFootprints;  // for levels without a border
};

inline constexpr size_t kTexelFormatCount = 42;
extern const std::array<TexelFormat, kTexelFormatCount> TexelFormatTable;

// Null, with `baseFormat` left alone, for an internal format that the driver does not know.
const TexelFormat* TexChooseTexelFormat(const GlContext& ctx, GLenum internalFormat, GLenum clientType,
                                        GLenum& baseFormat);

}  // namespace zrv::gl
