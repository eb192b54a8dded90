// The formats in which level images are kept in system memory, and the choice among them.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <span>

#include "opengl/base/vector.h"
#include "opengl/state/texel_format_code.h"

namespace zrv::gl {

struct GlContext;
struct TextureLevel;
struct TextureObject;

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
  BlendFootprintsProc blendFootprints;  // for levels without a border
};

// Null, with `baseFormat` left alone, for an internal format that the driver does not know.
const TexelFormat* TexChooseTexelFormat(const GlContext& ctx, GLenum internalFormat, GLenum clientType,
                                        GLenum& baseFormat);

}  // namespace zrv::gl
