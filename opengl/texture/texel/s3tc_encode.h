// The two S3TC encoders: a fast one that fits a line to a block's colours, and one for DXT1 with transparent texels.
#pragma once

#include <GL/glext.h>

#include "opengl/texture/texel/s3tc.h"

namespace zrv::gl {

struct CompressionStats;

// Tightly packed bytes.
struct ByteImage {
  const std::byte* pixels;
  int width;
  int height;
  GLenum format = GL_RGBA;  // or GL_BGRA, GL_RGB, GL_BGR

  size_t Components() const { return format == GL_RGBA || format == GL_BGRA ? 4 : 3; }
  size_t Bytes() const { return Components() * width * height; }

  Rgba8 At(int x, int y) const {
    const auto* texel = reinterpret_cast<const uint8_t*>(pixels) + Components() * (size_t{1} * y * width + x);
    const size_t redAt = format == GL_RGB || format == GL_RGBA ? 0 : 2;
    return {texel[redAt], texel[1], texel[2 - redAt], Components() == 4 ? texel[3] : uint8_t{UINT8_MAX}};
  }
};

using BlockTexels = std::array<Rgba8, kBlockTexels>;

struct EncodeOptions {
  bool useSse2 = false;
  bool eighthsPalette = false;
  bool analyse = false;          // measure the image's smoothness first
  int32_t compressionLevel = 0;  // above 0, the analysis may reject the image
};

// False, with nothing written, when the analysis rejects the image.
bool TexEncodeS3tcImage(CompressionStats& stats, const ByteImage& source, TexelFormatCode code,
                        const EncodeOptions& options, std::byte* destination);

// The second breaks ties as four-lane comparisons do, and is what processors with SSE2 have always produced.
ColorBlock TexEncodeColorBlock(CompressionStats& stats, const BlockTexels& texels, bool eighthsPalette);
ColorBlock TexEncodeColorBlockSse2(CompressionStats& stats, const BlockTexels& texels, bool eighthsPalette);

void TexEncodeDxt1AlphaImage(const ByteImage& source, std::byte* destination);

}  // namespace zrv::gl
